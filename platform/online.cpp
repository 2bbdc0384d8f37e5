/*
 * Stores a single local user's settings, achievements and named data as files in one folder.
 * Writes pass through write_file, which checks the name, fills and syncs a temporary file, renames
 * it into place and syncs the folder; reads pass through read_file, which can cap how much it
 * loads. The folder, the write hook and the cached achievement flags are shared state behind one
 * lock. The flags are loaded on first use and dropped when the folder is set again.
 */
#include "platform/online.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/os_file.h"

namespace {

constexpr uint32_t SETTINGS_MAGIC = 0x504B565A;      // "ZVKP"
constexpr uint32_t ACHIEVEMENTS_MAGIC = 0x414B565A;  // "ZVKA"
constexpr uint16_t FILE_VERSION = 1;
constexpr const char* SETTINGS_NAME = "profile_settings.dat";
constexpr const char* ACHIEVEMENTS_NAME = "achievements.dat";
constexpr const char* TEMP_SUFFIX = ".tmp";

struct online_state {
  // Recursive because load_achievements runs with the lock held and reaches online_folder, which
  // takes it again on the same thread.
  std::recursive_mutex lock;  // the achievement load reads files under it
  std::string folder;         // empty: the documents folder
  online_write_hook hook = nullptr;
  bool achievements_loaded = false;
  uint8_t achievements[ONLINE_ACHIEVEMENT_COUNT / 8] = {};
};

// Built on the first call, so it is ready even for code that runs during static initialisation.
online_state& state() {
  static online_state s;
  return s;
}

// Numbers are stored low byte first whatever the machine's own order: 0x0100 becomes the bytes 00
// 01.
void put_u16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  put_u16(out, static_cast<uint16_t>(v));
  put_u16(out, static_cast<uint16_t>(v >> 16));
}

uint16_t get_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

uint32_t get_u32(const uint8_t* p) { return get_u16(p) | static_cast<uint32_t>(get_u16(p + 2)) << 16; }

// The file header every service file starts with: magic, version, an item count.
constexpr size_t HEADER_SIZE = 8;
// The largest files of the profile settings and the achievements: larger ones are damaged and
// never read whole.
constexpr size_t SETTINGS_MAX_SIZE = HEADER_SIZE + ONLINE_PROFILE_SETTING_COUNT * (2 + ONLINE_PROFILE_SETTING_SIZE);
// 256 flags at one bit each take 32 bytes, so with the header the file is exactly 40 bytes.
constexpr size_t ACHIEVEMENTS_SIZE = HEADER_SIZE + ONLINE_ACHIEVEMENT_COUNT / 8;

void put_header(std::vector<uint8_t>& out, uint32_t magic, uint16_t count) {
  put_u32(out, magic);
  put_u16(out, FILE_VERSION);
  put_u16(out, count);
}

// The size is tested first, so the fields at offsets 0, 4 and 6 are read only when all 8 header
// bytes exist.
bool header_ok(const std::vector<uint8_t>& file, uint32_t magic, uint16_t count) {
  return file.size() >= HEADER_SIZE && get_u32(file.data()) == magic && get_u16(file.data() + 4) == FILE_VERSION &&
         get_u16(file.data() + 6) == count;
}

// Keeps saved data inside the service folder: '/' is not an accepted character, and the ban on a
// leading dot rules out "." and "..". The longest name is 63 characters, which leaves room for the
// terminator in a list entry.
bool plain_name(const char* name) {
  size_t n = strlen(name);
  if (n == 0 || n >= ONLINE_DATA_NAME_SIZE || name[0] == '.') return false;
  for (size_t i = 0; i < n; ++i) {
    char c = name[i];
    bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

bool ends_with(const char* text, const char* suffix) {
  size_t n = strlen(text), m = strlen(suffix);
  return n >= m && strcmp(text + n - m, suffix) == 0;
}

// Lays the parts end to end: sizes 8 and 100 go to offsets 0 and 8. An empty part is skipped, so
// its data pointer is not used. The sync comes last because the rename must not put a file in
// place before its contents have reached the disk.
bool write_parts(int fd, const online_data_part* parts, int count) {
  int64_t at = 0;
  for (int i = 0; i < count; ++i) {
    if (parts[i].size > 0 && !os_file_write_at(fd, parts[i].data, parts[i].size, at)) return false;
    at += static_cast<int64_t>(parts[i].size);
  }
  return os_file_sync(fd);
}

// Runs the write hook before a step; false (errno EIO) when it fails the step.
bool step_allowed(const char* name, online_write_step step) {
  online_write_hook hook = nullptr;
  {
    // The hook is copied under the lock but called after its release, so a slow hook does not hold
    // up other threads.
    std::lock_guard<std::recursive_mutex> guard(state().lock);
    hook = state().hook;
  }
  if (!hook || hook(name, step)) return true;
  errno = EIO;
  return false;
}

online_result write_file(const char* name, const online_data_part* parts, int count) {
  char path[OS_PATH_SIZE];
  char temp[OS_PATH_SIZE + 8];
  char folder[OS_PATH_SIZE];
  if (!name || !plain_name(name)) return ONLINE_REFUSED;
  // The path call creates the folder when needed; the second call only fetches the folder's name
  // for the sync after the rename.
  if (!online_data_path(path, sizeof path, name, true) || !online_folder(folder, sizeof folder, false)) {
    return ONLINE_FAILED;
  }
  // The temporary file sits beside the target, so the rename stays within one folder. The 8 extra
  // bytes of the buffer hold the suffix even after the longest path.
  snprintf(temp, sizeof temp, "%s%s", path, TEMP_SUFFIX);
  int fd = os_file_open(temp, OS_OPEN_WRITE);
  if (fd < 0) return ONLINE_FAILED;
  bool written = write_parts(fd, parts, count);
  // Kept because closing the file may change errno.
  int error = errno;
  os_file_close(fd);
  if (written && step_allowed(name, ONLINE_WRITE_RENAME) && os_file_rename(temp, path)) {
    // The new file is in place; it lasts through a crash once the folder is synced.
    return step_allowed(name, ONLINE_WRITE_FOLDER_SYNC) && os_folder_sync(folder) ? ONLINE_OK : ONLINE_FAILED;
  }
  // After a complete write the failure came from the hook or the rename, so its errno replaces the
  // one saved earlier. Removing the temporary file may change errno again, hence the restore
  // below.
  if (written) error = errno;
  os_file_remove(temp);
  errno = error;
  return ONLINE_FAILED;
}

// A file longer than `limit` still gives ONLINE_OK with only its beginning in `out`. Callers that
// must tell a whole file from a cut one compare `file_size`.
online_result read_file(const char* name, std::vector<uint8_t>& out, size_t limit = SIZE_MAX,
                        int64_t* file_size = nullptr) {
  char path[OS_PATH_SIZE];
  if (!name || !plain_name(name)) return ONLINE_REFUSED;
  if (!online_data_path(path, sizeof path, name, false)) return ONLINE_FAILED;
  int fd = os_file_open(path, OS_OPEN_READ);
  if (fd < 0) return errno == ENOENT ? ONLINE_MISSING : ONLINE_FAILED;
  int64_t size = os_file_size(fd);
  online_result result = ONLINE_FAILED;
  if (size >= 0) {
    if (file_size) *file_size = size;
    out.resize(std::min(static_cast<size_t>(size), limit));
    if (os_file_read_at(fd, out.data(), out.size(), 0) == static_cast<int64_t>(out.size())) result = ONLINE_OK;
  }
  os_file_close(fd);
  return result;
}

// Loads the achievement flags once per folder; a missing or damaged file counts as none earned.
void load_achievements(online_state& s) {
  if (s.achievements_loaded) return;
  // Set before the read, so a failed load is not tried again until online_set_folder clears the
  // flag. The caller must hold the lock.
  s.achievements_loaded = true;
  memset(s.achievements, 0, sizeof s.achievements);
  std::vector<uint8_t> file;
  int64_t size = 0;
  if (read_file(ACHIEVEMENTS_NAME, file, ACHIEVEMENTS_SIZE, &size) != ONLINE_OK) return;
  // The read stops at 40 bytes, so only the reported size reveals a longer file. The same test
  // turns away a shorter one before the copy below reads past its end.
  if (!header_ok(file, ACHIEVEMENTS_MAGIC, ONLINE_ACHIEVEMENT_COUNT) || size != int64_t{ACHIEVEMENTS_SIZE}) return;
  memcpy(s.achievements, file.data() + HEADER_SIZE, sizeof s.achievements);
}

struct list_context {
  const char* extension;
  char (*names)[ONLINE_DATA_NAME_SIZE];
  int capacity;
  int count;
};

bool collect_name(const char* name, bool is_dir, void* context) {
  list_context* c = static_cast<list_context*>(context);
  // Entries that do not match, or that come once the array is full, are passed over without ending
  // the listing.
  if (is_dir || !plain_name(name) || !ends_with(name, c->extension) || c->count >= c->capacity) return true;
  snprintf(c->names[c->count++], ONLINE_DATA_NAME_SIZE, "%s", name);
  return true;
}

}  // namespace

bool online_user_signed_in(int user) { return user == ONLINE_LOCAL_USER; }

void online_set_folder(const char* path) {
  online_state& s = state();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  // An empty path has the same effect as null: both select the documents folder.
  s.folder = path ? path : "";
  s.achievements_loaded = false;
}

bool online_folder(char* out, size_t capacity, bool create) {
  online_state& s = state();
  std::string folder;
  {
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    // Works on a copy, so another thread may set a new folder while this one goes on with the old
    // name.
    folder = s.folder;
  }
  if (folder.empty()) {
    if (!os_documents_folder(out, capacity)) return false;
  } else if (snprintf(out, capacity, "%s", folder.c_str()) >= static_cast<int>(capacity)) {
    errno = ENAMETOOLONG;
    return false;
  }
  return !create || os_make_dir(out);
}

bool online_data_path(char* out, size_t capacity, const char* name, bool create_folder) {
  if (!name || !plain_name(name)) {
    errno = EINVAL;
    return false;
  }
  char folder[OS_PATH_SIZE];
  if (!online_folder(folder, sizeof folder, create_folder)) return false;
  size_t n = strlen(folder);
  // Avoids a double slash when the folder was given with one at its end.
  const char* separator = n > 0 && folder[n - 1] == '/' ? "" : "/";
  if (snprintf(out, capacity, "%s%s%s", folder, separator, name) >= static_cast<int>(capacity)) {
    errno = ENAMETOOLONG;
    return false;
  }
  return true;
}

online_result online_saved_data_write(int user, const char* name, const online_data_part* parts, int count) {
  if (!online_user_signed_in(user)) return ONLINE_REFUSED;
  return write_file(name, parts, count);
}

online_result online_saved_data_read(int user, const char* name, std::vector<uint8_t>& out, size_t limit,
                                     int64_t* file_size) {
  if (!online_user_signed_in(user)) return ONLINE_REFUSED;
  return read_file(name, out, limit, file_size);
}

online_result online_saved_data_delete(int user, const char* name) {
  char path[OS_PATH_SIZE];
  // A name that is not plain is refused here, since online_data_path checks it before building the
  // path.
  if (!online_user_signed_in(user) || !online_data_path(path, sizeof path, name, false)) return ONLINE_REFUSED;
  if (os_file_remove(path)) return ONLINE_OK;
  return errno == ENOENT ? ONLINE_MISSING : ONLINE_FAILED;
}

int online_saved_data_list(int user, const char* extension, char (*names)[ONLINE_DATA_NAME_SIZE], int capacity) {
  char folder[OS_PATH_SIZE];
  if (!online_user_signed_in(user) || !online_folder(folder, sizeof folder, false)) return -1;
  list_context context{extension, names, capacity, 0};
  os_path_info info;
  if (!os_path_stat(folder, &info)) return 0;  // nothing saved yet
  if (!os_list_dir(folder, collect_name, &context)) return -1;
  // The order is by byte value, so capital letters come before small ones.
  qsort(names, static_cast<size_t>(context.count), ONLINE_DATA_NAME_SIZE,
        [](const void* a, const void* b) { return strcmp(static_cast<const char*>(a), static_cast<const char*>(b)); });
  return context.count;
}

void online_set_write_hook(online_write_hook hook) {
  online_state& s = state();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  s.hook = hook;
}

// After the header each blob follows its own 16-bit length: sizes 2, 0 and 5 give 8 + 4 + 2 + 7 =
// 21 bytes. An oversized blob is refused before write_file is called, so the stored file stays as
// it was.
online_result online_profile_settings_write(int user, const uint8_t* const blobs[ONLINE_PROFILE_SETTING_COUNT],
                                            const size_t sizes[ONLINE_PROFILE_SETTING_COUNT]) {
  if (!online_user_signed_in(user)) return ONLINE_REFUSED;
  std::vector<uint8_t> file;
  put_header(file, SETTINGS_MAGIC, ONLINE_PROFILE_SETTING_COUNT);
  for (int i = 0; i < ONLINE_PROFILE_SETTING_COUNT; ++i) {
    if (sizes[i] > ONLINE_PROFILE_SETTING_SIZE) return ONLINE_REFUSED;
    put_u16(file, static_cast<uint16_t>(sizes[i]));
    file.insert(file.end(), blobs[i], blobs[i] + sizes[i]);
  }
  online_data_part part{file.data(), file.size()};
  return write_file(SETTINGS_NAME, &part, 1);
}

online_result online_profile_settings_read(int user, uint8_t blobs[][ONLINE_PROFILE_SETTING_SIZE],
                                           size_t sizes[ONLINE_PROFILE_SETTING_COUNT]) {
  if (!online_user_signed_in(user)) return ONLINE_REFUSED;
  std::vector<uint8_t> file;
  int64_t size = 0;
  online_result r = read_file(SETTINGS_NAME, file, SETTINGS_MAX_SIZE, &size);
  if (r != ONLINE_OK) return r;
  // An oversized file was loaded only in part, so it is reported as damaged before any parsing.
  if (size > int64_t{SETTINGS_MAX_SIZE}) return ONLINE_DAMAGED;
  return online_profile_settings_parse(file.data(), file.size(), blobs, sizes);
}

// Works on bytes from any source, without touching files. Blobs ahead of the damaged place have
// already been copied out, so the caller should use the outputs only after ONLINE_OK.
online_result online_profile_settings_parse(const uint8_t* data, size_t size,
                                            uint8_t blobs[][ONLINE_PROFILE_SETTING_SIZE],
                                            size_t sizes[ONLINE_PROFILE_SETTING_COUNT]) {
  if (!data || size > SETTINGS_MAX_SIZE) return ONLINE_DAMAGED;
  std::vector<uint8_t> file(data, data + size);
  if (!header_ok(file, SETTINGS_MAGIC, ONLINE_PROFILE_SETTING_COUNT)) return ONLINE_DAMAGED;
  size_t at = HEADER_SIZE;
  for (int i = 0; i < ONLINE_PROFILE_SETTING_COUNT; ++i) {
    // `at` never passes the end, because each step forward is checked first; the unsigned
    // subtraction therefore cannot wrap.
    if (file.size() - at < 2) return ONLINE_DAMAGED;
    size_t n = get_u16(file.data() + at);
    at += 2;
    if (n > ONLINE_PROFILE_SETTING_SIZE || file.size() - at < n) return ONLINE_DAMAGED;
    memcpy(blobs[i], file.data() + at, n);
    sizes[i] = n;
    at += n;
  }
  // Bytes left over after the last blob also count as damage.
  return at == file.size() ? ONLINE_OK : ONLINE_DAMAGED;
}

bool online_achievement_earned(int user, int id) {
  if (!online_user_signed_in(user) || id < 0 || id >= ONLINE_ACHIEVEMENT_COUNT) return false;
  online_state& s = state();
  std::lock_guard<std::recursive_mutex> guard(s.lock);
  load_achievements(s);
  // Eight flags share a byte, lowest bit first: id 10 is bit 2 of byte 1.
  return (s.achievements[id >> 3] >> (id & 7)) & 1;
}

online_result online_achievement_award(int user, int id) {
  if (!online_user_signed_in(user) || id < 0 || id >= ONLINE_ACHIEVEMENT_COUNT) return ONLINE_REFUSED;
  online_state& s = state();
  std::vector<uint8_t> file;
  {
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    load_achievements(s);
    // The flag is set in memory before the file is written, so it reads as earned even if the
    // write fails. Each award stores all the flags, so a later one in the same folder writes this
    // one too.
    s.achievements[id >> 3] |= static_cast<uint8_t>(1u << (id & 7));
    put_header(file, ACHIEVEMENTS_MAGIC, ONLINE_ACHIEVEMENT_COUNT);
    file.insert(file.end(), s.achievements, s.achievements + sizeof s.achievements);
  }
  online_data_part part{file.data(), file.size()};
  return write_file(ACHIEVEMENTS_NAME, &part, 1);
}
