// A patrol thread talking to the simulated host over a pseudo-terminal
// serial line: the session connects through the host's modem and logs in,
// the test reads the banner and sets the terminal options the way a patrol
// does, then runs its body on the session.
// The user's place tree is built by name; the document's side of moving
// (opening texts, a changed password) is recorded.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "LineHarness.h"
#include "nifsim/Sim.h"
#include "patrol/areas/NavigatorDocument.h"
#include "support/TempDir.h"

namespace linetest {

struct StoredOpening {
  std::string text;
  std::string place;  // the place's title
  int skipHead;
  int skipTail;
};

class RecordingNavigatorDocument final : public NavigatorDocument {
 public:
  void StoreOpeningText(std::string_view text, CItem* place, int skipHead, int skipTail) override;
  bool OnServicePasswordChanged(const std::string& password) override;

  std::vector<StoredOpening> Openings() const;
  std::vector<std::string> Passwords() const;
  bool saveResult = true;

 private:
  mutable std::mutex mutex_;
  std::vector<StoredOpening> openings_;
  std::vector<std::string> passwords_;
};

// The user of every host test and the host's places, before a case's switches.
inline constexpr char kUserId[] = "ABC12345";
inline constexpr char kPassword[] = "pw-1";
nifsim::World StandardWorld();

// Which of the host's fronts the line goes through.
enum class Front { Pty, Telnet };

class HostSession {
 public:
  explicit HostSession(nifsim::World world, int settleMs = 30, int timeoutMs = 3000, Front front = Front::Pty);
  ~HostSession();

  // A place under parent (a name given before; "" is the root); titles are
  // UTF-8 and stored as CP932. The tree index.
  int Forum(const std::string& name, const char* shortName, const char* title);
  int Place(const std::string& name, const std::string& parent, int kind, int number, const char* id, const char* title,
            const char* password = "");
  int Index(const std::string& name) const;
  CItem* Item(const std::string& name);

  // Logs in, then runs body on the patrol thread; false when the log-in
  // failed or the thread did not end in time.
  bool Run(const std::function<void(CPatrolSession&)>& body, int ms = 20000);
  // The record of the walk for a place, with the handle name in effect.
  CItemRecord Record(const std::string& name, const char* handle = "");

  // The command lines the host took since the mark (UTF-8).
  void Mark() { mark_ = sim->commandLines().size(); }
  std::vector<std::string> CommandsSinceMark() const;
  // Event ids and their arguments as UTF-8.
  std::vector<UINT> Events() const;
  std::vector<std::pair<UINT, std::string>> EventTexts() const;

  qvtest::TempDir dir;
  std::unique_ptr<nifsim::Sim> sim;
  Harness h;
  RecordingNavigatorDocument nav;

 private:
  std::map<std::string, int> names_;
  size_t mark_ = 0;
};

// CP932 to UTF-8 for messages.
std::string Utf8(const std::string& sjis);

}  // namespace linetest
