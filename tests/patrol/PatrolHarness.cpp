#include "PatrolHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "line/NifLine.h"
#include "patrol/PatrolSession.h"
#include "platform/File.h"
#include "platform/StringTable.h"
#include "platform/TermiosCommPort.h"
#include "store/EventEntry.h"

namespace patroltest {

const std::string kTop = "\r\n\x81\x84";
// The N after \xbb is no hex digit, so it ends the escape; a text starting with A to F there would
// be swallowed into it and need a split literal.
const std::string kWelcome = "\x82\xe6\x82\xa4\x82\xb1\x82\xbbNIFTY-Serve\x82\xd6";
const std::string kLogoutThanks =
    "\x82\xb2\x97\x98\x97\x70\x90\xbd\x82\xc9\x82\xa0\x82\xe8\x82\xaa\x82\xc6\x82\xa4\x82\xb2\x82\xb4\x82\xa2"
    "\x82\xdc\x82\xb5\x82\xbd\x81\x42";
const std::string kWeeklyNew = "\x8d\xa1\x8f\x54\x82\xcc\x82\xa8\x92\x6d\x82\xe7\x82\xb9    NEW";
const std::string kLastLogoutLine = "\x91\x4f\x89\xf1LOG OUT ";
const std::string kMailLine =
    "\x93\x64\x8e\x71\x83\x81\x81\x5b\x83\x8b\x82\xaa 1\x92\xca\x93\xcd\x82\xa2\x82\xc4\x82\xa2\x82\xdc\x82\xb7";
const std::string kUnreadMailLine =
    "\x93\x64\x8e\x71\x83\x81\x81\x5b\x83\x8b\x82\xaa 2\x92\xca\x93\xcd\x82\xa2\x82\xc4\x82\xa2\x82\xdc\x82\xb7"
    "\x81\x69\x96\xa2\x93\xc7\x95\xaa 1\x92\xca\x81\x6a";

namespace {

// "1. サービスに入る"
const std::string kEnterService = "1. \x83\x54\x81\x5b\x83\x72\x83\x58\x82\xc9\x93\xfc\x82\xe9";
// "        LOG OUT －－－ "
const std::string kLogoutHead = "        LOG OUT \x81\x7c\x81\x7c\x81\x7c ";

}  // namespace

void StepLog::Add(std::string entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.push_back(std::move(entry));
}

// Returns a copy made under the lock, so the caller can walk it while a step may still be adding
// entries.
std::vector<std::string> StepLog::Entries() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_;
}

// dataFolder is built from dir, which works because the header declares dir first.
PatrolHarness::PatrolHarness() : dataFolder(dir.path() + "/data") {
  qv::File::CreateFolder(dataFolder);
  doc = std::make_unique<CNifDoc>();
  doc->SetSettings(&settings);
  CNifDoc::OpenRequest request;
  request.dataFolder = dataFolder;
  request.password = "pw-1";
  request.hasPassword = true;
  if (!doc->OnOpenDocument(dataFolder + "/ABC12345/ABC12345.NIF", request)) ADD_FAILURE() << "no new user's store";
  doc->m_nIdleTime = 50;

  frame = std::make_unique<HeadlessMainFrame>(*doc);
  frame->Patrol().SetBeepHook([this] { ++beeps; });
  port = std::make_shared<FakePortState>();
  host = std::make_unique<linetest::FarSide>(
      port,
      [this](const std::string& line) -> std::optional<std::string> {
        if (line != "BYE\r") return std::nullopt;
        return "\r\n" + kLogoutHead + logoutDate + "\r\n" + "CONNECT TIME 00:01\r\n" + kLogoutThanks + "\r\n" +
               afterLogout;
      },
      true);
  host->SetAnswer("GO NIF", "\r\n" + kEnterService + "\r\n2. ..." + kTop);
  host->SetAnswer("1", "\r\nTOP" + kTop);
  for (const char* option : {"SET FF OFF", "SET MEN OFF", "SET PAG OFF", "SET DLM ON"}) host->SetAnswer(option, kTop);
  host->SetAnswer("off", "\r\nDISCONNECTED\r\n");
  CNifLine& line = frame->Line();
  // The factory holds its own reference to the port state, so each port it makes is joined to the
  // same far end, also when a later run opens the line again.
  line.SetPortFactory([p = port] { return std::make_unique<FakeCommPort>(p); });
  accessPoint.m_nLine = ACCESS_LINE_SERIAL;
  accessPoint.m_nPort = 1;
  accessPoint.m_nCdAlwaysOn = 1;
  accessPoint.m_strAPName = "TEST";

  steps = CPatrolSteps::Defaults();
  // The line is up before the run; the log-in makes the host print the banner.
  steps.Connect = [](CPatrolSession&) { return 0; };
  // The time-out is put into the context at each log-in, so a case may change timeoutMs or banner
  // after construction and before any run.
  steps.Login = [this](CPatrolSession& s) {
    s.GetContext()->timeout = timeoutMs;
    host->Send(banner);
    return 0;
  };
  // The line gets the address of the member, so steps replaced later, singly or as a whole table,
  // take effect without another call.
  line.SetPatrolSteps(&steps);
  banner = Banner({kWelcome});
}

// The frame goes first: it refers to the document and its line points at steps, and both must
// still exist while it is torn down.
PatrolHarness::~PatrolHarness() {
  frame.reset();
  if (doc) doc->OnCloseDocument();
}

// One line "A" gives CR LF, A, CR LF, "MENU" and then the prompt, which brings its own CR LF. A
// banner that must not end has to be built by hand.
std::string PatrolHarness::Banner(const std::vector<std::string>& lines) {
  std::string text = "\r\n";
  for (const std::string& line : lines) text += line + "\r\n";
  return text + "MENU" + kTop;
}

int PatrolHarness::Run(bool autoPatrol, int ms) {
  CNifLine& line = frame->Line();
  CConnectionSettings& list = frame->Connections();
  // The list is rebuilt from accessPoint on each run, so changes to it count and a second run does
  // not find two entries.
  list.m_accessPoints.clear();
  list.Add(accessPoint);
  // A line still up from an earlier run is used as it is; only a closed one is opened and declared
  // connected here.
  if (preConnect && !line.IsConnected()) {
    line.SetAccessPoint(accessPoint);
    if (!line.OpenComLine()) {
      ADD_FAILURE() << "the scripted port did not open";
      return 99;
    }
    // As the modem's "CONNECT" ends the dialling on a line without a carrier signal.
    line.SetAtDialPhase(false);
    line.OnConnectionState(true);
    if (preConnect && !line.IsConnected()) {
      ADD_FAILURE() << "no connection declared";
      return 99;
    }
  }
  if (!frame->StartSession(autoPatrol)) {
    ADD_FAILURE() << "no session started";
    return 99;
  }
  // Giving up only reports the failure; nothing here stops the session that is still running.
  if (!frame->WaitForSessionEnd(ms)) {
    ADD_FAILURE() << "the session did not end within " << ms << " ms";
    return 99;
  }
  // Posted notices of the run's last moments.
  frame->Channel().ProcessPending();
  return line.GetLastExitCode();
}

// Replaces the whole step table, so a case that wants its own steps must set them after this call.
// The device is stored for port 1, the port number the constructor gave the access point.
void PatrolHarness::UseRealLine(const std::string& device, int route) {
  qv::Settings::App().WriteString("Settings", "ComDevice1", device);
  frame->Line().SetPortFactory([] { return std::make_unique<qv::TermiosCommPort>(); });
  steps = CPatrolSteps::Defaults();
  preConnect = false;
  accessPoint.m_nRoute = route;
  accessPoint.m_strPhoneNumber = "0312345678";
}

// Also resets the step table to the defaults. The port factory stays as it was, since the access
// point now names a Telnet line.
void PatrolHarness::UseTelnet(const std::string& hostName, int hostPort) {
  steps = CPatrolSteps::Defaults();
  preConnect = false;
  accessPoint.m_nLine = ACCESS_LINE_TELNET;
  accessPoint.m_nRoute = ROUTE_TELNET;
  accessPoint.m_strTelnetName = hostName;
  accessPoint.m_strTelnetPort = std::to_string(hostPort);
}

std::vector<std::string> PatrolHarness::EventTexts() const {
  std::vector<std::string> texts;
  for (int i = 0; i < doc->GetEventCount(); ++i) texts.push_back(doc->GetEvent(i)->m_strText);
  return texts;
}

namespace {

// Without "%1" the whole text must be equal. With it, a string such as "Time %1 seen" is cut to
// "Time " and matches any text starting so; a string that begins with "%1" would match everything.
bool Matches(const std::string& text, UINT id) {
  std::string pattern = qv::LoadString(id);
  const size_t arg = pattern.find("%1");
  if (arg == std::string::npos) return text == pattern;
  pattern.resize(arg);
  return text.compare(0, pattern.size(), pattern) == 0;
}

}  // namespace

// Finds the first match, so after several runs on one harness it points at the oldest such event.
int PatrolHarness::EventIndex(UINT id) const {
  const std::vector<std::string> texts = EventTexts();
  for (size_t i = 0; i < texts.size(); ++i) {
    if (Matches(texts[i], id)) return static_cast<int>(i);
  }
  return -1;
}

int PatrolHarness::EventCount(UINT id) const {
  int n = 0;
  for (const std::string& text : EventTexts()) n += Matches(text, id) ? 1 : 0;
  return n;
}

// Returns the id of the new definition, or 0 with a test failure when the place's kind has no
// reservation table.
int32_t PatrolHarness::Reserve(int treeIndex, int priority, DWORD actions) {
  CReserveArray* table = doc->GetReserveArrayForKind(Tree().GetKind(treeIndex));
  if (!table) {
    ADD_FAILURE() << "no table for the kind of place " << treeIndex;
    return 0;
  }
  const int32_t id = table->Add("T", 0, priority, actions);
  doc->SetPlaceReservation(treeIndex, id);
  return id;
}

}  // namespace patroltest
