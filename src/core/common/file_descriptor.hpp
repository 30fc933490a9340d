#pragma once

#include <string_view>

#include "core/common/result.hpp"

namespace korvu {

// Owns one open file descriptor and closes it when it goes away.
class FileDescriptor {
  public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        reset(other.release());
        return *this;
    }
    ~FileDescriptor() { reset(); }

    int get() const { return fd_; }
    bool is_open() const { return fd_ >= 0; }
    // Gives up ownership without closing.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes the owned descriptor (if any) and takes `fd` instead.
    void reset(int fd = -1);
    // Closes now and answers the system's error text when close() fails.
    Status close();

  private:
    int fd_ = -1;
};

// Writes every byte of `bytes` to `fd`, going on after short and interrupted
// writes. Fails with the system's error text; a write that writes nothing fails.
Status write_all(int fd, std::string_view bytes);

}  // namespace korvu
