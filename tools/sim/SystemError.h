#pragma once
// A failed system call as an exception whose text names the call and the system's reason.

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

inline std::runtime_error systemError(const std::string &what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}
