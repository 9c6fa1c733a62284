/*
 * Builds the surroundings of the connect tests: a scripted modem, access points and a way to run a
 * patrol session to its end. The constructor attaches the fake port and shortens the waits,
 * UseList then selects the working access point, and RunSession serves the UI side while the
 * session thread works. Results are read afterwards from the harness's context and events.
 */
#include "ConnectFixture.h"

#include "line/LineStrings.h"

namespace linetest {

FarSide::Rule HayesModem(std::function<std::string(const std::string& dial)> dialResult,
                         std::function<bool(const std::string& command)> bad) {
  return [dialResult = std::move(dialResult),
          bad = std::move(bad)](const std::string& text) -> std::optional<std::string> {
    // A command counts as complete at its CR; until then there is no answer.
    if (text.empty() || text.back() != '\r') return std::nullopt;
    const std::string command = text.substr(0, text.size() - 1);
    // The echo comes first, as with E1.
    std::string answer = command + "\r";
    const size_t d = command.find('D');
    // The first D must not belong to "&D". In "ATE1Q0V1&C1&D2&S1S0=0" it stands at 12 and "&D" at
    // 11, so this is an init string; in "ATDT1" there is no "&D", so it is a dial.
    if (command.rfind("AT", 0) == 0 && d != std::string::npos && command.find("&D") != d - 1) {
      return answer + "\r\n" + dialResult(command) + "\r\n";
    }
    return answer + (bad && bad(command) ? "\r\nERROR\r\n" : "\r\nOK\r\n");
  };
}

ConnectTest::ConnectTest() {
  port = h.UseFakePort(false);
  h.context().timeDivisor = 1000;
  h.context().settleTime = 30;
}

CAccessPoint ConnectTest::SerialPoint(const std::string& name, const std::string& number) {
  CAccessPoint ap;
  ap.m_nLine = ACCESS_LINE_SERIAL;
  ap.m_nPort = 1;
  ap.m_strAPName = name;
  ap.m_strPhoneNumber = number;
  return ap;
}

void ConnectTest::UseList(const std::vector<CAccessPoint>& points) {
  list.m_accessPoints.clear();
  for (const CAccessPoint& ap : points) list.Add(ap);
  // The line gets the list's address, so a test may still change the redial fields after UseList.
  h.line().SetConnectionSettings(&list);
  if (h.line().SelectFirstAccessPoint()) h.line().SetAccessPoint(*h.line().GetSelectedAccessPoint());
}

int ConnectTest::RunSession(const std::function<void(CPatrolSession&)>& body, int ms) {
  const int timeout = matcherTimeout;
  h.StartSession([body, timeout](CPatrolSession& s) {
    s.GetContext()->timeout = timeout;  // the session starts without one
    body(s);
  });
  qv::Thread& thread = h.line().SessionThread();
  const bool ended = h.ServeUntil([&] { return thread.HasEnded(); }, ms);
  if (!ended) {
    ADD_FAILURE() << "the session did not end";
    // The code is set before the event, so a session woken by the abort finds its result in place.
    // Serving goes on until the thread has ended, as Join alone would leave its requests to the UI
    // thread unanswered.
    h.context().SetResult(PATROL_CANCELLED);
    h.context().abort.Set();
    h.ServeUntil([&] { return thread.HasEnded(); });
  }
  thread.Join();
  return h.context().result.load();
}

std::vector<UINT> ConnectTest::Outcomes() const {
  std::vector<UINT> ids;
  for (const Event& e : h.doc.events) {
    if (e.id != IDS_CONNECTING_TO) ids.push_back(e.id);
  }
  return ids;
}

}  // namespace linetest
