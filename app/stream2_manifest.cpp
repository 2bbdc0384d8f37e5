/*
 * Turns a binary package manifest into a package_manifest and back, and lets callers build one in
 * memory and search it. The bytes are a header, then each container record with its own files
 * directly behind it, so grouping is carried by order alone: the reader derives first_file and
 * container from position, and the writer insists that the records already agree with that order.
 * Reading, writing and adding all go through name_ok and number_ok, so the three accept the same
 * names and numbers.
 */
#include "app/stream2_manifest.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "base/cfile.h"
#include "base/message.h"
#include "base/whole_file.h"

namespace {

// A name from a manifest becomes a file name: 1-63 characters, no folder parts, no control bytes.
bool name_ok(const char* name, size_t length) {
  // The upper limit leaves room for the terminating zero in the fixed name arrays.
  if (length == 0 || length >= STREAM2_NAME_SIZE) return false;
  for (size_t i = 0; i < length; ++i) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would fail
    // the control byte test; as it is they pass.
    unsigned char ch = static_cast<unsigned char>(name[i]);
    if (ch < 0x20 || ch == '/' || ch == '\\') return false;
  }
  return true;
}

// Takes an int so that callers can test a value before narrowing it to uint8_t: 257 is refused
// here instead of being stored as 1.
bool number_ok(int value) { return value >= 1 && value <= 254; }

// The largest manifest: the most containers (name, category, flags, file count) and files (name,
// stream type, flags) with the longest names.
constexpr size_t MAX_MANIFEST_SIZE = PACKAGE_MANIFEST_HEADER_SIZE +
                                     size_t{PACKAGE_MANIFEST_MAX_CONTAINERS} * (STREAM2_NAME_SIZE + 5) +
                                     size_t{PACKAGE_MANIFEST_MAX_FILES} * (STREAM2_NAME_SIZE + 2);

// Empties `out` because entries read before the bad one may already be in it. Returns false so
// that the reader can report and leave in one statement.
bool refuse(const char* file_name, const char* what, size_t index, package_manifest* out) {
  msg_set("%s: %s (entry %zu)", file_name, what, index);
  *out = package_manifest{};
  return false;
}

// Reads a length-prefixed name; false when it is cut short or not a usable name.
bool read_name(byte_reader& in, char* out) {
  uint8_t length = in.u8();
  const uint8_t* bytes = in.span(length);
  // The reader's ok is tested first, since the bytes may only be looked at when the whole span was
  // there. name_ok also refuses a zero byte inside the name, so strlen later gives back the stored
  // length.
  if (!in.ok || !name_ok(reinterpret_cast<const char*>(bytes), length)) return false;
  memcpy(out, bytes, length);
  out[length] = 0;
  return true;
}

// The length has to fit the one-byte prefix, so callers run name_ok first, which caps it at 63.
void write_name(byte_writer& out, const char* name) {
  size_t length = strlen(name);
  out.u8(static_cast<uint8_t>(length));
  out.bytes(name, length);
}

}  // namespace

bool package_manifest_read(cfile* file, const char* file_name, package_manifest* out) {
  *out = package_manifest{};
  size_t size = cf_get_size(file);
  std::vector<uint8_t> bytes;
  // Checked before the buffer is sized, so a huge file costs no memory. With 64-byte names the
  // limit is 12 + 1024 * 69 + 16384 * 66 = 1152012 bytes.
  if (size > MAX_MANIFEST_SIZE) return refuse(file_name, "larger than the most containers and files take", 0, out);
  if (!resize_bytes(bytes, size) || !cf_seek(file, 0, 0) || cf_read(bytes.data(), size, file) != size) {
    msg_set("%s: cannot read the manifest", file_name);
    return false;
  }
  byte_reader in(bytes.data(), bytes.size());
  uint32_t magic = in.u32();
  uint16_t version = in.u16();
  uint16_t container_count = in.u16();
  uint32_t file_count = in.u32();
  // One test of ok covers the four reads above, so a file shorter than the header ends here.
  if (!in.ok || magic != PACKAGE_MANIFEST_MAGIC) return refuse(file_name, "not a package manifest", 0, out);
  if (version != PACKAGE_MANIFEST_VERSION) return refuse(file_name, "unknown manifest version", 0, out);
  if (container_count == 0 || container_count > PACKAGE_MANIFEST_MAX_CONTAINERS ||
      file_count > PACKAGE_MANIFEST_MAX_FILES) {
    return refuse(file_name, "container or file count out of range", 0, out);
  }
  // Each container takes at least 6 bytes and each file 3: counts the file cannot hold are refused
  // before anything is reserved.
  if (size_t{container_count} * 6 + size_t{file_count} * 3 > in.left()) {
    return refuse(file_name, "counts larger than the file", 0, out);
  }
  out->containers.reserve(container_count);
  out->files.reserve(file_count);
  for (size_t i = 0; i < container_count; ++i) {
    package_container c{};
    if (!read_name(in, c.name)) return refuse(file_name, "bad or cut container name", i, out);
    c.category = in.u8();
    c.flags = in.u16();
    c.file_count = in.u16();
    // Not stored in the file: containers with 3, 0 and 2 files get first_file 0, 3 and 3.
    c.first_file = static_cast<uint32_t>(out->files.size());
    if (!in.ok || !number_ok(c.category)) return refuse(file_name, "bad container category", i, out);
    // Tested before the container's files are read, so `files` never outgrows what was reserved.
    // With 10 files counted and 8 read, a container claiming 3 is refused.
    if (out->files.size() + c.file_count > file_count) return refuse(file_name, "more files than counted", i, out);
    for (size_t f = 0; f < c.file_count; ++f) {
      package_file pf{};
      if (!read_name(in, pf.name)) return refuse(file_name, "bad or cut file name", out->files.size(), out);
      pf.stream_type = in.u8();
      pf.flags = in.u8();
      pf.container = static_cast<uint16_t>(i);
      if (!in.ok || !number_ok(pf.stream_type)) return refuse(file_name, "bad stream type", out->files.size(), out);
      out->files.push_back(pf);
    }
    out->containers.push_back(c);
  }
  // The test in the loop only catches too many files; a header that counts 10 over containers
  // holding 8 gets this far.
  if (out->files.size() != file_count) return refuse(file_name, "fewer files than counted", file_count, out);
  if (in.left() != 0) return refuse(file_name, "bytes after the last entry", container_count, out);
  return true;
}

bool package_manifest_load(const char* name, package_manifest* out) {
  cfile* file = cf_open(name, "rb");
  if (!file) {
    *out = package_manifest{};
    return false;
  }
  bool ok = package_manifest_read(file, name, out);
  cf_close(file);
  return ok;
}

// Entries are checked as they are written, so after a false return the sink may hold the start of
// a manifest and its content must not be used.
bool package_manifest_write(data_sink& sink, const package_manifest& m) {
  if (m.containers.empty() || m.containers.size() > PACKAGE_MANIFEST_MAX_CONTAINERS ||
      m.files.size() > PACKAGE_MANIFEST_MAX_FILES) {
    msg_set("package manifest: container or file count out of range");
    return false;
  }
  byte_writer out(sink);
  out.u32(PACKAGE_MANIFEST_MAGIC);
  out.u16(PACKAGE_MANIFEST_VERSION);
  out.u16(static_cast<uint16_t>(m.containers.size()));
  out.u32(static_cast<uint32_t>(m.files.size()));
  uint32_t next_file = 0;
  for (const package_container& c : m.containers) {
    // first_file must equal the running total, which rules out gaps and overlaps: counts of 3 and
    // 2 need first_file 0 and 3. The sum is widened to size_t so that it cannot wrap before the
    // bounds test that protects the loop below.
    if (!name_ok(c.name, strlen(c.name)) || !number_ok(c.category) || c.first_file != next_file ||
        size_t{c.first_file} + c.file_count > m.files.size()) {
      msg_set("package manifest: container %s is bad or out of order", c.name);
      return false;
    }
    write_name(out, c.name);
    out.u8(c.category);
    out.u16(c.flags);
    out.u16(c.file_count);
    for (uint32_t f = c.first_file; f < c.first_file + c.file_count; ++f) {
      const package_file& pf = m.files[f];
      if (!name_ok(pf.name, strlen(pf.name)) || !number_ok(pf.stream_type)) {
        msg_set("package manifest: file %s is bad", pf.name);
        return false;
      }
      write_name(out, pf.name);
      out.u8(pf.stream_type);
      out.u8(pf.flags);
    }
    next_file += c.file_count;
  }
  // Files past the last container's range would be counted in the header but never written, and
  // the reader would refuse the result.
  if (next_file != m.files.size()) {
    msg_set("package manifest: files that belong to no container");
    return false;
  }
  if (!out.ok) msg_set("package manifest: write failed");
  return out.ok;
}

bool package_manifest_add_container(package_manifest* m, const char* name, int category, uint16_t flags) {
  if (!name || !name_ok(name, strlen(name)) || !number_ok(category) ||
      m->containers.size() == PACKAGE_MANIFEST_MAX_CONTAINERS) {
    msg_set("package manifest: cannot add container %s", name ? name : "");
    return false;
  }
  package_container c{};
  snprintf(c.name, sizeof c.name, "%s", name);
  c.category = static_cast<uint8_t>(category);
  c.flags = flags;
  // The container's range starts at the current end of `files`, so the files added next fall into
  // it.
  c.first_file = static_cast<uint32_t>(m->files.size());
  m->containers.push_back(c);
  return true;
}

bool package_manifest_add_file(package_manifest* m, const char* name, int stream_type, uint8_t flags) {
  // Files only ever join the last container, which keeps `files` grouped in container order. The
  // UINT16_MAX test keeps file_count from wrapping to 0.
  if (m->containers.empty() || !name || !name_ok(name, strlen(name)) || !number_ok(stream_type) ||
      m->files.size() == PACKAGE_MANIFEST_MAX_FILES || m->containers.back().file_count == UINT16_MAX) {
    msg_set("package manifest: cannot add file %s", name ? name : "");
    return false;
  }
  package_file f{};
  snprintf(f.name, sizeof f.name, "%s", name);
  f.stream_type = static_cast<uint8_t>(stream_type);
  f.flags = flags;
  f.container = static_cast<uint16_t>(m->containers.size() - 1);
  m->files.push_back(f);
  ++m->containers.back().file_count;
  return true;
}

namespace {

// Scans in order, so the first of several equal names wins, and a null name finds nothing. The
// result points into the vector and is good only until the manifest is changed or replaced.
template <typename T>
const T* find_named(const std::vector<T>& records, const char* name) {
  for (const T& r : records) {
    if (name && strcasecmp(r.name, name) == 0) return &r;
  }
  return nullptr;
}

}  // namespace

const package_container* package_manifest_find_container(const package_manifest& m, const char* name) {
  return find_named(m.containers, name);
}

const package_file* package_manifest_find_file(const package_manifest& m, const char* name) {
  return find_named(m.files, name);
}
