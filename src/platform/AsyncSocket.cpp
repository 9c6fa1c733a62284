/*
 * Drives one non-blocking TCP socket from its owner's calls and a watcher thread that polls on
 * their behalf. Create must come before Connect, which starts the watcher; from then on, each
 * FD_READ is answered with Receive and then ArmRead. The flags under mutex_ tell the watcher what
 * to poll for, and an eventfd breaks its wait when they change. Results travel one way, as notices
 * through the channel.
 */
#include "platform/AsyncSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/FrameMessages.h"
#include "platform/UiChannel.h"

namespace qv {

namespace {

// Shared by all sockets, since a closed descriptor's number may come back in another object. It
// starts at 1, while a socket not yet created has 0.
std::atomic<uint32_t> g_nextGeneration{1};

}  // namespace

AsyncSocket::~AsyncSocket() { Close(); }

bool AsyncSocket::Create(int* error) {
  Close();
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (error) *error = errno;
    return false;
  }
  const int wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake < 0) {
    if (error) *error = errno;
    ::close(fd);
    return false;
  }
  // Members are set only once both descriptors exist, so a failed Create leaves the socket closed.
  fd_ = fd;
  wakeFd_ = wake;
  lastFilled_ = false;
  generation_ = g_nextGeneration.fetch_add(1);
  std::lock_guard<std::mutex> lock(mutex_);
  connectPending_ = false;
  readArmed_ = false;
  stop_ = false;
  closePosted_ = false;
  return true;
}

AsyncSocket::ConnectResult AsyncSocket::Connect(const sockaddr_in& address, UiChannel& channel, uint32_t documentSerial,
                                                int* error) {
  if (fd_ < 0) {
    if (error) *error = EBADF;
    return ConnectResult::failed;
  }
  channel_ = &channel;
  documentSerial_ = documentSerial;
  // A connect that succeeds at once takes the same path as one in progress: the socket is already
  // writable, so the watcher's first poll reports it.
  const int r = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  if (r != 0 && errno != EINPROGRESS) {
    if (error) *error = errno;
    return ConnectResult::failed;
  }
  {
    // Set before the watcher starts; otherwise its first pass would find nothing to watch and
    // sleep until woken.
    std::lock_guard<std::mutex> lock(mutex_);
    connectPending_ = true;
  }
  if (!watcher_.Start([this] { return WatchProc(); }, false, Thread::Priority::normal)) {
    if (error) *error = EAGAIN;
    return ConnectResult::failed;
  }
  return ConnectResult::started;
}

int AsyncSocket::Send(const char* data, int length, int* error) {
  if (fd_ < 0) {
    if (error) *error = EBADF;
    return -1;
  }
  for (;;) {
    // Without MSG_NOSIGNAL, sending to a closed peer would raise SIGPIPE. The count may be less
    // than length, and the rest is left to the caller.
    const ssize_t n = ::send(fd_, data, static_cast<size_t>(length), MSG_NOSIGNAL);
    if (n >= 0) return static_cast<int>(n);
    if (errno == EINTR) continue;
    if (error) *error = errno == EWOULDBLOCK ? EAGAIN : errno;
    return -1;
  }
}

bool AsyncSocket::WaitWritable(int ms) {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLOUT, 0};
  for (;;) {
    const int r = ::poll(&p, 1, ms);
    if (r < 0 && errno == EINTR) continue;
    return r > 0;
  }
}

int AsyncSocket::Receive(char* buffer, int capacity, int* error) {
  if (fd_ < 0) {
    if (error) *error = EBADF;
    return -1;
  }
  ssize_t n;
  do {
    n = ::recv(fd_, buffer, static_cast<size_t>(capacity), 0);
  } while (n < 0 && errno == EINTR);
  // Saved at once, because the lock and the post below may change errno.
  const int saved = n < 0 ? errno : 0;
  lastFilled_ = n == capacity;
  if (n == 0 || (n < 0 && saved != EAGAIN && saved != EWOULDBLOCK)) {
    // The end of the stream or a failed connection: announced once.
    bool post = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      post = !closePosted_;
      closePosted_ = true;
    }
    if (post) Post(FD_CLOSE | (static_cast<uint32_t>(saved & 0xFFFF) << 16));
  }
  if (n < 0 && error) *error = saved;
  return static_cast<int>(n);
}

bool AsyncSocket::ArmRead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (readArmed_ || closePosted_ || connectPending_ || fd_ < 0) return false;
  }
  // Still readable (the usual case while a stream flows): announced from
  // here, without a round through the watcher.
  pollfd p{fd_, static_cast<short>(POLLIN | POLLRDHUP), 0};
  // readArmed_ stays false on this path, so the watcher does not announce the same data a second
  // time.
  if (lastFilled_ || ::poll(&p, 1, 0) > 0) {
    lastFilled_ = false;
    Post(FD_READ);
    return true;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Checked again because the lock was released during the poll.
    if (readArmed_ || closePosted_ || connectPending_) return false;
    readArmed_ = true;
  }
  WakeWatcher();
  return false;
}

void AsyncSocket::WakeWatcher() {
  if (wakeFd_ < 0) return;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

void AsyncSocket::Post(uint32_t event) {
  if (!channel_) return;
  channel_->post(PostedMessage(WM_SOCKET_EVENT, documentSerial_, SocketEvent{fd_, event, generation_}));
}

int AsyncSocket::WatchProc() {
  for (;;) {
    // poll ignores a negative descriptor and reports no events for it, so an idle socket leaves
    // only the eventfd to wait on.
    pollfd p[2] = {{-1, 0, 0}, {wakeFd_, POLLIN, 0}};
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stop_) return 0;
      // An unarmed descriptor is not watched at all: a level-triggered poll
      // would report its data (or its hang-up) again and again.
      if (connectPending_) {
        p[0] = {fd_, POLLOUT, 0};
      } else if (readArmed_) {
        p[0] = {fd_, static_cast<short>(POLLIN | POLLRDHUP), 0};
      }
    }
    // Polled without the lock, so that ArmRead and Close can change the flags meanwhile.
    const int r = ::poll(p, 2, -1);
    if (r < 0) {
      if (errno == EINTR) continue;
      return 1;
    }
    if (p[1].revents & POLLIN) {
      uint64_t value;
      // Resets the eventfd's counter; left set, it would make every later poll return immediately.
      [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &value, sizeof value);
    }
    if (p[0].fd < 0 || p[0].revents == 0) continue;
    uint32_t event = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stop_) return 0;
      if (connectPending_) {
        int soError = 0;
        socklen_t len = sizeof soError;
        // Writability only says that the connect has ended; SO_ERROR says how. On Linux a refused
        // connect gives 111, which goes into the high word as 0x006F0000.
        if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &soError, &len) != 0) soError = errno;
        connectPending_ = false;
        event = FD_CONNECT | (static_cast<uint32_t>(soError & 0xFFFF) << 16);
      } else if (readArmed_) {
        // Data, the end of the stream or an error: the receive tells which.
        readArmed_ = false;
        event = FD_READ;
      }
    }
    // Posted after the lock is released, so the channel's code does not run under mutex_.
    if (event) Post(event);
  }
}

// The watcher is joined before the descriptors are closed; otherwise it could poll a number the
// system had already given to something else.
void AsyncSocket::Close() {
  if (watcher_.Exists()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    WakeWatcher();
    watcher_.Join();
  }
  if (fd_ >= 0) ::close(fd_);
  if (wakeFd_ >= 0) ::close(wakeFd_);
  fd_ = -1;
  wakeFd_ = -1;
  channel_ = nullptr;
}

}  // namespace qv
