#pragma once
// The limit the file benchmarks compare against: a plain sequential read of a whole file.
#include <cstdint>
#include <vector>

#include "platform/os_file.h"

// Reads the file from start to end through `buffer`; the bytes read.
inline int64_t bench_read_file(const char* path, std::vector<uint8_t>& buffer) {
  int fd = os_file_open(path, OS_OPEN_READ);
  int64_t at = 0;
  while (int64_t n = os_file_read_at(fd, buffer.data(), buffer.size(), at)) {
    if (n < 0) break;
    at += n;
  }
  os_file_close(fd);
  return at;
}
