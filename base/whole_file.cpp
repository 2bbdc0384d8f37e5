#include "base/whole_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "base/message.h"

// MINIMAL: read through the file layer (archives, case-insensitive names); this is plain POSIX.
bool read_whole_file(const char* name, std::vector<uint8_t>& out) {
  out.clear();
  if (!name || !name[0]) {
    msg_set("read_whole_file: no file name");
    return false;
  }
  std::string path(name);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    msg_set("%s: cannot open (%s)", name, fd < 0 ? strerror(errno) : "not a regular file");
    if (fd >= 0) close(fd);
    return false;
  }
  out.resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < out.size()) {
    ssize_t n = read(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  if (done != out.size()) {
    msg_set("%s: read failed after %zu of %zu bytes", name, done, out.size());
    out.clear();
    return false;
  }
  return true;
}

bool check_file_header(const char* file_name, const char* kind, bool readable, uint32_t magic, uint32_t want_magic,
                       uint16_t version, uint16_t want_version) {
  if (!readable || magic != want_magic) {
    msg_set("%s: not a %s file", file_name, kind);
    return false;
  }
  if (version != want_version) {
    msg_set("%s: version %u, expected %u", file_name, version, want_version);
    return false;
  }
  return true;
}
