/*
 * Simulates a serial port in memory. Test-side calls change one shared state under its mutex, set
 * bits in pending and wake the condition variable; port-side calls read and change that state
 * under the same mutex. WaitEvent sleeps until a pending bit passes the mask or SetEventMask moves
 * the generation, then hands the bits over. Write records the accepted bytes first and runs the
 * onWrite hook afterwards with the mutex released, so the hook may feed an answer back into the
 * port.
 */
#include "FakeCommPort.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

void FakePortState::Feed(const std::string& bytes) {
  std::lock_guard<std::mutex> lock(mutex);
  input += bytes;
  // Events are bits, not a queue: two feeds before a wait are reported as one EV_RXCHAR, so the
  // reader has to take the amount from the input itself.
  pending |= qv::EV_RXCHAR;
  changed.notify_all();
}

void FakePortState::SetCarrier(bool on) {
  std::lock_guard<std::mutex> lock(mutex);
  // Only a change of level raises EV_RLSD; setting the same level again wakes nobody.
  if (carrier == on) return;
  carrier = on;
  pending |= qv::EV_RLSD;
  changed.notify_all();
}

// Both changes happen under one hold of the mutex. With separate Feed and SetCarrier calls a
// waiter could wake in between and see the bytes while the carrier is still on.
void FakePortState::FeedAndDropCarrier(const std::string& bytes) {
  std::lock_guard<std::mutex> lock(mutex);
  input += bytes;
  carrier = false;
  pending |= qv::EV_RXCHAR | qv::EV_RLSD;
  changed.notify_all();
}

void FakePortState::HangUp() {
  std::lock_guard<std::mutex> lock(mutex);
  // CarrierOn tests this flag too, so a later SetCarrier(true) does not bring the carrier back.
  hungUp = true;
  carrier = false;
  pending |= qv::EV_RLSD;
  changed.notify_all();
}

std::string FakePortState::Written() const {
  std::lock_guard<std::mutex> lock(mutex);
  return written;
}

size_t FakePortState::Unread() const {
  std::lock_guard<std::mutex> lock(mutex);
  return input.size();
}

std::vector<int> FakePortState::WriteSizes() const {
  std::lock_guard<std::mutex> lock(mutex);
  return writeSizes;
}

bool FakePortState::WaitForWaiter(int ms) const {
  std::unique_lock<std::mutex> lock(mutex);
  // WaitEvent notifies after raising waiters, which ends this wait; false means that no thread
  // arrived within ms. The cast is needed because the mutex is mutable but the condition variable
  // is not.
  return const_cast<std::condition_variable&>(changed).wait_for(lock, std::chrono::milliseconds(ms),
                                                                [this] { return waiters > 0; });
}

bool FakeCommPort::Open(const std::string& device, int* error) {
  std::lock_guard<std::mutex> lock(s_->mutex);
  s_->device = device;
  // A scripted failure and a second open look alike to the caller: both give EBUSY. The device
  // name is recorded even then, but opens counts successes only.
  if (s_->openFails || s_->open) {
    if (error) *error = EBUSY;
    return false;
  }
  s_->open = true;
  ++s_->opens;
  s_->dtr = false;
  return true;
}

void FakeCommPort::Close() {
  std::lock_guard<std::mutex> lock(s_->mutex);
  if (!s_->open) return;
  s_->open = false;
  ++s_->closes;
}

bool FakeCommPort::IsOpen() const {
  std::lock_guard<std::mutex> lock(s_->mutex);
  return s_->open;
}

bool FakeCommPort::SaveSettings() {
  std::lock_guard<std::mutex> lock(s_->mutex);
  return s_->settingsReadable;
}

bool FakeCommPort::ApplySettings(const qv::CommSettings& settings) {
  std::lock_guard<std::mutex> lock(s_->mutex);
  if (s_->applyFails) return false;
  s_->applied.push_back(settings);
  return true;
}

bool FakeCommPort::RestoreSettings() {
  std::lock_guard<std::mutex> lock(s_->mutex);
  if (s_->restoreFails) return false;
  s_->restored = true;
  return true;
}

bool FakeCommPort::SetDtr(bool on) {
  std::lock_guard<std::mutex> lock(s_->mutex);
  s_->dtr = on;
  s_->dtrChanges.push_back(on);
  return true;
}

bool FakeCommPort::SetBreak(bool on) {
  std::lock_guard<std::mutex> lock(s_->mutex);
  s_->breakOn = on;
  s_->breakChanges.push_back(on);
  return true;
}

void FakeCommPort::Purge() {
  std::lock_guard<std::mutex> lock(s_->mutex);
  ++s_->purges;
  // The pending bits stay as they are, so an EV_RXCHAR raised earlier can still be reported with
  // nothing left to read.
  s_->input.clear();
}

bool FakeCommPort::CarrierOn() {
  std::lock_guard<std::mutex> lock(s_->mutex);
  return s_->carrier && !s_->hungUp;
}

bool FakeCommPort::HungUp() const {
  std::lock_guard<std::mutex> lock(s_->mutex);
  return s_->hungUp;
}

bool FakeCommPort::SetEventMask(DWORD mask) {
  std::lock_guard<std::mutex> lock(s_->mutex);
  s_->mask = mask;
  // A counter rather than a comparison of masks lets a call with an unchanged mask end a running
  // wait as well.
  ++s_->maskGeneration;
  s_->changed.notify_all();
  return true;
}

bool FakeCommPort::WaitEvent(DWORD* events) {
  std::unique_lock<std::mutex> lock(s_->mutex);
  *events = 0;
  const unsigned generation = s_->maskGeneration;
  ++s_->waiters;
  s_->changed.notify_all();
  // Received bytes that nobody read yet count again, as on a real port.
  s_->changed.wait(lock, [&] {
    // After Feed of 10 bytes, a wait that clears EV_RXCHAR and a Read of 4, the 6 bytes left make
    // the next wait return at once if the mask has that bit.
    if (!s_->input.empty()) s_->pending |= qv::EV_RXCHAR;
    return s_->maskGeneration != generation || (s_->mask != 0 && (s_->pending & s_->mask) != 0);
  });
  --s_->waiters;
  // A mask change wins over pending events: *events stays 0, and the result is false only when the
  // new mask is 0.
  if (s_->maskGeneration != generation) return s_->mask != 0;
  *events = s_->pending & s_->mask;
  // Just the reported bits are cleared; those outside the mask wait for a later mask that includes
  // them.
  s_->pending &= ~*events;
  return true;
}

int FakeCommPort::InputCount() {
  std::lock_guard<std::mutex> lock(s_->mutex);
  return static_cast<int>(s_->input.size());
}

int FakeCommPort::Read(char* buffer, int count, int) {
  std::lock_guard<std::mutex> lock(s_->mutex);
  // Does not block: the time-out is ignored and an empty input gives 0.
  const int n = std::min(count, static_cast<int>(s_->input.size()));
  std::memcpy(buffer, s_->input.data(), static_cast<size_t>(n));
  s_->input.erase(0, static_cast<size_t>(n));
  return n;
}

bool FakeCommPort::Write(const char* data, int count, int timeoutMs, int* written, int* error) {
  const bool ok = WriteLocked(data, count, timeoutMs, written, error);
  std::function<void(const std::string&)> hook;
  {
    std::lock_guard<std::mutex> lock(s_->mutex);
    // The hook is copied under the mutex but called without it. Feed locks the same non-recursive
    // mutex, so a hook that answers would otherwise deadlock.
    hook = s_->onWrite;
  }
  if (hook && *written > 0) hook(std::string(data, static_cast<size_t>(*written)));
  return ok;
}

bool FakeCommPort::WriteLocked(const char* data, int count, int, int* written, int* error) {
  std::lock_guard<std::mutex> lock(s_->mutex);
  *written = 0;
  *error = 0;
  // A scripted failure accepts nothing: no size is recorded, and *written stays 0, which also
  // keeps the hook from running.
  if (s_->failWritesWith) {
    *error = s_->failWritesWith;
    return false;
  }
  int n = count;
  // The limit applies to each write on its own. With shortWriteAfter 3, a write of 10 records 3
  // bytes and fails with ETIMEDOUT, while a write of 3 succeeds.
  if (s_->shortWriteAfter >= 0 && s_->shortWriteAfter < count) n = s_->shortWriteAfter;
  s_->writeSizes.push_back(n);
  s_->written.append(data, static_cast<size_t>(n));
  *written = n;
  if (n < count) {
    *error = ETIMEDOUT;
    return false;
  }
  return true;
}
