#include "line/TelnetTransferLine.h"

#include <cerrno>
#include <chrono>

bool CTelnetTransferLine::Write(const char* data, int count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
  int sent = 0;
  while (sent < count) {
    if (IsAborted()) return false;
    int error = 0;
    const int n = socket_.Send(data + sent, count - sent, &error);
    if (n > 0) {
      sent += n;
      continue;
    }
    if (n < 0 && error == EAGAIN) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() > 0 && socket_.WaitWritable(static_cast<int>(left.count()))) continue;
      return false;  // the peer takes nothing: a failed write, the line may still stand
    }
    // The connection is gone.
    line_.Abort();
    return false;
  }
  return true;
}
