#pragma once
// Package archives (".qpf_pc"): a header, 28-byte directory entries, a names table and a
// sector-aligned data block (see docs/formats.md). Mounted archives are searched by the file
// layer through the packfile sources; each archive belongs to one group (the source id).

#include <cstddef>
#include <cstdint>

constexpr uint32_t PACKFILE_MAGIC = 0x4650515A;  // "ZQPF"
constexpr uint32_t PACKFILE_VERSION = 1;
constexpr uint32_t PACKFILE_HEADER_SIZE = 64;
constexpr uint32_t PACKFILE_ENTRY_SIZE = 28;
constexpr uint32_t PACKFILE_SECTOR_SIZE = 2048;
constexpr uint32_t PACKFILE_NAME_SIZE = 256;
// Header flag: the data block is one zlib stream (the archive is then always held in memory).
constexpr uint32_t PACKFILE_BLOCK_COMPRESSED = 1;
// Entry flag: the entry's bytes are one zlib stream.
constexpr uint32_t PACKFILE_ENTRY_COMPRESSED = 1;

constexpr int PACKFILE_MAX_MOUNTED = 32;
constexpr int PACKFILE_MAX_TEMP = 16;

// Groups: the id of the packfile search source that sees an archive.
enum packfile_group { PACKFILE_GROUP_MAIN = 0, PACKFILE_GROUP_TEMP = 1, PACKFILE_GROUP_CACHE = 2 };

// Mount flags.
enum packfile_mount_flags : uint32_t {
  PACKFILE_PRELOAD = 1,  // read the whole file into memory (else entries are read when opened)
  PACKFILE_VERIFY = 2,   // check the digest even when not read whole
};

// One directory entry, validated at mount.
struct packfile_entry {
  const char* name;      // in the archive's names table
  uint32_t data_offset;  // from the start of the data block, a multiple of the sector size
  uint32_t size;         // bytes once expanded
  uint32_t owner;        // free for the loader (0 in the file)
  uint32_t stored_size;  // bytes in the data block
  uint32_t flags;
};

struct packfile;

// Mounts an archive on disk (a path of the Linux file system). Null with a reason naming the file.
packfile* packfile_mount(const char* path, int group, uint32_t flags);
// Mounts an archive image the caller keeps alive until it unmounts; the digest is checked.
packfile* packfile_load_preloaded_from_memory(const void* image, size_t size, const char* label, int group);
// Finds `name` through the file layer's folder sources, reads it whole (digest checked, data
// block expanded when flagged) and mounts it in the main group. `flags` adds mount flags.
// missing: the preloaded archive's memory from the caller's pools (it comes from the heap).
bool packfile_load_preloaded(const char* name, packfile** out, uint32_t flags);
// False while files opened from it are still open.
bool packfile_unmount(packfile* archive);

// Temporary mounts (a stack in the temp group). With `pool_size` the archive is read whole and
// refused when it does not fit; with 0 its entries are read from disk when opened.
bool packfile_mount_temp(const char* path, size_t pool_size);
void packfile_unmount_last_temp();
void packfile_unmount_all_temp();
// Unmounts every archive (world release and the end of the program).
void packfile_shutdown();

const char* packfile_label(const packfile* archive);
int packfile_group_of(const packfile* archive);
uint32_t packfile_entry_count(const packfile* archive);
packfile_entry* packfile_entry_at(packfile* archive, uint32_t index);
// Index of an entry by name (any case, either separator), -1 when absent.
int packfile_find(const packfile* archive, const char* name);
// Stored entries in memory: a pointer to their bytes; null for compressed entries.
const uint8_t* packfile_entry_data(const packfile* archive, const packfile_entry* entry);
// Stored entries of an archive read from disk: the descriptor and file offset of their bytes.
bool packfile_entry_on_disk(const packfile* archive, const packfile_entry* entry, int* fd, int64_t* offset);
// Copies the entry, expanding it when compressed, into `out` (entry->size bytes).
bool packfile_read_entry(const packfile* archive, const packfile_entry* entry, void* out);

// Looks `name` up in the archives of one group, the latest mounted first.
bool packfile_find_in_group(int group, const char* name, packfile** archive, uint32_t* index);
// Calls `visit` for each archive of a group, the latest mounted first; stops when it returns false.
using packfile_visitor = bool (*)(packfile* archive, void* context);
void packfile_for_each_in_group(int group, packfile_visitor visit, void* context);

// Open-file references (the file layer takes one per open entry).
void packfile_retain(packfile* archive);
void packfile_release(packfile* archive);
