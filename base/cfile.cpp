/*
 * Finds names in an ordered source list, opens the hit as a slot of a fixed handle pool, and moves
 * bytes between that slot and memory or disk. A search yields a loose path or an archive entry;
 * opening turns it into a descriptor, a borrowed pointer or an expanded copy. Plain reads can go
 * straight to disk, while typed reads, line reads and in-place pointers first load the whole file.
 * Typed writes pass through a byte_writer back into cf_write. The source list, folder paths and
 * slot claims share one recursive lock; reads and writes on an open handle do not take it.
 */
#include "base/cfile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/message.h"
#include "base/packfile.h"
#include "base/path.h"

namespace {

// The state behind a cfile handle.
struct open_file final : cfile {
  // Reads come from `data` (an archive in memory, an expanded entry, the caller's block) or,
  // until a read needs the bytes in place, straight from `source_fd` at `source_offset`.
  // Loose writes go to `fd`, memory writes to the caller's block.
  bool in_use = false;
  // Fixed when the file is opened: a handle either reads or writes, and using it the other way
  // records CF_ERROR_MODE.
  bool writable = false;
  int fd = -1;
  const uint8_t* data = nullptr;
  uint8_t* out = nullptr;
  // For a file being written this is the furthest position reached so far, starting at 0, not the
  // room available.
  size_t size = 0;
  // Set only for memory writes, where pos <= size <= capacity holds, so `capacity - pos` cannot
  // wrap.
  size_t capacity = 0;
  // Stays within [0, size]; the reads subtract it from size without a check and depend on this.
  size_t pos = 0;
  // A later failure may replace the code, but nothing puts it back to CF_ERROR_NONE until the slot
  // is taken again; a successful seek or read leaves it set.
  int error = CF_ERROR_NONE;
  int source_fd = -1;
  bool owns_source = false;  // a loose file's own descriptor (archives share theirs)
  int64_t source_offset = 0;
  // A counted reference, given back in cf_close. It keeps the archive held while `data` or
  // `source_fd` may belong to it.
  packfile* archive = nullptr;
  std::vector<uint8_t> owned;  // bytes brought into memory
};

// The downcast holds because cfile's constructor is protected and the handles given out here are
// open_file slots. Null stays null, so callers test the result.
open_file* state_of(cfile* file) { return static_cast<open_file*>(file); }
const open_file* state_of(const cfile* file) { return static_cast<const open_file*>(file); }

// `id` indexes g_folders for a folder source and is a mount group for a package source.
struct source {
  int kind;
  int id;
};

// The first g_source_count items are in search order, and an earlier source hides the same name in
// a later one.
source g_sources[CF_MAX_SOURCES];
int g_source_count = 0;
// An empty string marks an unset slot, which searches, listings and writes pass over even when the
// slot is a listed source.
char g_folders[CF_MAX_FOLDERS][OS_PATH_SIZE];
// Atomic because its getter and setter do not take the file-system lock.
std::atomic<bool> g_late_open{true};
// Handles are pointers into this array. After cf_close the same address may serve another file, so
// a closed handle must not be kept.
open_file g_files[CF_MAX_OPEN_FILES];

// CF_SEARCH_ALL is 0 and has no bit to test, so it is handled first. The other values are tested
// as bits: 1 admits folders, 2 admits archives.
bool wanted(int search, int kind) {
  if (search == CF_SEARCH_ALL) return true;
  return kind == CF_SOURCE_FOLDER ? (search & CF_SEARCH_FOLDERS) : (search & CF_SEARCH_PACKFILES);
}

// Builds the path directly in out->name, so a false return can leave a rejected path there; the
// source loop in cf_find_file clears the record before it reports a miss. A directory of the right
// name does not count as a hit.
bool find_loose(cf_find_record* out, const char* root, const char* name, int slot) {
  os_path_info info;
  if (!os_resolve_path(out->name, sizeof out->name, root, name, false)) return false;
  if (!os_path_stat(out->name, &info) || info.is_dir) return false;
  out->found_kind = CF_SOURCE_FOLDER;
  out->source = slot;
  out->size = info.size;
  return true;
}

// Claims a slot under the lock, so two threads cannot get the same one, and resets what the last
// file left. `owned` is not reset here: cf_close has already emptied it.
open_file* take_slot() {
  std::lock_guard lock(file_system_lock());
  for (open_file& f : g_files) {
    if (f.in_use) continue;
    f.in_use = true;
    f.writable = false;
    f.fd = -1;
    f.data = nullptr;
    f.out = nullptr;
    f.size = f.capacity = f.pos = 0;
    f.error = CF_ERROR_NONE;
    f.source_fd = -1;
    f.owns_source = false;
    f.source_offset = 0;
    f.archive = nullptr;
    return &f;
  }
  msg_set("all %d file handles are in use", CF_MAX_OPEN_FILES);
  return nullptr;
}

// For a slot that holds nothing yet. Once a descriptor, an archive reference or owned bytes are
// attached, cf_close has to be used instead.
void free_slot(open_file* f) {
  std::lock_guard lock(file_system_lock());
  f->in_use = false;
}

// Mode text: 'r' reads, 'w' writes; -1 for anything else.
int parse_mode(const char* mode) {
  // Only the first letter counts, so "rt" and "rb" read alike, with no newline translation.
  if (mode && (mode[0] == 'r' || mode[0] == 'w')) return mode[0] == 'w';
  msg_set("unknown file mode \"%s\"", mode ? mode : "");
  return -1;
}

// Follows the search order, not slot numbers: with sources (folder 3, folder 0) and both set, slot
// 3 is the write root. The caller must hold the lock, as the result points into g_folders.
const char* first_folder() {
  for (int i = 0; i < g_source_count; ++i) {
    if (g_sources[i].kind == CF_SOURCE_FOLDER && g_folders[g_sources[i].id][0]) return g_folders[g_sources[i].id];
  }
  return nullptr;
}

cfile* open_write(const char* path) {
  char full[OS_PATH_SIZE];
  const char* root = nullptr;
  // An absolute path skips both the folder lookup and the relative-name check, and is resolved
  // with a null root.
  if (path[0] != '/') {
    std::lock_guard lock(file_system_lock());
    root = first_folder();
    if (!root || !path_is_safe_relative(path)) {
      msg_set(root ? "cannot write \"%s\": not a safe data name" : "cannot write \"%s\": no data folder", path);
      return nullptr;
    }
    // Copies the root while the lock is held, because cf_set_folder may rewrite the slot once it
    // is released.
    snprintf(full, sizeof full, "%s", root);
    root = full;
  }
  char resolved[OS_PATH_SIZE];
  if (!os_resolve_path(resolved, sizeof resolved, root, path, true)) {
    msg_set("cannot write \"%s\": %s", path, strerror(errno));
    return nullptr;
  }
  // The slot is claimed before the file is opened, so a full pool leaves the target file unopened.
  open_file* f = take_slot();
  if (!f) return nullptr;
  f->fd = os_file_open(resolved, OS_OPEN_WRITE);
  if (f->fd < 0) {
    msg_set("cannot write \"%s\": %s", resolved, strerror(errno));
    free_slot(f);
    return nullptr;
  }
  f->writable = true;
  return f;
}

// Checks that `f` is open for reading; marks the error otherwise.
bool readable(open_file* f) {
  // A null handle has no place to record an error, so it just fails.
  if (!f) return false;
  if (f->writable) f->error = CF_ERROR_MODE;
  return !f->writable;
}

// Brings a file read from disk into memory, for reads that look at its bytes in place.
bool in_memory(open_file* f) {
  // Already loaded, or nothing to load. An empty file passes with `data` still null, which works
  // because no byte is then read through it.
  if (f->data || f->size == 0) return true;
  f->owned.resize(f->size);
  // Cleared so that a short read without a system error can be told from a failed one in the
  // message.
  errno = 0;
  if (os_file_read_at(f->source_fd, f->owned.data(), f->size, f->source_offset) != static_cast<int64_t>(f->size)) {
    msg_set("file read failed: %s", errno ? strerror(errno) : "the file is shorter than when opened");
    f->owned = {};
    f->error = CF_ERROR_SHORT_READ;
    return false;
  }
  // Set only after a complete read. From here on cf_read and cf_read_at copy from memory too, and
  // the position is unchanged.
  f->data = f->owned.data();
  return true;
}

// Runs one typed read on the bytes at the read position and moves past them.
template <typename T, typename F>
T read_typed(cfile* file, F read) {
  // The reader starts at the current position, so its own `pos` counts the bytes this read used.
  // On overrun the file moves to its end: an i32 with 3 bytes left returns 0 and leaves nothing
  // for the next read to misinterpret.
  open_file* f = state_of(file);
  if (!readable(f) || !in_memory(f)) return T{};
  byte_reader r(f->data + f->pos, f->size - f->pos);
  T value = read(r);
  if (!r.ok) {
    f->error = CF_ERROR_SHORT_READ;
    f->pos = f->size;
    return T{};
  }
  f->pos += r.pos;
  return value;
}

// Runs one typed write through the file's data_sink.
template <typename F>
bool write_typed(cfile* file, F put) {
  // Success is judged by the file's error, not the writer's flag, so after one failed write each
  // later typed write also returns false. The file position can still move if a later write fits.
  open_file* f = state_of(file);
  if (!f) return false;
  byte_writer w(*f);
  put(w);
  return f->error == CF_ERROR_NONE;
}

// State of one listing, carried through the folder and archive callbacks as their context pointer.
struct collector {
  char (*names)[CF_NAME_SIZE];
  int capacity;
  int count;
  const char* pattern;
  const char* directory;  // null: whole names
  std::unordered_set<std::string> seen;

  // False once full.
  bool add(const char* name) {
    // Tested before the capacity, so names that do not match never stop a listing that is already
    // full.
    if (!path_match_pattern(name, pattern)) return true;
    if (count == capacity) return false;
    char key[CF_NAME_SIZE];
    // Names that do not fit a CF_NAME_SIZE buffer are left out, not cut short, and the listing
    // goes on.
    if (strlen(name) >= CF_NAME_SIZE || !path_make_key(key, sizeof key, name)) return true;
    // Duplicates are compared by key while the name is stored as spelled, so the spelling from the
    // earliest source is kept.
    if (!seen.insert(key).second) return true;
    snprintf(names[count++], CF_NAME_SIZE, "%s", name);
    return true;
  }
};

bool collect_file(const char* name, bool is_dir, void* context) {
  // Subdirectories are passed over by returning true, which keeps the listing going; false means
  // the collector is full.
  return is_dir || static_cast<collector*>(context)->add(name);
}

// Archives hold full entry names, so a directory listing has to compare each entry's folder part
// itself. The match is exact: entries in deeper folders are not included.
bool collect_archive(packfile* archive, void* context) {
  collector* c = static_cast<collector*>(context);
  char dir_key[CF_NAME_SIZE] = "";
  char entry_dir[CF_NAME_SIZE];
  if (c->directory) path_make_key(dir_key, sizeof dir_key, c->directory);
  size_t dir_length = strlen(dir_key);
  while (dir_length && dir_key[dir_length - 1] == '\\') dir_key[--dir_length] = '\0';
  for (uint32_t i = 0, n = packfile_entry_count(archive); i < n; ++i) {
    const char* name = packfile_entry_at(archive, i)->name;
    if (c->directory) {
      const char* file = path_get_filename(name);
      // Length of the folder part without its separator: for "maps\a.dat" the file name starts at
      // 5, so the length is 4. An entry with no folder gets 0. Cutting the key at this length
      // relies on the key matching the name character for character.
      size_t length = file > name ? static_cast<size_t>(file - name - 1) : 0;
      path_make_key(entry_dir, sizeof entry_dir, name);
      entry_dir[length] = '\0';
      if (strcmp(entry_dir, dir_key) != 0) continue;
      name = file;
    }
    if (!c->add(name)) return false;
  }
  return true;
}

int collect(char (*names)[CF_NAME_SIZE], int capacity, const char* pattern, const char* directory) {
  collector c{names, capacity, 0, pattern, directory, {}};
  // Held for the whole listing, so sources and folder paths cannot change between callbacks.
  std::lock_guard lock(file_system_lock());
  char path[OS_PATH_SIZE];
  for (int i = 0; i < g_source_count && c.count < capacity; ++i) {
    const source& s = g_sources[i];
    if (s.kind == CF_SOURCE_PACKFILE) {
      packfile_for_each_in_group(s.id, collect_archive, &c);
    } else if (g_folders[s.id][0]) {
      if (!directory) snprintf(path, sizeof path, "%s", g_folders[s.id]);
      // A folder source that cannot resolve `directory` adds nothing, and the next source is
      // tried.
      bool found = !directory || os_resolve_path(path, sizeof path, g_folders[s.id], directory, false);
      if (found) os_list_dir(path, collect_file, &c);
    }
  }
  return c.count;
}

}  // namespace

// Recursive because cf_open holds it while calling cf_find_file, which takes it again. As a
// function-local static it is created on first use, whatever the order of static initialization.
std::recursive_mutex& file_system_lock() {
  static std::recursive_mutex lock;
  return lock;
}

bool cfile::write(const void* bytes, size_t count) { return cf_write(bytes, count, this) == count; }

int64_t cfile::tell() const { return cf_tell(this); }

bool cfile::seek(int64_t offset) { return cf_seek(this, offset, 0); }

void cf_init(const char* data_folder) {
  // Starts from an empty list, so calling this again does not add the same sources twice.
  cf_shutdown();
  cf_set_folder(0, data_folder);
  // The order of these calls is the search priority: the temp group hides the main group, and both
  // hide loose files in folder 0.
  cf_add_source(CF_SOURCE_PACKFILE, PACKFILE_GROUP_TEMP, false);
  cf_add_source(CF_SOURCE_PACKFILE, PACKFILE_GROUP_MAIN, false);
  cf_add_source(CF_SOURCE_FOLDER, 0, false);
}

void cf_shutdown() {
  // Open handles are not touched; they keep their descriptors and archive references until closed.
  std::lock_guard lock(file_system_lock());
  g_source_count = 0;
  for (char* folder : g_folders) folder[0] = '\0';
  g_late_open = true;
}

// An empty path unsets the slot. The length test leaves room for the terminator, so a stored path
// is never cut.
bool cf_set_folder(int id, const char* path) {
  if (id < 0 || id >= CF_MAX_FOLDERS || strlen(path) >= OS_PATH_SIZE) {
    msg_set("cannot use folder %d \"%s\"", id, path);
    return false;
  }
  std::lock_guard lock(file_system_lock());
  snprintf(g_folders[id], OS_PATH_SIZE, "%s", path);
  return true;
}

bool cf_add_source(int kind, int id, bool to_front) {
  std::lock_guard lock(file_system_lock());
  bool valid = (kind == CF_SOURCE_FOLDER && id >= 0 && id < CF_MAX_FOLDERS) || kind == CF_SOURCE_PACKFILE;
  if (!valid || g_source_count == CF_MAX_SOURCES) {
    msg_set(valid ? "all %d search sources are in use" : "bad search source", CF_MAX_SOURCES);
    return false;
  }
  if (to_front) {
    // Shifts the list up by one; the ranges overlap, hence memmove. The full-list test above
    // guarantees the extra place.
    memmove(g_sources + 1, g_sources, sizeof(source) * static_cast<size_t>(g_source_count));
    g_sources[0] = {kind, id};
  } else {
    g_sources[g_source_count] = {kind, id};
  }
  ++g_source_count;
  return true;
}

bool cf_remove_source(int kind, int id) {
  std::lock_guard lock(file_system_lock());
  for (int i = 0; i < g_source_count; ++i) {
    // The first match is the one added to the front: from (A, B), adding B in front gives (B, A,
    // B), and removing B restores (A, B).
    if (g_sources[i].kind != kind || g_sources[i].id != id) continue;
    memmove(g_sources + i, g_sources + i + 1, sizeof(source) * static_cast<size_t>(g_source_count - i - 1));
    --g_source_count;
    return true;
  }
  msg_set("search source (%d, %d) is not listed", kind, id);
  return false;
}

bool cf_get_late_open_flag() { return g_late_open; }
void cf_set_late_open_flag(bool value) { g_late_open = value; }

// A hit in an archive returns a pointer without taking a reference. A caller that goes on to use
// it must hold the file-system lock across this call and packfile_retain, as cf_open does.
bool cf_find_file(cf_find_record* out, const char* name, int search) {
  *out = cf_find_record{};
  // Absolute names ignore `search` and the source list, and report source -1.
  if (name[0] == '/') {
    if (find_loose(out, nullptr, name, -1)) return true;
    msg_set("\"%s\" not found", name);
    return false;
  }
  if (!path_is_safe_relative(name)) {
    msg_set("\"%s\" is not a safe data name", name);
    return false;
  }
  std::lock_guard lock(file_system_lock());
  for (int i = 0; i < g_source_count; ++i) {
    const source& s = g_sources[i];
    if (!wanted(search, s.kind)) continue;
    if (s.kind == CF_SOURCE_FOLDER) {
      if (g_folders[s.id][0] && find_loose(out, g_folders[s.id], name, s.id)) return true;
      continue;
    }
    if (packfile_find_in_group(s.id, name, &out->archive, &out->entry)) {
      packfile_entry* e = packfile_entry_at(out->archive, out->entry);
      out->found_kind = CF_SOURCE_PACKFILE;
      out->source = s.id;
      out->size = e->size;
      snprintf(out->name, sizeof out->name, "%s", e->name);
      return true;
    }
  }
  *out = cf_find_record{};
  msg_set("\"%s\" not found", name);
  return false;
}

bool cf_file_exists(const char* name) {
  cf_find_record found;
  return cf_find_file(&found, name, CF_SEARCH_ALL);
}

bool cf_get_file_size(int64_t* out_size, const char* name, int search) {
  cf_find_record found;
  bool ok = cf_find_file(&found, name, search);
  *out_size = ok ? found.size : 0;
  return ok;
}

namespace {

// Opens entry `index` of an archive the caller has retained once: the file keeps that reference,
// or it is released on failure. Compressed entries expand outside the file-system lock.
cfile* open_retained_entry(packfile* archive, uint32_t index) {
  packfile_entry* e = packfile_entry_at(archive, index);
  open_file* f = e ? take_slot() : nullptr;
  if (!e) msg_set("package archive \"%s\" has no entry %u", packfile_label(archive), index);
  if (!f) {
    std::lock_guard lock(file_system_lock());
    packfile_release(archive);
    return nullptr;
  }
  // Attached before anything else can fail, so the cf_close on the error path below also releases
  // the archive.
  f->archive = archive;
  f->data = packfile_entry_data(archive, e);
  f->size = e->size;
  // Three cases: the bytes are already in memory, they can be read from the archive's descriptor
  // at an offset, or they must be expanded into `owned`. In the second, owns_source stays false so
  // that closing this file leaves the shared descriptor open.
  if (!f->data && !packfile_entry_on_disk(archive, e, &f->source_fd, &f->source_offset)) {
    f->owned.resize(e->size);
    if (!packfile_read_entry(archive, e, f->owned.data())) {
      cf_close(f);
      return nullptr;
    }
    f->data = f->owned.data();
  }
  return f;
}

}  // namespace

cfile* cf_open(const char* path, const char* mode, int search, int flags) {
  int write = parse_mode(mode);
  if (write < 0) return nullptr;
  if (write) return open_write(path);
  cf_find_record found;
  {
    // One lock spans the search and the retain, so the archive cannot be released by another
    // thread between them. It is dropped before the entry is expanded, which may be slow.
    std::lock_guard lock(file_system_lock());
    if (!cf_find_file(&found, path, search)) return nullptr;
    if (found.archive) packfile_retain(found.archive);
  }
  if (found.archive) return open_retained_entry(found.archive, found.entry);
  open_file* f = take_slot();
  if (!f) return nullptr;
  f->source_fd = os_file_open(found.name, OS_OPEN_READ);
  // Makes cf_close responsible for the descriptor, on the failure path below as well.
  f->owns_source = true;
  int64_t size = f->source_fd < 0 ? -1 : os_file_size(f->source_fd);
  if (size < 0) {
    // The message is built before cf_close, since closing could change errno.
    msg_set("cannot read \"%s\": %s", found.name, strerror(errno));
    cf_close(f);
    return nullptr;
  }
  f->size = static_cast<size_t>(size);
  return f;
}

// The buffer is borrowed, not copied: it must outlive the handle. In write mode the size starts at
// 0 and `size` becomes the capacity.
cfile* cf_open_memory(void* buffer, size_t size, const char* mode, int flags) {
  int write = parse_mode(mode);
  if (write < 0) return nullptr;
  open_file* f = take_slot();
  if (!f) return nullptr;
  f->writable = write;
  if (write) {
    f->out = static_cast<uint8_t*>(buffer);
    f->capacity = size;
  } else {
    f->data = static_cast<const uint8_t*>(buffer);
    f->size = size;
  }
  return f;
}

cfile* cf_open_entry(packfile* archive, uint32_t index) {
  {
    std::lock_guard lock(file_system_lock());
    packfile_retain(archive);
  }
  return open_retained_entry(archive, index);
}

bool cf_close(cfile* file) {
  open_file* f = state_of(file);
  if (!f || !f->in_use) return false;
  // Only write handles can report failure here; a short read does not make closing fail. The error
  // is read before the slot is given up.
  bool ok = f->error == CF_ERROR_NONE || !f->writable;
  if (f->fd >= 0) os_file_close(f->fd);
  if (f->owns_source) os_file_close(f->source_fd);
  f->owned = {};
  std::lock_guard lock(file_system_lock());
  if (f->archive) packfile_release(f->archive);
  f->archive = nullptr;
  // Cleared last and under the lock: once it is false, take_slot may hand the slot to another
  // thread.
  f->in_use = false;
  return ok;
}

size_t cf_read(void* buffer, size_t size, cfile* file, int flags) {
  open_file* f = state_of(file);
  if (!readable(f)) return 0;
  // Clamps to what is left: asking for 10 bytes at position 95 of 100 reads 5, moves to 100 and
  // records CF_ERROR_SHORT_READ.
  size_t n = size < f->size - f->pos ? size : f->size - f->pos;
  if (n && f->data) {
    // Disk-backed files are read straight into the caller's buffer, so bulk reads do not load the
    // whole file.
    memcpy(buffer, f->data + f->pos, n);
  } else if (n) {
    int64_t got = os_file_read_at(f->source_fd, buffer, n, f->source_offset + static_cast<int64_t>(f->pos));
    n = got > 0 ? static_cast<size_t>(got) : 0;
  }
  f->pos += n;
  if (n < size) f->error = CF_ERROR_SHORT_READ;
  return n;
}

size_t cf_write(const void* buffer, size_t size, cfile* file) {
  open_file* f = state_of(file);
  if (!f) return 0;
  if (!f->writable) {
    f->error = CF_ERROR_MODE;
    return 0;
  }
  // A negative `fd` marks a memory file. The room left is compared, rather than `pos + size`, so a
  // huge size cannot overflow the test.
  if (f->fd < 0 && size > f->capacity - f->pos) {
    msg_set("memory file full: %zu of %zu bytes used, %zu more asked", f->pos, f->capacity, size);
    f->error = CF_ERROR_WRITE;
    return 0;
  }
  if (f->fd >= 0 && !os_file_write_at(f->fd, buffer, size, static_cast<int64_t>(f->pos))) {
    msg_set("file write failed: %s", strerror(errno));
    f->error = CF_ERROR_WRITE;
    return 0;
  }
  if (f->fd < 0 && size) memcpy(f->out + f->pos, buffer, size);
  f->pos += size;
  // Overwriting after a seek back leaves the size alone; only writing past the old end grows it.
  if (f->pos > f->size) f->size = f->pos;
  return size;
}

int64_t cf_tell(const cfile* file) {
  const open_file* f = state_of(file);
  return f ? static_cast<int64_t>(f->pos) : -1;
}

bool cf_seek(cfile* file, int64_t offset, int origin) {
  open_file* f = state_of(file);
  if (!f || origin < 0 || origin > 2) return false;
  int64_t base = origin == 0 ? 0 : origin == 1 ? static_cast<int64_t>(f->pos) : static_cast<int64_t>(f->size);
  int64_t target = base + offset;
  // The end itself is allowed, but nothing beyond it, in write files too: a gap has to be written,
  // for example with cf_write_padding.
  if (target < 0 || target > static_cast<int64_t>(f->size)) return false;
  f->pos = static_cast<size_t>(target);
  return true;
}

// Without a file, reports the end, so a read loop stops.
bool cf_eof(const cfile* file) { return !file || state_of(file)->pos >= state_of(file)->size; }
int cf_get_error(const cfile* file) { return file ? state_of(file)->error : CF_ERROR_MODE; }
size_t cf_get_size(const cfile* file) { return file ? state_of(file)->size : 0; }
// Can turn from false to true during a file's life, when a typed read, a line read or
// cf_current_pointer loads it.
bool cf_is_in_memory(const cfile* file) { return file && state_of(file)->data; }

size_t cf_read_at(cfile* file, void* buffer, size_t size, int64_t offset) {
  const open_file* f = state_of(file);
  // The offset is known to be non-negative before the unsigned comparison, and below the size
  // before the subtraction that follows.
  if (!f || f->writable || offset < 0 || static_cast<uint64_t>(offset) >= f->size || size == 0) return 0;
  size_t n = std::min(size, f->size - static_cast<size_t>(offset));
  if (f->data) {
    memcpy(buffer, f->data + offset, n);
    return n;
  }
  int64_t got = os_file_read_at(f->source_fd, buffer, n, f->source_offset + offset);
  return got > 0 ? static_cast<size_t>(got) : 0;
}

// The pointer stays valid only until cf_close, which frees loaded bytes. At the end of the file it
// points one past the last byte, so check cf_get_size against cf_tell before reading through it.
const uint8_t* cf_current_pointer(cfile* file) {
  open_file* f = state_of(file);
  return readable(f) && in_memory(f) ? f->data + f->pos : nullptr;
}

bool cf_align_read(cfile* file, size_t alignment) {
  open_file* f = state_of(file);
  if (!readable(f)) return false;
  // Position 13 with alignment 8 gives 5, so 3 bytes are skipped to reach 16. Alignments 0 and 1
  // do nothing. If the target lies past the end, the seek fails, the position stays and no error
  // is recorded.
  size_t rem = alignment > 1 ? f->pos % alignment : 0;
  return rem == 0 || cf_seek(f, static_cast<int64_t>(alignment - rem), 1);
}

int32_t cf_read_int(cfile* f) {
  return read_typed<int32_t>(f, [](byte_reader& r) { return r.i32(); });
}
int16_t cf_read_s16(cfile* f) {
  return read_typed<int16_t>(f, [](byte_reader& r) { return r.i16(); });
}
uint16_t cf_read_u16(cfile* f) {
  return read_typed<uint16_t>(f, [](byte_reader& r) { return r.u16(); });
}
uint8_t cf_read_byte(cfile* f) {
  return read_typed<uint8_t>(f, [](byte_reader& r) { return r.u8(); });
}
float cf_read_float(cfile* f) {
  return read_typed<float>(f, [](byte_reader& r) { return r.f32(); });
}

namespace {

// On overrun `out` has already been overwritten: with 8 bytes left, a vector gets two values and a
// zero, the call returns false and the file moves to its end.
bool read_floats(float* out, int count, cfile* f) {
  return read_typed<bool>(f, [&](byte_reader& r) {
    for (int i = 0; i < count; ++i) out[i] = r.f32();
    return r.ok;
  });
}

}  // namespace

bool cf_read_vector(float out[3], cfile* f) { return read_floats(out, 3, f); }
bool cf_read_matrix(float out[12], cfile* f) { return read_floats(out, 12, f); }

bool cf_read_string16(char* buffer, size_t capacity, cfile* f) {
  return read_typed<bool>(f, [&](byte_reader& r) {
    uint16_t length = r.u16();
    const uint8_t* text = r.span(length);
    // Length 10 with capacity 8 keeps 7 characters and a terminator, yet the position moves the
    // full 12 bytes, so the next record lines up. If the text overruns the file, the buffer
    // becomes an empty string.
    size_t kept = text && capacity ? std::min<size_t>(length, capacity - 1) : 0;
    if (kept) memcpy(buffer, text, kept);
    if (capacity) buffer[kept] = 0;
    return r.ok;
  });
}

bool cf_read_line(char* buffer, size_t size, cfile* file) {
  open_file* f = state_of(file);
  if (!readable(f) || size == 0 || f->pos >= f->size || !in_memory(f)) return false;
  size_t n = 0;
  // Leaves room for the terminator. A longer line comes back in pieces: with size 5, "abcdefg" and
  // its newline give "abcd", then "efg" with the newline, so a missing newline does not prove the
  // line ended.
  while (n + 1 < size && f->pos < f->size) {
    char c = static_cast<char>(f->data[f->pos++]);
    buffer[n++] = c;
    if (c == '\n') break;
  }
  buffer[n] = '\0';
  return true;
}

bool cf_write_int(int32_t value, cfile* f) {
  return write_typed(f, [&](byte_writer& w) { w.i32(value); });
}
bool cf_write_u16(uint16_t value, cfile* f) {
  return write_typed(f, [&](byte_writer& w) { w.u16(value); });
}
bool cf_write_byte(uint8_t value, cfile* f) {
  return write_typed(f, [&](byte_writer& w) { w.u8(value); });
}
bool cf_write_float(float value, cfile* f) {
  return write_typed(f, [&](byte_writer& w) { w.f32(value); });
}

namespace {

bool write_floats(const float* value, int count, cfile* f) {
  return write_typed(f, [&](byte_writer& w) {
    for (int i = 0; i < count; ++i) w.f32(value[i]);
  });
}

}  // namespace

bool cf_write_vector(const float value[3], cfile* f) { return write_floats(value, 3, f); }
bool cf_write_matrix(const float value[12], cfile* f) { return write_floats(value, 12, f); }

bool cf_write_string16(const char* text, cfile* f) {
  size_t length = text ? strlen(text) : 0;
  // Refused before the length goes out, so the stream stays consistent. The file's error is not
  // set, so only this return value tells the caller.
  if (length > UINT16_MAX) {
    msg_set("a text of %zu characters does not fit a 16-bit length", length);
    return false;
  }
  return write_typed(f, [&](byte_writer& w) {
    // "abc" takes 5 bytes: 3, 0, then the letters. Null text is written as length 0.
    w.u16(static_cast<uint16_t>(length));
    if (length) w.bytes(text, length);
  });
}

bool cf_write_padding(size_t alignment, cfile* f) {
  return write_typed(f, [&](byte_writer& w) { w.align(alignment); });
}

int cf_collect_names_by_pattern(char (*names)[CF_NAME_SIZE], int capacity, const char* pattern) {
  return collect(names, capacity, pattern, nullptr);
}

namespace {

// Accepts the extension with or without its dot: "tbl" and ".tbl" both become "*.tbl".
void extension_pattern(char* out, size_t size, const char* extension) {
  snprintf(out, size, "*%s%s", extension[0] == '.' ? "" : ".", extension);
}

}  // namespace

int cf_collect_names_by_extension(char (*names)[CF_NAME_SIZE], int capacity, const char* extension) {
  char pattern[CF_NAME_SIZE];
  extension_pattern(pattern, sizeof pattern, extension);
  return collect(names, capacity, pattern, nullptr);
}

int cf_collect_names_by_extension_in_dir(char (*names)[CF_NAME_SIZE], int capacity, const char* extension,
                                         const char* directory) {
  char pattern[CF_NAME_SIZE];
  extension_pattern(pattern, sizeof pattern, extension);
  return collect(names, capacity, pattern, directory);
}
