// Whole patrol runs without a network: a new user's store in a fresh data
// folder, the headless main frame over it, the serial line on a scripted port
// whose far end (FarSide.h) is a small host that echoes what is typed and
// answers each command line from a table, and a step table whose connect and log-in steps
// stand in for the real ones (the line is up before the run; the log-in makes
// the host print the banner under test). Host-area steps can be replaced by
// recording steps that write into the harness's step log.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FakeCommPort.h"
#include "FarSide.h"
#include "patrol/AccessPoint.h"
#include "patrol/PatrolSteps.h"
#include "platform/Settings.h"
#include "shell/core/HeadlessMainFrame.h"
#include "store/NifDoc.h"
#include "support/RecordingUi.h"
#include "support/TempDir.h"

namespace patroltest {

// CP932 of the host's texts the cases use.
extern const std::string kTop;             // "\r\n＞"
extern const std::string kWelcome;         // "ようこそNIFTY-Serveへ"
extern const std::string kLogoutThanks;    // "ご利用誠にありがとうございました。"
extern const std::string kWeeklyNew;       // "今週のお知らせ    NEW"
extern const std::string kLastLogoutLine;  // "前回LOG OUT : " (12 bytes)
extern const std::string kMailLine;        // "電子メールが 1通届いています"
extern const std::string kUnreadMailLine;  // "電子メールが 2通届いています（未読分 1通）"

// A log of the steps that ran, as "Name@treeIndex" (plus ":1" or ":0" for a
// flag argument where the case asks for it).
class StepLog {
 public:
  void Add(std::string entry);
  std::vector<std::string> Entries() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
};

class PatrolHarness {
 public:
  PatrolHarness();
  ~PatrolHarness();

  // From now on the runs use the real serial line on device (port 1 mapped
  // to it), the real connect and log-in steps, and the access point's route.
  void UseRealLine(const std::string& device, int route);
  // The same over Telnet to host:port (route 5).
  void UseTelnet(const std::string& host, int port);

  // The banner after the log-in: lines joined with CR LF, ending in "＞".
  static std::string Banner(const std::vector<std::string>& lines);
  // Runs one session to its end; its exit code (99 when it did not end in time).
  int Run(bool autoPatrol = true, int ms = 30000);

  // Event-log positions (-1 when absent) and presence, by string id; a
  // string with "%1" matches by its text before "%1".
  int EventIndex(UINT id) const;
  bool HasEvent(UINT id) const { return EventIndex(id) >= 0; }
  int EventCount(UINT id) const;
  std::vector<std::string> EventTexts() const;

  // A definition of the kind's table with that priority and those bits, as the place's reservation.
  int32_t Reserve(int treeIndex, int priority, DWORD actions = 0);
  CItemArray& Tree() { return doc->GetPlaceTree(); }

  qvtest::TempDir dir;
  std::string dataFolder;
  qv::Settings settings{""};
  qvtest::RecordingUi ui;
  std::unique_ptr<CNifDoc> doc;
  std::unique_ptr<HeadlessMainFrame> frame;
  std::shared_ptr<FakePortState> port;
  // The far end of the scripted port: every byte typed is echoed (CR as CR
  // LF), each line is recorded and answered from its table, "BYE" without an
  // answer gets the log-out texts with the two values below; a line without
  // an answer gets none (the host stalls).
  std::unique_ptr<linetest::FarSide> host;
  // The date the host prints after its log-out head.
  std::string logoutDate = "2026/12/27 05:06:07";
  // What follows the log-out: "" (nothing), "\r\n*" or "\r\n01+".
  std::string afterLogout = "\r\n01+";
  CAccessPoint accessPoint;
  CPatrolSteps steps;
  StepLog log;
  std::string banner;
  // The run's time-out for host text, in place of the user's setting (whose
  // page does not go below 10 s).
  int timeoutMs = 3000;
  // The line is declared up before each run (the scripted host).
  bool preConnect = true;
  std::atomic<int> beeps{0};
};

}  // namespace patroltest
