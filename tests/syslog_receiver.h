#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace test_support {

// A daemon's end: a datagram socket bound at `path`, read only when the test says so.
struct receiver {
  int fd = -1;

  explicit receiver(const std::string& path) {
    fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
      ADD_FAILURE() << "cannot bind " << path << ": " << std::strerror(errno);
  }
  ~receiver() {
    if (fd >= 0) ::close(fd);
  }
  receiver(const receiver&) = delete;
  receiver& operator=(const receiver&) = delete;

  // The next datagram, or "<none>" when none comes within a second.
  std::string next() const {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 1000) != 1) return "<none>";
    std::string buffer(65536, '\0');
    const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), 0);
    buffer.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    return buffer;
  }
};

}  // namespace test_support
