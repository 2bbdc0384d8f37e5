#pragma once
// Content packages: downloadable packages numbered from 1, each with a misc archive that brings
// "dlc%02d_%s" variants of the game's tables. Mounting makes the archive searchable and notes
// which tables it holds; loading a package reads its tables and calls every module's
// per-package load hook; unloading calls the unload hooks and puts every table and count back.

#include <cstddef>
#include <cstdint>

struct packfile;
class zvk_split_mempool;

// Package numbers are 1..31: bit n of the mask stands for package n.
constexpr int CONTENT_PACKAGE_NUMBER_MAX = 31;
constexpr int CONTENT_PACKAGES_MAX = 8;
constexpr int CONTENT_FOLDER_SIZE = 16;

// Tables a package may hold (bit i of `content_package::tables`).
enum content_table {
  CONTENT_TABLE_SP_LEVELS,
  CONTENT_TABLE_MP_LEVELS,
  CONTENT_TABLE_WRECKING_CREW,
  CONTENT_TABLE_TWEAKS,
  CONTENT_TABLE_DIFFICULTY,
  CONTENT_TABLE_UPGRADES,
  CONTENT_TABLE_VEHICLES,
  CONTENT_TABLE_COUNT
};

enum content_package_state { CONTENT_PACKAGE_MOUNTED = 1, CONTENT_PACKAGE_LOADED = 3 };

struct content_package {
  int number = 0;
  bool enabled = true;
  int state = 0;
  char folder[CONTENT_FOLDER_SIZE] = {};  // "dlc%02d"
  packfile* archive = nullptr;
  uint32_t tables = 0;
};

// Mounts the package's misc archive (a path on disk) and records it; the index, or -1 when the
// number is out of range or already mounted, the table is full or the archive is refused.
int content_package_mount(int number, const char* archive_path);
// Mounts the misc archive "dlcNN_misc.qpf_pc" of every package 1..31 found among the data
// folders; the number mounted, or -1 when one of them is refused (those before it stay).
int content_packages_mount_archives();
// Unloads every loaded package, unmounts every archive, rewinds the content memory and empties
// the list. False when an archive is still in use (it stays mounted).
bool content_packages_unmount();
int content_package_count();
const content_package* content_package_at(int index);
int dlc_index_from_id(int number);
const char* dlc_folder_name(int index);
bool content_package_has_table(int index, content_table table);
// Bit n for each mounted and enabled package n.
uint32_t content_packages_mask();
// Number of the package whose content is in play, -1 for the base game.
int current_package_id();

// Reads the package's tweak table and its variants of the gameplay tables, runs the hub's
// table-load hooks and every per-package load hook with its number. When one fails the package is unloaded
// again: every unload hook runs, so each must accept a package its load did not reach.
bool content_package_load(int index);
// Runs the per-package unload hooks (the last loaded undone first) and puts the tweak values,
// the custom content switches and the hub's tables back.
bool content_package_unload(int index);

// Content memory: marks of the package pool (and of its partner) taken before a package loads
// and rewound when it goes.
// missing: the memory set-up that gives the pool; it is handed in here.
void content_memory_set_pool(zvk_split_mempool* pool);
// Remembers the pool's current position; false without a pool.
bool content_memory_mark();
// Gives back everything allocated since the mark.
void content_memory_rewind();
// Resets the pool and forgets the mark.
void content_memory_release();

// The cache archives' search source, moved to the front while at least one user pushed it.
void cache_packfile_push();
void cache_packfile_pop();
int cache_packfile_depth();

// Name of the table cache archive among the data files.
constexpr const char* TABLE_CACHE_ARCHIVE = "table_cache.qpf_pc";
// Bytes the cache archive may take when read for the test.
constexpr size_t TABLE_CACHE_TEST_POOL_SIZE = 18874368;
// With the cache source on (pushed), reads the table cache archive whole and checks its digest. A
// failure sets the content-modified flag (the game then hides and refuses online play).
bool table_cache_integrity_test();
bool content_modified_flag();

// Nothing mounted, no pool, flags cleared (the archives must be unmounted first).
void content_reset();
