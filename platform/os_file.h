#pragma once
// POSIX files behind the file layer: descriptors, positioned reads and writes, folders, read-only
// maps, the case-insensitive name resolution of data names and the user's documents folder.
// Failures return false / -1 with errno set; the file layer turns them into messages.

#include <cstddef>
#include <cstdint>

constexpr size_t OS_PATH_SIZE = 1024;

enum os_open_mode { OS_OPEN_READ = 0, OS_OPEN_WRITE = 1 };

// OS_OPEN_WRITE creates or truncates. Returns a descriptor or -1.
int os_file_open(const char* path, os_open_mode mode);
void os_file_close(int fd);
// Reads up to `count` bytes at `offset`; fewer only at the end of the file. -1 on error.
int64_t os_file_read_at(int fd, void* buffer, size_t count, int64_t offset);
// Writes all `count` bytes at `offset`; false on error.
bool os_file_write_at(int fd, const void* buffer, size_t count, int64_t offset);
// Size in bytes, -1 on error.
int64_t os_file_size(int fd);
// Flushes a file's bytes to the disk; false on error.
bool os_file_sync(int fd);
// Moves `from` over `to` in one step (the old `to` stays whole until then); false on error.
bool os_file_rename(const char* from, const char* to);
// Flushes a folder's entries (a rename into it) to the disk; false on error.
bool os_folder_sync(const char* path);
// Removes a file; false on error.
bool os_file_remove(const char* path);

struct os_path_info {
  int64_t size = 0;
  bool is_dir = false;
};
bool os_path_stat(const char* path, os_path_info* out);
// Creates one folder; true when it exists afterwards.
bool os_make_dir(const char* path);

// Calls `visit` for every entry of a folder but "." and ".."; stops when it returns false.
using os_dir_visitor = bool (*)(const char* name, bool is_dir, void* context);
bool os_list_dir(const char* path, os_dir_visitor visit, void* context);

// A whole file mapped read-only.
struct os_file_map {
  const uint8_t* data = nullptr;
  size_t size = 0;
};
bool os_map_file(const char* path, os_file_map* out);
void os_unmap_file(os_file_map* map);

// Turns a data name ('\' or '/' separators, any case) into an existing path under `root`
// (or an absolute name when `root` is null), matching each component without regard to case.
// With `allow_missing_last` the last component may be absent (files about to be written).
// ".." components are refused.
bool os_resolve_path(char* out, size_t capacity, const char* root, const char* name, bool allow_missing_last);

// The user's documents folder: $ZVK_HOME, else $XDG_DATA_HOME/zvk, else ~/.local/share/zvk.
bool os_documents_folder(char* out, size_t capacity);
