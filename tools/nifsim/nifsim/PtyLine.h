// One "telephone line" of the host on a pseudo-terminal pair: the client opens
// the slave as its serial port, the host's modem emulator sits on the master.
// The slave is made raw once at creation. No slave open (or the slave closed)
// is the client's port closed: the modem goes back to command mode. When the
// host drops the line the master is closed (the client sees POLLHUP or EIO,
// its carrier loss) and a fresh pair is made, whose path path() then gives.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "nifsim/HostState.h"

namespace nifsim {

class PtyLine {
 public:
  using PathChanged = std::function<void(int index, const std::string& path)>;

  PtyLine(HostState& host, int index, PathChanged onPath = {});
  ~PtyLine();
  PtyLine(const PtyLine&) = delete;
  PtyLine& operator=(const PtyLine&) = delete;

  std::string path() const;
  void join();

 private:
  void open();
  void run();
  void drainSlave();

  HostState& host_;
  int index_;
  PathChanged onPath_;
  mutable std::mutex mutex_;
  int master_ = -1;
  std::string path_;
  bool dropped_ = false;
  std::thread thread_;
};

}  // namespace nifsim
