#include "base/whole_file.h"

#include <new>

#include "base/cfile.h"
#include "base/message.h"

namespace {

cfile* open_named(const char* name) {
  if (!name || !name[0]) {
    msg_set("read_whole_file: no file name");
    return nullptr;
  }
  cfile* file = cf_open(name, "rb");
  if (!file) msg_set("%s: cannot open", name);
  return file;
}

// Reads `size` bytes from the start of an open file into `out`, then closes it.
bool read_and_close(cfile* file, const char* name, uint64_t size, std::vector<uint8_t>& out) {
  bool ok = false;
  if (size > WHOLE_FILE_LIMIT || !resize_bytes(out, static_cast<size_t>(size))) {
    msg_set("%s: no memory for its %llu bytes", name, static_cast<unsigned long long>(size));
  } else if (!cf_seek(file, 0, 0)) {
    msg_set("%s: cannot read", name);
  } else if (size_t done = cf_read(out.data(), out.size(), file); done != out.size()) {
    msg_set("%s: read failed after %zu of %zu bytes", name, done, out.size());
  } else {
    ok = true;
  }
  cf_close(file);
  if (!ok) out = {};
  return ok;
}

}  // namespace

bool resize_bytes(std::vector<uint8_t>& bytes, size_t size) {
  // The one place where the library's allocation failure is turned into a refusal.
  try {
    bytes.resize(size);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

bool read_whole_file(const char* name, std::vector<uint8_t>& out, uint64_t limit) {
  out.clear();
  cfile* file = open_named(name);
  if (!file) return false;
  uint64_t size = cf_get_size(file);
  if (size > limit) {
    msg_set("%s: %llu bytes, more than the %llu this file may hold", name, static_cast<unsigned long long>(size),
            static_cast<unsigned long long>(limit));
    cf_close(file);
    return false;
  }
  return read_and_close(file, name, size, out);
}

bool read_stated_file(const char* name, size_t header_size, stated_size_fn stated, void* context,
                      std::vector<uint8_t>& out) {
  out.clear();
  cfile* file = open_named(name);
  if (!file) return false;
  uint64_t file_size = cf_get_size(file);
  std::vector<uint8_t> header(file_size < header_size ? static_cast<size_t>(file_size) : header_size);
  uint64_t want = WHOLE_FILE_REFUSED;
  if (cf_read(header.data(), header.size(), file) != header.size()) {
    msg_set("%s: cannot read its header", name);
  } else if ((want = stated(name, header.data(), header.size(), file_size, context)) == WHOLE_FILE_REFUSED) {
    // the stated-size function left its reason
  } else if (want != file_size) {
    msg_set("%s: %llu bytes, its header states %llu", name, static_cast<unsigned long long>(file_size),
            static_cast<unsigned long long>(want));
    want = WHOLE_FILE_REFUSED;
  }
  if (want == WHOLE_FILE_REFUSED) {
    cf_close(file);
    return false;
  }
  return read_and_close(file, name, want, out);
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
