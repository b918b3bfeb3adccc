/*
 * Opens V4L2 device nodes and runs their ioctls, reporting a failed open or ioctl as a negative
 * errno. V4l2Device::Open returns null if the node cannot be opened; otherwise the device owns the
 * descriptor and closes it when destroyed.
 */
#include "platform/graph/V4l2Io.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace vantora::detail {
namespace {

class SystemIo : public V4l2Io {
 public:
  int Open(const QByteArray& path) override {
    const int fd = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    return fd < 0 ? -errno : fd;
  }
  void Close(int fd) override { ::close(fd); }
  int Ioctl(int fd, unsigned long request, void* arg) override {
    int result = 0;
    // A signal can interrupt the call, so EINTR repeats it instead of reaching the caller.
    do {
      result = ::ioctl(fd, request, arg);
    } while (result < 0 && errno == EINTR);
    return result < 0 ? -errno : result;
  }
};

}  // namespace

std::shared_ptr<V4l2Io> SystemV4l2Io() {
  static const auto io = std::make_shared<SystemIo>();
  return io;
}

std::shared_ptr<V4l2Device> V4l2Device::Open(std::shared_ptr<V4l2Io> io, const QByteArray& path) {
  const int fd = io->Open(path);
  if (fd < 0) return nullptr;
  return std::shared_ptr<V4l2Device>(new V4l2Device(std::move(io), fd));
}

V4l2Device::~V4l2Device() { io_->Close(fd_); }

}  // namespace vantora::detail
