/*
 * Wraps POSIX descriptors, folders and read-only maps, and builds on them a search for data names
 * that ignores case. os_resolve_path walks a name component by component: it tries the exact
 * spelling with os_path_stat and turns to folder_match only on a miss. folder_match searches kept
 * listings, shared by all threads under g_folders_lock, and fills them through os_list_dir with a
 * visitor. Where clean-up calls follow a failure, errno is saved across them so that the caller
 * sees the first cause.
 */
#include "platform/os_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

int os_file_open(const char* path, os_open_mode mode) {
  int flags = mode == OS_OPEN_WRITE ? (O_WRONLY | O_CREAT | O_TRUNC) : O_RDONLY;
  // O_CLOEXEC keeps the descriptor out of programs this process executes. The mode 0644 counts
  // only when the open creates the file.
  return open(path, flags | O_CLOEXEC, 0644);
}

void os_file_close(int fd) {
  // The -1 of a failed open may be passed here.
  if (fd >= 0) close(fd);
}

int64_t os_file_read_at(int fd, void* buffer, size_t count, int64_t offset) {
  uint8_t* out = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < count) {
    // A short read is continued: with count 10 at offset 100, a read of 4 bytes leads to a request
    // for 6 at 104. pread does not use the descriptor's own position, so threads can share one.
    ssize_t n = pread(fd, out + done, count - done, offset + static_cast<int64_t>(done));
    // A signal came before any byte was read; nothing is lost by asking again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

bool os_file_write_at(int fd, const void* buffer, size_t count, int64_t offset) {
  const uint8_t* in = static_cast<const uint8_t*>(buffer);
  size_t done = 0;
  while (done < count) {
    ssize_t n = pwrite(fd, in + done, count - done, offset + static_cast<int64_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // A write of nothing would repeat forever and sets no errno, so one is supplied.
    if (n == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

int64_t os_file_size(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return -1;
  return st.st_size;
}

bool os_file_sync(int fd) { return fsync(fd) == 0; }

bool os_file_rename(const char* from, const char* to) { return rename(from, to) == 0; }

bool os_folder_sync(const char* path) {
  int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fsync(fd) == 0;
  // close may overwrite errno, and the caller needs the one from fsync.
  int error = errno;
  close(fd);
  errno = error;
  return ok;
}

bool os_file_remove(const char* path) { return unlink(path) == 0; }

bool os_path_stat(const char* path, os_path_info* out) {
  struct stat st;
  // stat follows links, so a link to a folder counts as a folder. On failure `out` is left as it
  // was.
  if (stat(path, &st) != 0) return false;
  out->size = st.st_size;
  out->is_dir = S_ISDIR(st.st_mode);
  return true;
}

bool os_make_dir(const char* path) {
  if (mkdir(path, 0755) == 0) return true;
  os_path_info info;
  int error = errno;
  // Creating first and looking afterwards lets two callers race for the same folder and both
  // succeed. A plain file of that name still fails with EEXIST.
  if (error == EEXIST && os_path_stat(path, &info) && info.is_dir) return true;
  errno = error;
  return false;
}

bool os_list_dir(const char* path, os_dir_visitor visit, void* context) {
  DIR* dir = opendir(path);
  if (!dir) return false;
  char full[OS_PATH_SIZE];
  while (dirent* e = readdir(dir)) {
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
    bool is_dir = e->d_type == DT_DIR;
    // Some file systems give no entry type, and a link's type says nothing of its target; only
    // these entries cost a stat. A broken link is reported as no folder.
    if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      os_path_info info;
      snprintf(full, sizeof full, "%s/%s", path, e->d_name);
      is_dir = os_path_stat(full, &info) && info.is_dir;
    }
    // A visitor that stops early is no failure: the result is still true.
    if (!visit(e->d_name, is_dir, context)) break;
  }
  closedir(dir);
  return true;
}

bool os_map_file(const char* path, os_file_map* out) {
  *out = os_file_map{};
  int fd = os_file_open(path, OS_OPEN_READ);
  if (fd < 0) return false;
  int64_t size = os_file_size(fd);
  bool ok = size >= 0;
  // mmap refuses a length of 0, so an empty file succeeds with null data and size 0.
  if (ok && size > 0) {
    void* p = mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
    ok = p != MAP_FAILED;
    if (ok) {
      out->data = static_cast<const uint8_t*>(p);
      out->size = static_cast<size_t>(size);
    }
  }
  int error = errno;
  // The mapping stays valid after its descriptor is closed.
  os_file_close(fd);
  errno = error;
  return ok;
}

void os_unmap_file(os_file_map* map) {
  // Null data means an empty or already unmapped file. The reset below makes a second call
  // harmless.
  if (map->data) munmap(const_cast<uint8_t*>(map->data), map->size);
  *map = os_file_map{};
}

namespace {

// Search state handed through the visitor's context pointer; `wanted` is borrowed and must outlive
// the search.
struct name_match {
  const char* wanted;
  char found[256];
  bool any = false;
};

// Keeps the smallest case-insensitive match so the choice does not depend on folder order.
bool match_component(const char* name, bool, void* context) {
  name_match* m = static_cast<name_match*>(context);
  // True goes on with the listing even after a match, since a smaller one may follow: for
  // "readme", "README" beats "Readme" because 'E' sorts before 'e'.
  if (strcasecmp(name, m->wanted) != 0) return true;
  if (!m->any || strcmp(name, m->found) < 0) {
    snprintf(m->found, sizeof m->found, "%s", name);
    m->any = true;
  }
  return true;
}

// The names of the folders that case-insensitive look-ups listed last, kept while a folder's
// identity and change times stay the same (adding, removing or renaming an entry changes them):
// every look-up of a name missing from the data folder listed its hundreds of entries again.
struct folder_names {
  std::string path;
  ino_t inode = 0;
  timespec modified{}, changed{};
  std::vector<std::string> names;
};
constexpr int FOLDERS_KEPT = 4;
constexpr size_t FOLDER_NAMES_MAX = 8192;  // a larger folder is listed each time
// Guards g_folders and g_next_folder, and is held during a listing too.
std::mutex g_folders_lock;
folder_names g_folders[FOLDERS_KEPT];
// The slot to overwrite next, taken in turn whatever its last use.
int g_next_folder = 0;

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool keep_name(const char* name, bool, void* context) {
  auto* names = static_cast<std::vector<std::string>*>(context);
  // The list may grow to one name past the limit, 8193, which is how folder_match recognises a
  // folder too large to keep.
  if (names->size() > FOLDER_NAMES_MAX) return false;
  names->emplace_back(name);
  return true;
}

// Looks the component up among the folder's names, listing the folder only when its kept names
// are out of date; false when the folder cannot be listed.
bool folder_match(const char* folder, name_match* m) {
  struct stat st;
  // The times are taken before the listing. If an entry changes in between, the kept times are
  // already old and the next look-up lists again.
  if (stat(folder, &st) != 0) return false;
  std::lock_guard<std::mutex> guard(g_folders_lock);
  folder_names* kept = nullptr;
  for (folder_names& f : g_folders)
    if (f.path == folder && f.inode == st.st_ino && same_time(f.modified, st.st_mtim) &&
        same_time(f.changed, st.st_ctim))
      kept = &f;
  if (!kept) {
    kept = &g_folders[g_next_folder];
    g_next_folder = (g_next_folder + 1) % FOLDERS_KEPT;
    // Cleared before listing, so a failure cannot leave the slot answering for its former folder.
    kept->path.clear();
    kept->names.clear();
    if (!os_list_dir(folder, keep_name, &kept->names)) return false;
    if (kept->names.size() > FOLDER_NAMES_MAX) {
      kept->names.clear();
      // Matches straight from the folder; the slot stays without a path and so is never found.
      return os_list_dir(folder, match_component, m);
    }
    kept->path = folder;
    kept->inode = st.st_ino;
    kept->modified = st.st_mtim;
    kept->changed = st.st_ctim;
  }
  // The same choice is made from kept names as from a fresh listing. No match still returns true,
  // with m->any false.
  for (const std::string& name : kept->names) match_component(name.c_str(), false, m);
  return true;
}

// Joins a component with a slash unless one is there. "data" and "maps" need 9 characters, so a
// capacity of at least 10 for the terminator. A refusal leaves the buffer unchanged.
bool append(char* out, size_t capacity, size_t* length, const char* part, size_t part_length) {
  bool slash = *length == 0 || out[*length - 1] != '/';
  size_t need = *length + (slash ? 1 : 0) + part_length;
  if (need >= capacity) {
    errno = ENAMETOOLONG;
    return false;
  }
  if (slash) out[(*length)++] = '/';
  memcpy(out + *length, part, part_length);
  *length += part_length;
  out[*length] = '\0';
  return true;
}

}  // namespace

bool os_resolve_path(char* out, size_t capacity, const char* root, const char* name, bool allow_missing_last) {
  bool absolute = name[0] == '/' || name[0] == '\\';
  // An absolute name ignores the root. Without a root a relative name starts at "/", because
  // append puts a slash into an empty buffer.
  const char* base = absolute || !root ? "" : root;
  size_t length = strlen(base);
  if (length + 1 >= capacity) {
    errno = ENAMETOOLONG;
    return false;
  }
  memcpy(out, base, length + 1);
  if (absolute && length == 0) {
    out[0] = '/';
    out[1] = '\0';
    length = 1;
  }
  const char* p = name;
  while (*p) {
    while (*p == '/' || *p == '\\') ++p;
    const char* start = p;
    while (*p && *p != '/' && *p != '\\') ++p;
    size_t n = static_cast<size_t>(p - start);
    // Doubled or trailing separators and "." add nothing.
    if (n == 0 || (n == 1 && start[0] == '.')) continue;
    if (n == 2 && start[0] == '.' && start[1] == '.') {
      errno = EINVAL;
      return false;
    }
    char part[256];
    if (n >= sizeof part) {
      errno = ENAMETOOLONG;
      return false;
    }
    memcpy(part, start, n);
    part[n] = '\0';
    size_t before = length;
    if (!append(out, capacity, &length, part, n)) return false;
    os_path_info info;
    // The exact spelling costs one stat and wins over other spellings in the same folder.
    if (os_path_stat(out, &info)) continue;
    // Cuts the buffer back to the parent, which is the folder to search.
    out[before] = '\0';
    name_match m{part, {}, false};
    if (folder_match(before ? out : "/", &m) && m.any) {
      length = before;
      if (!append(out, capacity, &length, m.found, strlen(m.found))) return false;
      continue;
    }
    bool last = true;
    // Separators alone may follow the last component, so in "a/b/" it is still "b".
    for (const char* q = p; *q; ++q) last = last && (*q == '/' || *q == '\\');
    length = before;
    // A file yet to be written keeps the caller's spelling.
    if (allow_missing_last && last) return append(out, capacity, &length, part, n);
    errno = ENOENT;
    return false;
  }
  return true;
}

bool os_documents_folder(char* out, size_t capacity) {
  const char* home = getenv("ZVK_HOME");
  int n = -1;
  // A variable set to nothing counts as not set, here and below.
  if (home && *home) {
    n = snprintf(out, capacity, "%s", home);
  } else if (const char* xdg = getenv("XDG_DATA_HOME"); xdg && *xdg) {
    n = snprintf(out, capacity, "%s/zvk", xdg);
  } else if (const char* user = getenv("HOME"); user && *user) {
    n = snprintf(out, capacity, "%s/.local/share/zvk", user);
  } else {
    errno = ENOENT;
    return false;
  }
  // snprintf returns the length it wanted, so a result at or above the capacity means the path was
  // cut.
  if (n < 0 || static_cast<size_t>(n) >= capacity) {
    errno = ENAMETOOLONG;
    return false;
  }
  return true;
}
