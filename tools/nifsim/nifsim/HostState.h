// What all connections of one simulated host share: the world under its lock,
// the clock, the faults, the transcript, the host's lifetime, and the channels
// that are live now (so that a fault added from a test wakes them).
#pragma once

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "nifsim/Channel.h"
#include "nifsim/Clock.h"
#include "nifsim/FaultPlan.h"
#include "nifsim/Lifetime.h"
#include "nifsim/Transcript.h"
#include "nifsim/World.h"

namespace nifsim {

// A value read or changed under its owner's lock; the lock is held while this lives.
template <typename T>
class Locked {
 public:
  Locked(std::mutex& m, T& value) : lock_(m), value_(&value) {}
  T* operator->() const { return value_; }
  T& operator*() const { return *value_; }

 private:
  std::unique_lock<std::mutex> lock_;
  T* value_;
};

class HostState {
 public:
  HostState(World world, Millis bound, size_t transcriptLimit = Transcript::kDefaultLimit);

  Locked<World> world() { return Locked<World>(worldMutex_, world_); }
  Locked<const World> world() const { return Locked<const World>(worldMutex_, world_); }
  Clock& clock() { return clock_; }
  FaultPlan& faults() { return faults_; }
  Transcript& transcript() { return transcript_; }
  Lifetime& lifetime() { return life_; }

  int nextConnection() { return ++connections_; }
  int connections() const { return connections_; }
  void connectionEnded();
  int connectionsEnded() const { return ended_; }

  // What the fronts learn about the client, for the test API.
  void setTerminalType(const std::string& type);
  std::string terminalType() const;
  void addBreak();
  int breaks() const;
  void addDial(const std::string& command);
  std::vector<std::string> dials() const;

  void addLive(Channel* c);
  void removeLive(Channel* c);
  void wakeAll();

 private:
  mutable std::mutex worldMutex_;
  World world_;
  Clock clock_;
  Lifetime life_;
  FaultPlan faults_;
  Transcript transcript_;
  std::atomic<int> connections_{0};
  std::atomic<int> ended_{0};
  std::mutex liveMutex_;
  std::set<Channel*> live_;
  mutable std::mutex infoMutex_;
  std::string terminalType_;
  int breaks_ = 0;
  std::vector<std::string> dials_;
};

}  // namespace nifsim
