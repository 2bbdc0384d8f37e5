#include "base/whole_file.h"

#include "base/cfile.h"
#include "base/message.h"

bool read_whole_file(const char* name, std::vector<uint8_t>& out) {
  out.clear();
  if (!name || !name[0]) {
    msg_set("read_whole_file: no file name");
    return false;
  }
  cfile* file = cf_open(name, "rb");
  if (!file) {
    msg_set("%s: cannot open", name);
    return false;
  }
  out.resize(cf_get_size(file));
  size_t done = cf_read(out.data(), out.size(), file);
  cf_close(file);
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
