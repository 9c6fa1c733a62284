// Connecting: the loop over the access points and one attempt on each kind
// of line.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "patrol/PatrolSession.h"
#include "patrol/PatrolStrings.h"
#include "platform/FrameMessages.h"
#include "platform/UiChannel.h"
#include "store/Syntax.h"

namespace {

// Milliseconds before scaling: two minutes for the UI thread's connection to set the wake event.
// Past that, a TAPI or telnet attempt ends as PATROL_LINE_LOST.
constexpr int kConnectWaitMs = 120000;
// An initialisation string is cut to this length before its "\r" is added, so at most 127 bytes go
// out per command.
constexpr size_t kInitMaxBytes = 126;

// A port given as digits only; 0 when it is not one of 1 to 65535.
bool ParsePortNumber(const std::string& text, int* port) {
  // Nine digits at most keep the value inside an int. The range is left to the caller: "70000"
  // passes here with port 70000 and is refused in ConnectTelnet.
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  *port = std::atoi(text.c_str());
  return true;
}

// Looks the name up among the tcp services only. The entry holds the port in network byte order,
// hence the ntohs; *port is untouched on failure.
bool LookUpService(const std::string& name, int* port) {
  servent entry{};
  servent* found = nullptr;
  char buffer[1024];
  if (::getservbyname_r(name.c_str(), "tcp", &entry, buffer, sizeof buffer, &found) != 0 || !found) return false;
  *port = ntohs(static_cast<uint16_t>(found->s_port));
  return true;
}

bool ResolveHost(const std::string& name, in_addr* address) {
  if (::inet_pton(AF_INET, name.c_str(), address) == 1 && address->s_addr != 0) return true;
  if (name.empty()) return false;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &list) != 0 || !list) return false;
  bool ok = false;
  for (addrinfo* a = list; a; a = a->ai_next) {
    if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
      *address = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr;
      ok = address->s_addr != 0;
      if (ok) break;
    }
  }
  ::freeaddrinfo(list);
  return ok;
}

}  // namespace

void CPatrolSession::SetAtDialPhase(bool on) {
  if (context_->setAtDialPhase) context_->setAtDialPhase(on);
}

// Waits on the wake event, which the connection attempts reset beforehand; Pause waits on the
// abort event instead, so a wake does not shorten a pause.
bool CPatrolSession::WaitForWake(int ms) { return context_->wake.Wait(context_->ScaledMs(ms)); }

void CPatrolSession::Pause(int ms) { context_->abort.Wait(context_->ScaledMs(ms)); }

int CPatrolSession::Connect() {
  CPatrolContext& c = *context_;
  if (!c.accessPoint) {
    c.SetResult(PATROL_NO_CONNECTION);
    return c.result.load();
  }
  // On a line that is already up nothing is dialled. The changed route makes Login send "LOG"
  // instead of walking through the access network again.
  if (c.connected.load()) {
    c.accessPoint->m_nRoute = ROUTE_RELOGIN;
    return c.result.load();
  }
  c.connecting = 1;
  Post(qv::PostedMessage(WM_PATROL_STATE, c.documentSerial, qv::IntArgs{PATROL_STATE_CONNECTING, 0}));
  while (c.connecting.load()) {
    // A skip's code gives way to the next dial; a cancel stands.
    int before = c.result.load();
    // A failed exchange reloads before, so a cancel that arrives between the load and the exchange
    // is seen and kept. For example, before holds PATROL_BUSY, the cancel lands, the exchange
    // fails, before becomes PATROL_CANCELLED and the loop stops.
    while (before != PATROL_CANCELLED && !c.result.compare_exchange_weak(before, 0)) {}
    if (before == PATROL_CANCELLED) break;
    // The working copy is replaced only while this thread waits for an answer.
    ReportEventText(IDS_CONNECTING_TO, c.accessPoint->m_strAPName);
    // Read anew on each round, since the access point may have been replaced during WaitForRedial
    // and may use another kind of line.
    const int line = c.accessPoint->m_nLine;
    if (line == ACCESS_LINE_SERIAL) {
      DialComModem();
    } else if (line == ACCESS_LINE_TAPI) {
      DialTapiLine();
    } else {
      ConnectTelnet();
    }
    const int code = c.result.load();
    // Other codes, such as busy or a lost line, lead to the next access point and are cleared at
    // the top of the loop.
    if (code == PATROL_DONE || code == PATROL_CANCELLED) break;
    if (!WaitForRedial()) break;
  }
  c.connecting = 0;
  return c.result.load();
}

BOOL CPatrolSession::WaitForRedial() {
  CPatrolContext& c = *context_;
  const intptr_t seconds =
      Send(qv::Message(WM_LINE_REQUEST, c.documentSerial, qv::LineRequest{LINE_NEXT_REDIAL, 0, {}}));
  if (seconds <= 0) return FALSE;
  // The seconds are widened before the multiplication so that it cannot overflow an int. A
  // signalled abort is reset here, so that it is not still set when the next Pause starts.
  if (c.abort.Wait(c.ScaledMs(static_cast<int64_t>(seconds) * 1000))) {
    c.abort.Reset();
    return FALSE;
  }
  return TRUE;
}

void CPatrolSession::DialTapiLine() {
  CPatrolContext& c = *context_;
  // Reset before the request goes out: the connection may come up before the wait begins, and a
  // reset after Send would erase that signal.
  c.wake.Reset();
  if (!Send(qv::Message(WM_LINE_REQUEST, c.documentSerial, qv::LineRequest{LINE_TAPI_DIAL, 0, {}})) ||
      !WaitForWake(kConnectWaitMs)) {
    c.SetResult(PATROL_LINE_LOST);
  }
}

void CPatrolSession::ConnectTelnet() {
  CPatrolContext& c = *context_;
  const std::string name = c.accessPoint->m_strTelnetName;
  const std::string service = c.accessPoint->m_strTelnetPort;

  in_addr address{};
  const bool haveHost = ResolveHost(name, &address);
  // The lookup can block for a while; a code set in the meantime ends the attempt before a missing
  // host is reported.
  if (c.result.load()) return;
  if (!haveHost) {
    ReportEventText(IDS_NO_HOST_INFO, name);
    c.SetResult(PATROL_LINE_LOST);
    return;
  }

  int port = 0;
  // Digits are tried first, then the service name: "23" gives 23 directly, while "telnet" fails
  // the digit test and is looked up.
  const bool havePort = ParsePortNumber(service, &port) || LookUpService(service, &port);
  if (c.result.load()) return;
  // A number outside the port range is refused rather than cut to 16 bits.
  if (!havePort || port < 1 || port > 65535) {
    ReportEventText(IDS_NO_SERVICE_INFO, service);
    c.SetResult(PATROL_LINE_LOST);
    return;
  }

  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(static_cast<uint16_t>(port));
  target.sin_addr = address;
  // The request carries no address, so the target must be in the context before it is sent.
  c.telnetAddress = target;
  c.wake.Reset();
  if (!Send(qv::Message(WM_LINE_REQUEST, c.documentSerial, qv::LineRequest{LINE_TELNET_CONNECT, 0, {}})) ||
      !WaitForWake(kConnectWaitMs)) {
    c.SetResult(PATROL_LINE_LOST);
  }
}

// With empty modem options, number 0312345678 and dial type 0 the result is "ATDT0312345678" plus
// "\r". Type 1 gives "ATDP", and other types leave the letter out.
std::optional<std::string> CPatrolSession::BuildDialCommand(const CAccessPoint& ap, std::string_view prefix,
                                                            std::string_view placeAreaCode) {
  const auto number = BuildDialNumber(ap.m_strPhoneNumber, ap.m_strAreaCode, prefix, placeAreaCode);
  if (!number) return std::nullopt;
  std::string dial = "AT";
  // These two routes take the MNP and no-compression options; the others take the V.42 and
  // compression ones. The options must come before the "D", since what follows it is the number.
  if (ap.m_nRoute == ROUTE_FENICS_1 || ap.m_nRoute == ROUTE_FENICS_2) {
    dial += ap.m_strMNP;
    dial += ap.m_strNoCompress;
  } else {
    dial += ap.m_strV42;
    dial += ap.m_strCompress;
  }
  dial += 'D';
  if (ap.m_nDialType == 0) {
    dial += 'T';
  } else if (ap.m_nDialType == 1) {
    dial += 'P';
  }
  dial += *number;
  dial += '\r';
  return dial;
}

void CPatrolSession::DialComModem() {
  CPatrolContext& c = *context_;
  if (!Send(qv::Message(WM_LINE_REQUEST, c.documentSerial, qv::LineRequest{LINE_OPEN_MODEM, 0, {}}))) {
    c.SetResult(PATROL_MODEM_ERROR);
    return;
  }
  SetAtDialPhase(true);
  // The phase never outlives the attempt.
  struct PhaseEnd {
    CPatrolSession* session;
    // Covers the early returns during initialisation. On the way through dialling the phase is
    // already off, and this only repeats it.
    ~PhaseEnd() { session->SetAtDialPhase(false); }
  } phaseEnd{this};

  // A copy, because each SendCommand below waits for the UI thread, which may replace the working
  // copy then. The init pointers and the dial options must stay valid across those waits.
  const CAccessPoint ap = *c.accessPoint;
  for (const std::string* init : {&ap.m_strInit1, &ap.m_strInit2, &ap.m_strInit3}) {
    if (init->empty()) continue;
    std::string command = init->substr(0, kInitMaxBytes);
    command += '\r';
    SendCommand(command, FALSE);
    // Each string is answered before the next is sent. Index 1 is the modem's refusal; a negative
    // answer means the result code is already set.
    const int answer = WaitFor("\nOK", "\nERROR");
    if (answer == 1) {
      c.SetResult(PATROL_MODEM_ERROR);
      ReportEvent(IDS_MODEM_ERROR);
      return;
    }
    if (answer < 0) return;
  }
  if (c.result.load()) return;

  const auto dial = BuildDialCommand(ap, c.prefixCode, c.placeAreaCode);
  if (!dial) {
    c.SetResult(PATROL_MODEM_ERROR);
    ReportEvent(IDS_MODEM_ERROR);
    return;
  }
  SetAtDialPhase(false);
  SendCommand(*dial, FALSE);
  // The case numbers are the positions in this prompt list, so both must change together. "NO "
  // catches answers such as "NO CARRIER" and "NO DIALTONE".
  switch (WaitFor("CONNECT", "BUSY", "NO ", "FORBIDDEN", "DELAYED", "ERROR")) {
    case 0:
      // Without a carrier line the UI thread is told of the connection.
      if (ap.m_nCdAlwaysOn) {
        Post(qv::PostedMessage(WM_PORT_EVENT, c.documentSerial, qv::IntArgs{0, PORT_EVENT_CARRIER_ON}));
      }
      break;
    case 1:
      c.SetResult(PATROL_BUSY);
      ReportEvent(IDS_BUSY);
      break;
    case 2:
    case 3:
    case 4:
      c.SetResult(PATROL_NO_CONNECTION);
      ReportEvent(IDS_NO_CONNECTION);
      break;
    case 5:
      c.SetResult(PATROL_MODEM_ERROR);
      ReportEvent(IDS_MODEM_ERROR);
      break;
    default: break;  // the failed wait left its code
  }
}
