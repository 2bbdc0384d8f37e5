#include "tools/tool_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/message.h"

bool write_whole_file(const char* path, const std::vector<uint8_t>& bytes) {
  FILE* f = fopen(path, "wb");
  if (!f) {
    msg_set("%s: cannot create (%s)", path, strerror(errno));
    return false;
  }
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = fclose(f) == 0 && ok;
  if (!ok) msg_set("%s: write failed", path);
  return ok;
}
