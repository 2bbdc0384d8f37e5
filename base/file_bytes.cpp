#include "base/file_bytes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/cfile.h"
#include "base/message.h"
#include "base/text_pool.h"

namespace {

// Data names use backslashes; the file system wants slashes.
bool native_path(const char* name, char* out, size_t size) {
  size_t length = strlen(name);
  if (length >= size) return false;
  for (size_t i = 0; i <= length; ++i) out[i] = name[i] == '\\' ? '/' : name[i];
  return true;
}

bool read_all(int fd, char* out, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t got = read(fd, out + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

// A file the file layer knows (data folders, mounted archives, any case) is read through it.
bool load_through_file_layer(const char* name, text_pool* pool, char** data, size_t* size, file_bytes_result* result) {
  if (!name || !cf_file_exists(name)) return false;
  cfile* file = cf_open(name, "rb");
  if (!file) return false;
  size_t length = cf_get_size(file);
  char* bytes = nullptr;
  *result = file_bytes_result::failed;
  if (length == 0) {
    msg_set("File %s is 0 bytes!", name);
  } else if (!(bytes = static_cast<char*>(pool->allocate(length + 1, 1)))) {
    msg_set("Mempool \"%s\" not large enough!", pool->name());
    *result = file_bytes_result::no_room;
  } else if (cf_read(bytes, length, file) != length) {
    msg_set("Failed to read entire file!");
  } else {
    bytes[length] = 0;
    *data = bytes;
    *size = length;
    *result = file_bytes_result::ok;
  }
  cf_close(file);
  return true;
}

}  // namespace

// Names outside the file layer's sources are read as plain paths.
file_bytes_result xml_load_file_bytes(const char* name, text_pool* pool, char** data, size_t* size) {
  file_bytes_result layered = file_bytes_result::missing;
  if (load_through_file_layer(name, pool, data, size, &layered)) return layered;
  char path[1024];
  if (!name || !native_path(name, path, sizeof path)) {
    msg_set("File \"%s\" does not exist.", name ? name : "(null)");
    return file_bytes_result::missing;
  }
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    if (fd >= 0) close(fd);
    msg_set("File \"%s\" does not exist.", name);
    return file_bytes_result::missing;
  }
  size_t length = static_cast<size_t>(info.st_size);
  file_bytes_result result = file_bytes_result::failed;
  char* bytes = nullptr;
  if (length == 0) {
    msg_set("File %s is 0 bytes!", name);
  } else if (!(bytes = static_cast<char*>(pool->allocate(length + 1, 1)))) {
    msg_set("Mempool \"%s\" not large enough!", pool->name());
    result = file_bytes_result::no_room;
  } else if (!read_all(fd, bytes, length)) {
    msg_set("Failed to read entire file!");
  } else {
    bytes[length] = 0;
    *data = bytes;
    *size = length;
    result = file_bytes_result::ok;
  }
  close(fd);
  return result;
}
