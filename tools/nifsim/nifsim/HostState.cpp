/*
 * Guards the state that one host's connections share: liveMutex_ covers the channel set,
 * infoMutex_ what is learned about the client. Getters return copies, so callers hold no lock
 * afterwards. A new fault reaches the channels through the waker, which runs wakeAll.
 */
#include "nifsim/HostState.h"

namespace nifsim {

HostState::HostState(World world, Millis bound, size_t transcriptLimit)
    : world_(std::move(world)), life_(bound), faults_(life_), transcript_(transcriptLimit) {
  // Reads world_, since the parameter has been moved from by now.
  if (world_.clock) clock_.set(*world_.clock);
  faults_.setWaker([this] { wakeAll(); });
}

void HostState::connectionEnded() {
  ++ended_;
  life_.notify();
}

void HostState::setTerminalType(const std::string& type) {
  std::lock_guard<std::mutex> lock(infoMutex_);
  terminalType_ = type;
}

std::string HostState::terminalType() const {
  std::lock_guard<std::mutex> lock(infoMutex_);
  return terminalType_;
}

void HostState::addBreak() {
  std::lock_guard<std::mutex> lock(infoMutex_);
  ++breaks_;
}

int HostState::breaks() const {
  std::lock_guard<std::mutex> lock(infoMutex_);
  return breaks_;
}

void HostState::addDial(const std::string& command) {
  std::lock_guard<std::mutex> lock(infoMutex_);
  dials_.push_back(command);
}

std::vector<std::string> HostState::dials() const {
  std::lock_guard<std::mutex> lock(infoMutex_);
  return dials_;
}

void HostState::addLive(Channel* c) {
  std::lock_guard<std::mutex> lock(liveMutex_);
  live_.insert(c);
}

void HostState::removeLive(Channel* c) {
  std::lock_guard<std::mutex> lock(liveMutex_);
  live_.erase(c);
}

// liveMutex_ stays held through the walk, so removeLive waits until it is over; wake() must not
// call addLive or removeLive, which would lock it again.
void HostState::wakeAll() {
  std::lock_guard<std::mutex> lock(liveMutex_);
  for (Channel* c : live_) c->wake();
}

}  // namespace nifsim
