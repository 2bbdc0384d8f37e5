#pragma once
// The file layer: files opened by name from an ordered list of search sources (loose files in
// data folders, entries of mounted package archives), files over memory, and typed little-endian
// reads and writes. Names use '\' or '/' and any case. A `cfile` is also a `data_sink`, so table
// images and other writers can write straight onto an open file.

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "base/byte_stream.h"
#include "platform/os_file.h"

struct packfile;

constexpr int CF_MAX_SOURCES = 16;
constexpr int CF_MAX_FOLDERS = 8;
constexpr int CF_MAX_OPEN_FILES = 64;
constexpr size_t CF_NAME_SIZE = 256;

// Source kinds; a source is (kind, id): a folder slot, or a group of mounted archives.
enum cf_source_kind { CF_SOURCE_FOLDER = 0, CF_SOURCE_PACKFILE = 1 };
// The `kind` argument of cf_open / cf_find_file: which sources to search.
enum cf_search { CF_SEARCH_ALL = 0, CF_SEARCH_FOLDERS = 1, CF_SEARCH_PACKFILES = 2 };
// cf_get_error values.
enum cf_error { CF_ERROR_NONE = 0, CF_ERROR_SHORT_READ = 1, CF_ERROR_WRITE = 2, CF_ERROR_MODE = 3 };

// An open file. Its state belongs to the file layer: callers use the cf_ functions. A cfile is
// also a data_sink, so writers can write straight onto it.
class cfile : public data_sink {
 public:
  bool write(const void* bytes, size_t count) override;
  int64_t tell() const override;
  bool seek(int64_t offset) override;

 protected:
  cfile() = default;
  ~cfile() override = default;
};

// The lock over the search sources, the archive table and the handle pool.
std::recursive_mutex& file_system_lock();

// Sets folder slot 0 to `data_folder` and the search order to: main archives, temporary
// archives, cache archives, then loose files of folder 0.
void cf_init(const char* data_folder);
// Forgets every source and folder (archives stay mounted: see packfile_shutdown).
void cf_shutdown();
bool cf_set_folder(int id, const char* path);
// Adds a search source at the front or the back (the same source may be listed twice: a
// caller brackets a load by adding a source to the front and removing it again). At most 16.
bool cf_add_source(int kind, int id, bool to_front);
// Removes the first listed (kind, id); false when it is not listed.
bool cf_remove_source(int kind, int id);
bool cf_get_late_open_flag();
void cf_set_late_open_flag(bool value);

struct cf_find_record {
  int found_kind = -1;           // cf_source_kind
  int source = -1;               // folder slot or archive group
  char name[OS_PATH_SIZE] = {};  // resolved path of a loose file, or the entry name
  int64_t size = 0;
  packfile* archive = nullptr;
  uint32_t entry = 0;
};
// Looks `name` up in the search sources in order (`search`: cf_search). An absolute name is a
// loose file outside the sources.
bool cf_find_file(cf_find_record* out, const char* name, int search);
bool cf_file_exists(const char* name);
bool cf_get_file_size(int64_t* out_size, const char* name, int search = CF_SEARCH_ALL);

// Modes "rb", "rt" (read) and "wb" (write a loose file: an absolute path, or a name under the
// first folder source). Null with a reason when missing.
cfile* cf_open(const char* path, const char* mode, int search = CF_SEARCH_ALL, int flags = 0);
// "rb" reads `size` bytes of `buffer`; "wb" writes into it and fails writes past `size`.
cfile* cf_open_memory(void* buffer, size_t size, const char* mode, int flags = 0);
// Opens one entry of a mounted archive for reading.
cfile* cf_open_entry(packfile* archive, uint32_t index);
// Returns the handle to the pool; false when a loose write could not be completed.
bool cf_close(cfile* file);

// Bytes read; a short read sets CF_ERROR_SHORT_READ.
size_t cf_read(void* buffer, size_t size, cfile* file, int flags = 0);
// Reads `size` bytes at `offset` without moving the read position or touching the file's state, so
// several threads may read one open file at once. The bytes read: fewer when the range runs past
// the end of the file or the disk fails.
size_t cf_read_at(cfile* file, void* buffer, size_t size, int64_t offset);
// Whether reads of the file come from memory (no disk read needed).
bool cf_is_in_memory(const cfile* file);
// Bytes written (all or none); a failed write sets CF_ERROR_WRITE.
size_t cf_write(const void* buffer, size_t size, cfile* file);
int64_t cf_tell(const cfile* file);
// origin 0 start, 1 current, 2 end; false outside [0, size].
bool cf_seek(cfile* file, int64_t offset, int origin);
bool cf_eof(const cfile* file);
int cf_get_error(const cfile* file);
size_t cf_get_size(const cfile* file);
// The bytes at the read position (read files only), so records can be read in place.
const uint8_t* cf_current_pointer(cfile* file);
// Skips to the next multiple of `alignment`.
bool cf_align_read(cfile* file, size_t alignment);

// Typed little-endian reads: 0 after an error.
int32_t cf_read_int(cfile* file);
int16_t cf_read_s16(cfile* file);
uint16_t cf_read_u16(cfile* file);
uint8_t cf_read_byte(cfile* file);
float cf_read_float(cfile* file);
// Three floats.
bool cf_read_vector(float out[3], cfile* file);
// Twelve floats (three axes, then the position).
bool cf_read_matrix(float out[12], cfile* file);
// A u16 length and that many 8-bit characters (no terminator), kept up to capacity - 1 and
// terminated; the characters past the buffer are skipped.
bool cf_read_string16(char* buffer, size_t capacity, cfile* file);
// Up to and including a newline, terminated; false at the end of the file.
bool cf_read_line(char* buffer, size_t size, cfile* file);

// Typed little-endian writes: true while the file has no error.
bool cf_write_int(int32_t value, cfile* file);
bool cf_write_u16(uint16_t value, cfile* file);
bool cf_write_byte(uint8_t value, cfile* file);
bool cf_write_float(float value, cfile* file);
bool cf_write_vector(const float value[3], cfile* file);
bool cf_write_matrix(const float value[12], cfile* file);
// A u16 length and the 8-bit characters, no terminator. A text of more than 65535 characters is
// refused (nothing written).
bool cf_write_string16(const char* text, cfile* file);
// Zeros up to the next multiple of `alignment`.
bool cf_write_padding(size_t alignment, cfile* file);

// Names from every source, without repeats (any case), at most `capacity`; returns the count.
// Folders contribute the files at their top; archives their entry names.
int cf_collect_names_by_pattern(char (*names)[CF_NAME_SIZE], int capacity, const char* pattern);
int cf_collect_names_by_extension(char (*names)[CF_NAME_SIZE], int capacity, const char* extension);
// File names (without the folder) of that extension in `directory` of every source.
int cf_collect_names_by_extension_in_dir(char (*names)[CF_NAME_SIZE], int capacity, const char* extension,
                                         const char* directory);
