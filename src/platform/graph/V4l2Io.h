#pragma once

// The system calls that reach a V4L2 device node. The device controls go
// through this layer so they can be exercised against a simulated device.

#include <QByteArray>

#include <memory>

namespace vantora::detail {

class V4l2Io {
 public:
  virtual ~V4l2Io() = default;
  // A descriptor, or a negative errno.
  virtual int Open(const QByteArray& path) = 0;
  virtual void Close(int fd) = 0;
  // 0 or more on success, a negative errno on failure.
  virtual int Ioctl(int fd, unsigned long request, void* arg) = 0;
};

std::shared_ptr<V4l2Io> SystemV4l2Io();

// An open device node; closed with the last owner.
class V4l2Device {
 public:
  static std::shared_ptr<V4l2Device> Open(std::shared_ptr<V4l2Io> io, const QByteArray& path);
  ~V4l2Device();
  V4l2Device(const V4l2Device&) = delete;
  V4l2Device& operator=(const V4l2Device&) = delete;

  int Ioctl(unsigned long request, void* arg) const { return io_->Ioctl(fd_, request, arg); }

 private:
  V4l2Device(std::shared_ptr<V4l2Io> io, int fd) : io_(std::move(io)), fd_(fd) {}
  std::shared_ptr<V4l2Io> io_;
  int fd_;
};

}  // namespace vantora::detail
