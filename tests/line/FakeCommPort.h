// A scripted serial port for the line's tests: the test feeds received bytes
// and carrier changes, makes opens, settings and writes fail or stop short,
// and reads back every write with its size. The port object belongs to the
// line; the test keeps the shared state.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/CommPort.h"

struct FakePortState {
  mutable std::mutex mutex;
  std::condition_variable changed;

  // Scripted behaviour.
  bool openFails = false;
  bool settingsReadable = true;
  bool applyFails = false;
  bool restoreFails = false;
  int failWritesWith = 0;    // errno for every write from now on; 0 none
  int shortWriteAfter = -1;  // a write stops after this many bytes with ETIMEDOUT; -1 never

  // What happened.
  std::string device;
  bool open = false;
  int opens = 0;
  int closes = 0;
  int purges = 0;
  bool dtr = false;
  std::vector<bool> dtrChanges;
  bool breakOn = false;
  std::vector<bool> breakChanges;
  std::vector<qv::CommSettings> applied;
  bool restored = false;
  std::vector<int> writeSizes;
  std::string written;
  int waiters = 0;  // threads inside WaitEvent

  // The line side.
  bool carrier = false;
  bool hungUp = false;
  DWORD mask = 0;
  unsigned maskGeneration = 0;
  DWORD pending = 0;
  std::string input;
  // Told every chunk written, outside the lock (on the writing thread).
  std::function<void(const std::string&)> onWrite;

  // Test side (any thread).
  void Feed(const std::string& bytes);
  void SetCarrier(bool on);
  // The last bytes and the carrier's drop in one comm event.
  void FeedAndDropCarrier(const std::string& bytes);
  void HangUp();
  std::string Written() const;
  // Received bytes the line has not read yet.
  size_t Unread() const;
  std::vector<int> WriteSizes() const;
  bool WaitForWaiter(int ms) const;
};

class FakeCommPort final : public qv::CommPort {
 public:
  explicit FakeCommPort(std::shared_ptr<FakePortState> state) : s_(std::move(state)) {}

  bool Open(const std::string& device, int* error) override;
  void Close() override;
  bool IsOpen() const override;
  bool SaveSettings() override;
  bool ApplySettings(const qv::CommSettings& settings) override;
  bool RestoreSettings() override;
  bool SetDtr(bool on) override;
  bool SetBreak(bool on) override;
  void Purge() override;
  bool CarrierOn() override;
  bool HungUp() const override;
  bool SetEventMask(DWORD mask) override;
  bool WaitEvent(DWORD* events) override;
  int InputCount() override;
  int OutputCount() override { return 0; }
  int Read(char* buffer, int count, int timeoutMs) override;
  bool Write(const char* data, int count, int timeoutMs, int* written, int* error) override;
  bool WaitOutputRoom(int) override { return true; }

 private:
  bool WriteLocked(const char* data, int count, int timeoutMs, int* written, int* error);
  std::shared_ptr<FakePortState> s_;
};
