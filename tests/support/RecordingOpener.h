// A DesktopOpener stand-in that records the paths it is asked to open and
// answers a programmable result. Installed for its lifetime.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/DesktopOpener.h"

namespace qvtest {

class RecordingOpener : public qv::DesktopOpener {
 public:
  RecordingOpener() { qv::InstallDesktopOpener(this); }
  ~RecordingOpener() override { qv::InstallDesktopOpener(nullptr); }

  bool Open(const std::string& path) override {
    std::lock_guard lock(mutex_);
    opened_.push_back(path);
    return answer_;
  }
  void SetAnswer(bool answer) { answer_ = answer; }
  std::vector<std::string> opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
  }

 private:
  mutable std::mutex mutex_;
  bool answer_ = true;
  std::vector<std::string> opened_;
};

}  // namespace qvtest
