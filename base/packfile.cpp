/*
 * Mounts package archives into a fixed table of slots, checks their structure and serves their
 * entries by name. A mount claims a slot, validates the header and directory, and either keeps the
 * data block in memory or leaves the file open to read entries from it; a failed mount resets its
 * slot. Lookups go from a group to its archives, newest first, and then to an archive's key index.
 * Mounting, unmounting and group walks run under the file system lock, which these functions take
 * again while already holding it, so it has to be recursive. Open-file counts keep an archive from
 * being unmounted while in use.
 */
#include "base/packfile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/byte_stream.h"
#include "base/cfile.h"
#include "base/compress.h"
#include "base/digest.h"
#include "base/message.h"
#include "base/path.h"
#include "base/whole_file.h"
#include "platform/os_file.h"

namespace {

// zlib never expands more than about 1032 to 1: a larger claim is a damaged size.
constexpr uint64_t MAX_EXPANSION = 1040;

}  // namespace

// Entry names point into the image, and block points into image, expanded or the caller's memory,
// so none of these may be resized or freed while the archive is mounted. A null block is what
// marks an archive as read from disk.
struct packfile {
  bool in_use = false;
  int group = 0;
  uint64_t serial = 0;  // mount order: later archives win
  std::string label;
  std::vector<uint8_t> image;      // the whole archive, or up to its data block when read from disk
  std::vector<uint8_t> expanded;   // the data block of a block-compressed archive
  const uint8_t* block = nullptr;  // the data block in memory; null when entries are read from disk
  int fd = -1;                     // archives read from disk
  uint32_t block_offset = 0;       // where the data block starts in the file
  std::vector<packfile_entry> entries;
  std::unordered_map<std::string, uint32_t> index;
  std::atomic<int> open_files{0};
};

namespace {

// A fixed array, so a packfile pointer stays valid as an address; after an unmount the slot may be
// claimed for another archive, and old pointers must be dropped.
packfile g_archives[PACKFILE_MAX_MOUNTED];
// Oldest first and without gaps; the last element is the top of the stack.
packfile* g_temp[PACKFILE_MAX_TEMP];
int g_temp_count = 0;
uint64_t g_serial = 0;

struct header {
  uint32_t magic, version, flags, count, directory, names, names_size, data, data_size, stored_size;
  uint8_t digest[SAVE_DIGEST_SIZE];
};

// Rounds up to a sector: 0 stays 0, 1 and 2048 give 2048, 2049 gives 4096. The 64-bit type keeps
// sums near 4 GB from wrapping.
uint64_t align_sector(uint64_t n) {
  return (n + PACKFILE_SECTOR_SIZE - 1) / PACKFILE_SECTOR_SIZE * PACKFILE_SECTOR_SIZE;
}

// Returns false so that a failed check can set the reason and leave in one statement.
bool refuse(const char* label, const char* reason) {
  msg_set("package archive \"%s\": %s", label, reason);
  return false;
}

// `image` holds at least the header's bytes of a file of `size` bytes.
bool read_header(header* h, const uint8_t* image, size_t size, const char* label) {
  if (size < PACKFILE_HEADER_SIZE) return refuse(label, "truncated header");
  byte_reader r(image, PACKFILE_HEADER_SIZE);
  h->magic = r.u32();
  h->version = r.u32();
  h->flags = r.u32();
  h->count = r.u32();
  h->directory = r.u32();
  h->names = r.u32();
  h->names_size = r.u32();
  h->data = r.u32();
  h->data_size = r.u32();
  h->stored_size = r.u32();
  r.bytes(h->digest, SAVE_DIGEST_SIZE);
  char why[160];
  if (h->magic != PACKFILE_MAGIC) {
    snprintf(why, sizeof why, "wrong magic 0x%08x", h->magic);
    return refuse(label, why);
  }
  if (h->version != PACKFILE_VERSION) {
    snprintf(why, sizeof why, "version %u, expected %u", h->version, PACKFILE_VERSION);
    return refuse(label, why);
  }
  if (h->flags & ~PACKFILE_BLOCK_COMPRESSED) return refuse(label, "unknown header flags");
  // The three positions follow from the counts alone: 3 entries put the names at 64 + 84 = 148,
  // and 100 bytes of names end at 248, so the data starts at 2048. The 64-bit product keeps a huge
  // count from wrapping into a plausible offset.
  uint64_t names_at = PACKFILE_HEADER_SIZE + uint64_t{PACKFILE_ENTRY_SIZE} * h->count;
  if (h->directory != PACKFILE_HEADER_SIZE || h->names != names_at ||
      h->data != align_sector(names_at + h->names_size)) {
    return refuse(label, "directory, names and data are not where the header says");
  }
  // Together with the layout check above, an exact file size guarantees that directory and names
  // lie inside the file, which read_directory relies on when it indexes them.
  uint64_t end = uint64_t{h->data} + h->stored_size;
  if (end != size) {
    snprintf(why, sizeof why, "%s: %zu bytes, the header says %llu", end > size ? "truncated" : "trailing bytes", size,
             static_cast<unsigned long long>(end));
    return refuse(label, why);
  }
  bool packed = h->flags & PACKFILE_BLOCK_COMPRESSED;
  if (!packed && h->stored_size != h->data_size) return refuse(label, "stored data size differs from data size");
  // Checked before parse allocates data_size bytes: a stored block of 100 bytes may claim at most
  // 104000.
  if (packed && h->data_size > h->stored_size * MAX_EXPANSION) return refuse(label, "impossible compressed block size");
  return true;
}

// Covers everything after the header. Needs a size that read_header has accepted, or the
// subtraction would wrap.
bool check_digest(const header& h, const uint8_t* image, size_t size, const char* label) {
  uint8_t digest[SAVE_DIGEST_SIZE];
  save_digest(digest, image + PACKFILE_HEADER_SIZE, size - PACKFILE_HEADER_SIZE);
  return memcmp(digest, h.digest, SAVE_DIGEST_SIZE) == 0 || refuse(label, "digest mismatch (damaged archive)");
}

// `image` holds the file up to its data block.
bool read_directory(packfile* p, const header& h, const uint8_t* image) {
  const char* label = p->label.c_str();
  // With a zero as the table's last byte, any offset inside the table starts a string that also
  // ends inside it, so the loop needs to check no more than the offset. The zero size is tested
  // first because the index subtracts 1.
  if (h.names_size == 0 || image[h.names + h.names_size - 1] != 0) return refuse(label, "names table not terminated");
  const char* names = reinterpret_cast<const char*>(image + h.names);
  byte_reader r(image + h.directory, uint64_t{PACKFILE_ENTRY_SIZE} * h.count);
  p->entries.resize(h.count);
  p->index.reserve(h.count);
  char key[PACKFILE_NAME_SIZE];
  char why[PACKFILE_NAME_SIZE + 96];
  for (uint32_t i = 0; i < h.count; ++i) {
    packfile_entry& e = p->entries[i];
    uint32_t name_offset = r.u32();
    e.data_offset = r.u32();
    e.size = r.u32();
    e.owner = r.u32();
    e.stored_size = r.u32();
    e.flags = r.u32();
    // The seventh word is skipped, which brings the reader to the next entry: 7 x 4 = 28 bytes.
    r.u32();
    if (name_offset >= h.names_size) {
      snprintf(why, sizeof why, "entry %u: name outside the names table", i);
      return refuse(label, why);
    }
    e.name = names + name_offset;
    bool fits = strnlen(e.name, PACKFILE_NAME_SIZE) < PACKFILE_NAME_SIZE;
    if (!fits || !path_is_safe_relative(e.name)) {
      // The precision of 200 keeps an overlong name from pushing the rest of the message out of
      // the buffer.
      snprintf(why, sizeof why, "entry %u: unsafe name \"%.*s\"", i, 200, e.name);
      return refuse(label, why);
    }
    // The first fault found is the one reported. Offsets are measured against data_size, the
    // expanded length, because entries of a block-compressed archive are addressed after
    // inflation.
    const char* fault = nullptr;
    bool packed = e.flags & PACKFILE_ENTRY_COMPRESSED;
    if (e.flags & ~PACKFILE_ENTRY_COMPRESSED)
      fault = "unknown entry flags";
    else if (e.data_offset % PACKFILE_SECTOR_SIZE)
      fault = "data not sector-aligned";
    else if (uint64_t{e.data_offset} + e.stored_size > h.data_size)
      fault = "data past the end of the archive";
    else if (!packed && e.stored_size != e.size)
      fault = "stored size differs from size";
    else if (packed && e.size > e.stored_size * MAX_EXPANSION)
      fault = "impossible compressed size";
    path_make_key(key, sizeof key, e.name);
    // The key ignores case and the kind of separator, so two names that differ just in those
    // collide here. An entry that already has a fault is not indexed.
    if (!fault && !p->index.emplace(key, i).second) fault = "duplicate name";
    if (fault) {
      snprintf(why, sizeof why, "entry %u \"%s\": %s", i, e.name, fault);
      return refuse(label, why);
    }
  }
  return true;
}

// Validates a whole image and fills the record; the image stays where it is.
bool parse(packfile* p, const uint8_t* image, size_t size, bool verify) {
  header h;
  const char* label = p->label.c_str();
  if (!read_header(&h, image, size, label)) return false;
  bool packed = h.flags & PACKFILE_BLOCK_COMPRESSED;
  // A compressed block has its digest checked even without verify, so damaged data is refused
  // before it is inflated.
  if ((verify || packed) && !check_digest(h, image, size, label)) return false;
  if (!read_directory(p, h, image)) return false;
  // Borrowed, not copied: the image has to outlive the mount.
  p->block = image + h.data;
  if (packed) {
    if (!resize_bytes(p->expanded, h.data_size)) return refuse(label, "no memory for the expanded data block");
    if (!zlib_inflate_exact(p->expanded.data(), h.data_size, image + h.data, h.stored_size)) {
      // Copied first, because refuse formats into the same thread buffer that this text lives in.
      std::string reason = thread_scratch_text();
      return refuse(label, ("data block: " + reason).c_str());
    }
    p->block = p->expanded.data();
  }
  return true;
}

// Also clears a half-filled slot after a failed mount. The block must go back to null:
// mount_from_disk never sets it, and a stale pointer would make the slot's next archive look as if
// it were in memory. Group and serial may stay, since claim overwrites them.
void reset(packfile* p) {
  os_file_close(p->fd);
  p->fd = -1;
  p->image = {};
  p->expanded = {};
  p->entries = {};
  p->index = {};
  p->block = nullptr;
  p->label.clear();
  p->in_use = false;
}

// The slot counts as used from here on, so each failing path after a claim has to reset it. Call
// with the file system lock held.
packfile* claim(const char* label, int group) {
  for (packfile& p : g_archives) {
    if (p.in_use) continue;
    p.in_use = true;
    p.group = group;
    // Slots are reused in any order, so the serial and not the slot number tells which archive is
    // newer.
    p.serial = ++g_serial;
    p.label = label;
    p.open_files = 0;
    return &p;
  }
  msg_set("package archive \"%s\": %d archives already mounted", label, PACKFILE_MAX_MOUNTED);
  return nullptr;
}

packfile* finish_mount(packfile* p, const uint8_t* image, size_t size, bool verify) {
  if (parse(p, image, size, verify)) return p;
  reset(p);
  return nullptr;
}

// A limit of 0 means none. The limit is compared with the file's size before memory is taken, and
// does not count a compressed block's expanded size.
bool read_whole(const char* path, std::vector<uint8_t>* out, size_t limit) {
  int fd = os_file_open(path, OS_OPEN_READ);
  if (fd < 0) {
    msg_set("cannot open \"%s\": %s", path, strerror(errno));
    return false;
  }
  int64_t size = os_file_size(fd);
  bool ok = size >= 0;
  if (ok && limit && static_cast<uint64_t>(size) > limit) {
    msg_set("package archive \"%s\": %lld bytes do not fit a pool of %zu", path, static_cast<long long>(size), limit);
    ok = false;
  } else if (ok && !resize_bytes(*out, static_cast<size_t>(size))) {
    msg_set("package archive \"%s\": no memory for its %lld bytes", path, static_cast<long long>(size));
    ok = false;
  } else if (ok) {
    ok = os_file_read_at(fd, out->data(), out->size(), 0) == size;
    if (!ok) msg_set("cannot read \"%s\": %s", path, strerror(errno));
  }
  os_file_close(fd);
  return ok;
}

bool open_error(const char* path) {
  msg_set("cannot read \"%s\": %s", path, strerror(errno));
  return false;
}

// Reads the header, directory and names; entries are read from the file when opened.
// Block-compressed archives are read whole instead (`*whole` set).
bool mount_from_disk(packfile* p, const char* path, bool verify, bool* whole) {
  p->fd = os_file_open(path, OS_OPEN_READ);
  if (p->fd < 0) return open_error(path);
  int64_t size = os_file_size(p->fd);
  uint8_t head[PACKFILE_HEADER_SIZE];
  // Just the header is read at first, since it says how long the directory and names are. A file
  // shorter than 64 bytes gives a short read here and is refused by read_header through its size.
  int64_t got = size < 0 ? -1 : os_file_read_at(p->fd, head, sizeof head, 0);
  if (got < 0) return open_error(path);
  header h;
  if (!read_header(&h, head, static_cast<size_t>(size), path)) return false;
  if (h.flags & PACKFILE_BLOCK_COMPRESSED) {
    *whole = true;
    // Not a failure: with the whole flag set, mount_path starts over and reads the complete file.
    return false;
  }
  // The prefix up to the data block starts at file offset 0, so the header's offsets index it
  // unchanged.
  if (!resize_bytes(p->image, h.data)) return refuse(path, "no memory for its directory");
  if (os_file_read_at(p->fd, p->image.data(), h.data, 0) != h.data) return open_error(path);
  if (verify) {
    os_file_map map;
    // Mapping the file lets the digest run over the data block without holding it on the heap.
    if (!os_map_file(path, &map)) return open_error(path);
    bool same = check_digest(h, map.data, map.size, path);
    os_unmap_file(&map);
    if (!same) return false;
  }
  p->block_offset = h.data;
  return read_directory(p, h, p->image.data());
}

packfile* mount_path(const char* path, int group, uint32_t flags, size_t limit) {
  std::lock_guard lock(file_system_lock());
  packfile* p = claim(path, group);
  if (!p) return nullptr;
  bool whole = flags & PACKFILE_PRELOAD;
  // On success the descriptor stays open for the life of the mount, as entries are read through it
  // later.
  if (!whole && mount_from_disk(p, path, flags & PACKFILE_VERIFY, &whole)) return p;
  if (whole) {
    // The attempt from disk may have left its descriptor open; it is closed before the file is
    // opened again to be read whole.
    os_file_close(p->fd);
    p->fd = -1;
    p->image = {};
    if (read_whole(path, &p->image, limit)) return finish_mount(p, p->image.data(), p->image.size(), true);
  }
  reset(p);
  return nullptr;
}

}  // namespace

packfile* packfile_mount(const char* path, int group, uint32_t flags) { return mount_path(path, group, flags, 0); }

// Names are used in place even when the data block is expanded into its own buffer, so the
// caller's image is needed in both cases.
packfile* packfile_load_preloaded_from_memory(const void* image, size_t size, const char* label, int group) {
  std::lock_guard lock(file_system_lock());
  packfile* p = claim(label, group);
  return p ? finish_mount(p, static_cast<const uint8_t*>(image), size, true) : nullptr;
}

bool packfile_load_preloaded(const char* name, packfile** out, uint32_t flags) {
  cf_find_record found;
  *out = nullptr;
  if (!cf_find_file(&found, name, CF_SEARCH_FOLDERS)) return false;
  *out = mount_path(found.name, PACKFILE_GROUP_MAIN, flags | PACKFILE_PRELOAD, 0);
  return *out != nullptr;
}

bool packfile_unmount(packfile* archive) {
  std::lock_guard lock(file_system_lock());
  if (!archive || !archive->in_use) return false;
  if (archive->open_files > 0) {
    msg_set("package archive \"%s\": %d files still open", archive->label.c_str(), archive->open_files.load());
    return false;
  }
  for (int i = 0; i < g_temp_count; ++i) {
    if (g_temp[i] != archive) continue;
    // An archive may leave from the middle of the stack: with A, B, C mounted, removing B moves
    // one pointer and leaves A, C.
    memmove(g_temp + i, g_temp + i + 1, sizeof(g_temp[0]) * static_cast<size_t>(g_temp_count - i - 1));
    --g_temp_count;
    break;
  }
  reset(archive);
  return true;
}

bool packfile_mount_temp(const char* path, size_t pool_size) {
  std::lock_guard lock(file_system_lock());
  if (g_temp_count == PACKFILE_MAX_TEMP) {
    msg_set("package archive \"%s\": %d temporary archives already mounted", path, PACKFILE_MAX_TEMP);
    return false;
  }
  // A pool size both forces the whole read and serves as its limit.
  packfile* p = mount_path(path, PACKFILE_GROUP_TEMP, pool_size ? uint32_t{PACKFILE_PRELOAD} : 0u, pool_size);
  if (!p) return false;
  g_temp[g_temp_count++] = p;
  return true;
}

void packfile_unmount_last_temp() {
  std::lock_guard lock(file_system_lock());
  if (g_temp_count > 0) packfile_unmount(g_temp[g_temp_count - 1]);
}

void packfile_unmount_all_temp() {
  std::lock_guard lock(file_system_lock());
  while (g_temp_count > 0) {
    // A successful unmount takes the archive off the stack itself, which moves the loop on. A
    // refused one would be retried forever, so the loop stops and the archives below it stay
    // mounted too.
    if (!packfile_unmount(g_temp[g_temp_count - 1])) break;
  }
}

void packfile_shutdown() {
  std::lock_guard lock(file_system_lock());
  for (packfile& p : g_archives) {
    // An archive with open files stays mounted and is reported; the loop goes on to the others.
    if (p.in_use && !packfile_unmount(&p)) debug_printf("*** Warning: %s ***\n", thread_scratch_text());
  }
}

const char* packfile_label(const packfile* archive) { return archive->label.c_str(); }
int packfile_group_of(const packfile* archive) { return archive->group; }
uint32_t packfile_entry_count(const packfile* archive) { return static_cast<uint32_t>(archive->entries.size()); }

packfile_entry* packfile_entry_at(packfile* archive, uint32_t index) {
  return index < archive->entries.size() ? &archive->entries[index] : nullptr;
}

// A name that cannot be turned into a key counts as absent.
int packfile_find(const packfile* archive, const char* name) {
  char key[PACKFILE_NAME_SIZE];
  if (!path_make_key(key, sizeof key, name)) return -1;
  auto it = archive->index.find(key);
  return it == archive->index.end() ? -1 : static_cast<int>(it->second);
}

const uint8_t* packfile_entry_data(const packfile* archive, const packfile_entry* entry) {
  bool in_memory = archive->block && !(entry->flags & PACKFILE_ENTRY_COMPRESSED);
  return in_memory ? archive->block + entry->data_offset : nullptr;
}

// Complements packfile_entry_data: a stored entry is served by one or the other, a compressed one
// by neither and needs packfile_read_entry. With the block at 2048 and an entry at 4096, the file
// offset is 6144.
bool packfile_entry_on_disk(const packfile* archive, const packfile_entry* entry, int* fd, int64_t* offset) {
  if (archive->block || (entry->flags & PACKFILE_ENTRY_COMPRESSED)) return false;
  *fd = archive->fd;
  *offset = int64_t{archive->block_offset} + entry->data_offset;
  return true;
}

bool packfile_read_entry(const packfile* archive, const packfile_entry* entry, void* out) {
  bool packed = entry->flags & PACKFILE_ENTRY_COMPRESSED;
  const uint8_t* stored = archive->block ? archive->block + entry->data_offset : nullptr;
  // One buffer per thread, so parallel reads don't overwrite each other's stored bytes.
  thread_local std::vector<uint8_t> scratch;
  const char* fault = nullptr;
  if (!stored) {
    // Stored entries land straight in `out`; compressed ones go through the scratch buffer.
    uint8_t* target = static_cast<uint8_t*>(out);
    if (packed && !resize_bytes(scratch, entry->stored_size)) fault = "no memory for its stored bytes";
    if (packed) target = scratch.data();
    int64_t at = int64_t{archive->block_offset} + entry->data_offset;
    // Cleared so that a short read, which sets no error, can be told from a failed one.
    errno = 0;
    if (!fault && os_file_read_at(archive->fd, target, entry->stored_size, at) != entry->stored_size) {
      fault = errno ? strerror(errno) : "the file is shorter than its directory says";
    }
    stored = target;
  }
  // Entries read from disk without compression are already in place; the copy is for those in
  // memory.
  if (!fault && !packed && archive->block && entry->size) memcpy(out, stored, entry->size);
  // Declared out here because fault may point into it until the message is written. The copy is
  // needed since msg_set overwrites the text it came from.
  std::string reason;
  if (!fault && packed && !zlib_inflate_exact(out, entry->size, stored, entry->stored_size)) {
    reason = thread_scratch_text();
    fault = reason.c_str();
  }
  if (!fault) return true;
  msg_set("\"%s\" in package archive \"%s\": %s", entry->name, archive->label.c_str(), fault);
  return false;
}

// The list is completed before the first visit, and the lock is held throughout. The visitor must
// not unmount an archive that is still to come.
void packfile_for_each_in_group(int group, packfile_visitor visit, void* context) {
  std::lock_guard lock(file_system_lock());
  packfile* order[PACKFILE_MAX_MOUNTED];
  int n = 0;
  for (packfile& p : g_archives) {
    if (!p.in_use || p.group != group) continue;
    int at = n++;
    // Insertion by falling serial: serials found as 5, 9, 7 become 9, 5 and then 9, 7, 5.
    while (at > 0 && order[at - 1]->serial < p.serial) {
      order[at] = order[at - 1];
      --at;
    }
    order[at] = &p;
  }
  for (int i = 0; i < n; ++i) {
    if (!visit(order[i], context)) return;
  }
}

// The lambda captures nothing so that it can serve as a plain function pointer; the search travels
// through context. On a miss the outputs are null and 0. No reference is taken on the archive
// found.
bool packfile_find_in_group(int group, const char* name, packfile** archive, uint32_t* index) {
  struct search {
    const char* name;
    packfile* found;
    uint32_t index;
  } s{name, nullptr, 0};
  packfile_for_each_in_group(
      group,
      [](packfile* p, void* context) {
        search* s = static_cast<search*>(context);
        int i = packfile_find(p, s->name);
        if (i < 0) return true;
        s->found = p;
        s->index = static_cast<uint32_t>(i);
        return false;
      },
      &s);
  *archive = s.found;
  *index = s.index;
  return s.found != nullptr;
}

// Pair each call with one packfile_release, or the archive can never be unmounted.
void packfile_retain(packfile* archive) { ++archive->open_files; }
void packfile_release(packfile* archive) { --archive->open_files; }
