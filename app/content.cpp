/*
 * Keeps the list of mounted content packages and at most one loaded package, all in a single state
 * object. Mounting opens an archive and notes its tables; loading saves the tweak values, marks
 * the content pool and then reads tables and runs hooks; unloading undoes this. Packages are
 * addressed by list index, while their numbers name files and mask bits. The same state counts the
 * users of the cache archives' search source and remembers a failed cache test.
 */
#include "app/content.h"

#include <cstdio>
#include <vector>

#include "app/gameplay_tables.h"
#include "app/tweak.h"
#include "app/tweak_switches.h"
#include "base/cfile.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/packfile.h"
#include "base/xtbl.h"

namespace {

// The order must match the content_table enum, since a name's position here is its bit in a
// package's table mask.
constexpr const char* TABLE_NAMES[CONTENT_TABLE_COUNT] = {
    "sp_levels.xtbl",  "mp_levels.xtbl", "wrecking_crew.xtbl", "tweak_table.xtbl",
    "difficulty.xtbl", "upgrades.xtbl",  "vehicles.xtbl",
};

struct content_state {
  content_package packages[CONTENT_PACKAGES_MAX];
  int count = 0;
  // Index of the loaded package, -1 for none; it agrees with the package whose state is
  // CONTENT_PACKAGE_LOADED.
  int current = -1;
  tweak_values tweaks_before;  // the values a loaded package's tweak table replaced
  zvk_split_mempool* pool = nullptr;
  mempool_mark mark;
  bool marked = false;
  int cache_depth = 0;
  bool modified = false;
};

content_state g_content;

bool valid_index(int index) { return index >= 0 && index < g_content.count; }

uint32_t tables_in(const packfile* archive, int number) {
  uint32_t tables = 0;
  for (int table = 0; table < CONTENT_TABLE_COUNT; ++table) {
    char name[CF_NAME_SIZE];
    // A name that cannot be built counts as a table the archive lacks.
    if (xtbl_dlc_file_name(name, sizeof(name), number, TABLE_NAMES[table]) && packfile_find(archive, name) >= 0)
      tables |= 1u << table;
  }
  return tables;
}

}  // namespace

int content_package_mount(int number, const char* archive_path) {
  if (number < 1 || number > CONTENT_PACKAGE_NUMBER_MAX) {
    msg_set("Content package number %d is out of range (1 to %d)", number, CONTENT_PACKAGE_NUMBER_MAX);
    return -1;
  }
  if (dlc_index_from_id(number) >= 0) {
    msg_set("Content package %d is already mounted", number);
    return -1;
  }
  // The checks come before the archive is mounted, so a refusal leaves nothing to unmount.
  if (g_content.count >= CONTENT_PACKAGES_MAX) {
    msg_set("Too many content packages (at most %d)", CONTENT_PACKAGES_MAX);
    return -1;
  }
  packfile* archive = packfile_mount(archive_path, PACKFILE_GROUP_MAIN, 0);
  if (!archive) return -1;
  content_package& package = g_content.packages[g_content.count];
  package = content_package();
  package.number = number;
  package.state = CONTENT_PACKAGE_MOUNTED;
  package.archive = archive;
  package.tables = tables_in(archive, number);
  snprintf(package.folder, sizeof(package.folder), "dlc%02d", number);
  return g_content.count++;
}

int content_packages_mount_archives() {
  int mounted = 0;
  for (int number = 1; number <= CONTENT_PACKAGE_NUMBER_MAX; ++number) {
    char name[CF_NAME_SIZE];
    snprintf(name, sizeof(name), "dlc%02d_misc.qpf_pc", number);
    cf_find_record found;
    // Packages mounted earlier are passed over and not counted, so a second call with no new
    // archives returns 0.
    if (dlc_index_from_id(number) >= 0 || !cf_find_file(&found, name, CF_SEARCH_FOLDERS)) continue;
    if (content_package_mount(number, found.name) < 0) return -1;
    ++mounted;
  }
  return mounted;
}

bool content_packages_unmount() {
  bool ok = true;
  for (int i = g_content.count - 1; i >= 0; --i) {
    // The unload stands before "&& ok" so that it runs even after an earlier failure. It must come
    // before the archives are unmounted, while the package's files can still be found.
    if (g_content.packages[i].state == CONTENT_PACKAGE_LOADED) ok = content_package_unload(i) && ok;
  }
  // Archives that refuse to unmount are moved down to close the gaps, so indexes held from before
  // may change: if only the second of three stays, it ends at index 0.
  int kept = 0;
  for (int i = 0; i < g_content.count; ++i) {
    content_package& package = g_content.packages[i];
    if (packfile_unmount(package.archive)) continue;
    msg_set("Content package %d is still in use", package.number);
    g_content.packages[kept++] = package;
    ok = false;
  }
  g_content.count = kept;
  content_memory_release();
  return ok;
}

int content_package_count() { return g_content.count; }

const content_package* content_package_at(int index) {
  return valid_index(index) ? &g_content.packages[index] : nullptr;
}

int dlc_index_from_id(int number) {
  for (int i = 0; i < g_content.count; ++i) {
    if (g_content.packages[i].number == number) return i;
  }
  return -1;
}

const char* dlc_folder_name(int index) { return valid_index(index) ? g_content.packages[index].folder : nullptr; }

bool content_package_has_table(int index, content_table table) {
  return valid_index(index) && table >= 0 && table < CONTENT_TABLE_COUNT &&
         (g_content.packages[index].tables & (1u << table)) != 0;
}

uint32_t content_packages_mask() {
  uint32_t mask = 0;
  for (int i = 0; i < g_content.count; ++i) {
    // Numbers stop at 31, so the shift stays within 32 bits.
    if (g_content.packages[i].enabled) mask |= 1u << g_content.packages[i].number;
  }
  return mask;
}

int current_package_id() { return g_content.current >= 0 ? g_content.packages[g_content.current].number : -1; }

bool content_package_load(int index) {
  if (!valid_index(index)) {
    msg_set("No content package at index %d", index);
    return false;
  }
  if (g_content.current >= 0) {
    msg_set("Content package %d is already loaded", current_package_id());
    return false;
  }
  content_package& package = g_content.packages[index];
  content_memory_mark();
  // Must precede tweak_tables_load, which overwrites these values; unloading puts this copy back.
  tweak_values_save(tweak_registry(), &g_content.tweaks_before);
  // Set before anything is read, because content_package_unload accepts only the current index and
  // also serves as the clean-up when a load fails halfway.
  g_content.current = index;
  package.state = CONTENT_PACKAGE_LOADED;
  if (tweak_tables_load(package.number) >= 0 && gameplay_tables_load(package.number) &&
      gameplay_hooks_run(GAMEPLAY_HOOK_PACKAGE_LOAD, package.number))
    return true;
  // Keep the loader's reason while the package is taken out again.
  char reason[256];
  snprintf(reason, sizeof(reason), "%s", thread_scratch_text());
  content_package_unload(index);
  msg_set("Content package %d: %s", package.number, reason);
  return false;
}

bool content_package_unload(int index) {
  if (!valid_index(index) || g_content.current != index) {
    msg_set("Content package at index %d is not loaded", index);
    return false;
  }
  content_package& package = g_content.packages[index];
  // The hooks run first, while the package's values, tables and memory are still in place.
  bool ok = gameplay_hooks_run(GAMEPLAY_HOOK_PACKAGE_UNLOAD, package.number);
  tweak_values_restore(tweak_registry(), g_content.tweaks_before);
  named_switches_restore(custom_dlc_bools());
  // The restore is called before ok is tested, so a failed hook cannot leave the package's tables
  // in play.
  ok = gameplay_tables_restore() && ok;
  // The memory goes back only after the hooks and the table restore, so neither works on
  // allocations already given up.
  content_memory_rewind();
  package.state = CONTENT_PACKAGE_MOUNTED;
  g_content.current = -1;
  return ok;
}

void content_memory_set_pool(zvk_split_mempool* pool) {
  g_content.pool = pool;
  // A mark belongs to the pool it was taken from, so a new pool must not be rewound to it.
  g_content.marked = false;
}

bool content_memory_mark() {
  if (!g_content.pool) return false;
  mempool_mark_init(&g_content.mark, g_content.pool);
  g_content.marked = true;
  return true;
}

void content_memory_rewind() {
  // Without a pool no mark was taken, so loading and unloading still work and nothing is rewound.
  if (!g_content.marked) return;
  mempool_mark_release(&g_content.mark);
  g_content.marked = false;
}

void content_memory_release() {
  // Unlike a rewind this needs no mark: it empties the pool and its partner whole.
  if (g_content.pool) mempool_reset_both(g_content.pool);
  g_content.marked = false;
}

void cache_packfile_push() {
  // Only the first push adds the source and only the last pop removes it, so users may nest: after
  // two pushes, one pop leaves it on.
  if (g_content.cache_depth++ == 0) cf_add_source(CF_SOURCE_PACKFILE, PACKFILE_GROUP_CACHE, true);
}

void cache_packfile_pop() {
  // A pop without a push is ignored, which keeps the depth from going negative and the next push
  // from missing zero.
  if (g_content.cache_depth == 0) return;
  if (--g_content.cache_depth == 0) cf_remove_source(CF_SOURCE_PACKFILE, PACKFILE_GROUP_CACHE);
}

int cache_packfile_depth() { return g_content.cache_depth; }

bool table_cache_integrity_test() {
  // With the cache source off there is nothing to test, and that counts as a pass.
  if (g_content.cache_depth == 0) return true;
  cf_find_record found;
  bool ok = false;
  // The size is checked before it sets the length of the buffer, so an empty or oversized file is
  // never read.
  if (!cf_find_file(&found, TABLE_CACHE_ARCHIVE, CF_SEARCH_FOLDERS)) {
    msg_set("The table cache \"%s\" is missing", TABLE_CACHE_ARCHIVE);
  } else if (found.size <= 0 || static_cast<uint64_t>(found.size) > TABLE_CACHE_TEST_POOL_SIZE) {
    msg_set("The table cache \"%s\" does not fit its test pool (%lld bytes)", TABLE_CACHE_ARCHIVE,
            static_cast<long long>(found.size));
  } else if (cfile* file = cf_open(TABLE_CACHE_ARCHIVE, "rb", CF_SEARCH_FOLDERS)) {
    // missing: the table cache's read into a temporary pool (the bytes go to the heap).
    std::vector<uint8_t> image(static_cast<size_t>(found.size));
    bool read = cf_read(image.data(), image.size(), file) == image.size();
    cf_close(file);
    packfile* archive =
        read ? packfile_load_preloaded_from_memory(image.data(), image.size(), TABLE_CACHE_ARCHIVE, PACKFILE_GROUP_TEMP)
             : nullptr;
    if (!read) msg_set("Could not read the table cache \"%s\"", TABLE_CACHE_ARCHIVE);
    // The archive is unmounted here, while the image it was loaded from still exists; a failed
    // unmount fails the test too.
    ok = archive != nullptr && packfile_unmount(archive);
  }
  // The flag sticks: a later pass does not clear it, only content_reset does.
  if (!ok) g_content.modified = true;
  return ok;
}

bool content_modified_flag() { return g_content.modified; }

void content_reset() { g_content = content_state(); }
