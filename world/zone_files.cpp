/*
 * Finds a level's zone files and archives by name, mounts the archives, and keeps a registry that
 * leads from a file name to its checked zone image. territory_mount stacks what it mounts in
 * g_territory, and territory_unmount takes it down in reverse. The stream callbacks fill and empty
 * the registry as containers load and unload, while the persistent zone is assembled from its part
 * files and entered by a call of its own. One lock guards changes to the names and the records
 * together.
 */
#include "world/zone_files.h"

#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "app/content.h"
#include "app/stream2.h"
#include "app/stream2_package.h"
#include "base/locked_pool.h"
#include "base/message.h"
#include "base/packfile.h"
#include "base/path.h"
#include "base/sync.h"
#include "base/text.h"
#include "base/whole_file.h"
#include "world/world_zone.h"
#include "world/zone_grid.h"

namespace {

// ---- registry ----

struct zone_file_registry {
  zone_file_registry() { critical_section_init(&lock); }
  ~zone_file_registry() { critical_section_delete(&lock); }
  critical_section lock;
  locked_pool_of<zone_file, ZONE_FILE_RECORDS> records{"zone files"};
  // Each name has one record, so with 255 slots for 32 records the pool runs out before the table
  // does.
  str_data_hash_table<zone_file*, ZONE_FILE_NAME_SLOTS, ZONE_NAME_SIZE> names;
};

zone_file_registry& registry() {
  static zone_file_registry instance;
  return instance;
}

// The registry key of a file: its name without folders, at most 63 characters.
const char* key_of(const char* name) {
  const char* key = name ? path_get_filename(name) : "";
  if (!key[0] || strlen(key) >= ZONE_NAME_SIZE) {
    msg_set("zone file \"%s\": the name is empty or longer than %zu characters", name ? name : "", ZONE_NAME_SIZE - 1);
    return nullptr;
  }
  return key;
}

// The caller holds the registry lock and must see to it that no name still leads here once it lets
// go. Only an assembled image is owned; for a streamed file the pointer is null and delete[] does
// nothing.
void record_release(zone_file_registry& r, zone_file* record) {
  delete[] record->owned;
  *record = zone_file();
  r.records.free(record);
}

// ---- archives ----

constexpr int MOUNTED_MAX = 64;

// Used as a stack: mounted_count is both the number of remembered archives and the slot the next
// one takes.
struct territory_state {
  char level[ZONE_NAME_SIZE] = {};
  packfile* mounted[MOUNTED_MAX] = {};
  int mounted_count = 0;
};

territory_state g_territory;

// Mounts the archive `name` (relative to the data folders) in the main group and remembers it.
bool mount_archive(const char* name) {
  cf_find_record found;
  if (!cf_find_file(&found, name, CF_SEARCH_FOLDERS)) {
    msg_set("territory archive \"%s\" is missing", name);
    return false;
  }
  if (g_territory.mounted_count == MOUNTED_MAX) {
    msg_set("territory archive \"%s\": %d archives are mounted already", name, MOUNTED_MAX);
    return false;
  }
  packfile* archive = packfile_mount(found.name, PACKFILE_GROUP_MAIN, 0);
  if (!archive) return false;
  g_territory.mounted[g_territory.mounted_count++] = archive;
  return true;
}

void unmount_last() {
  if (g_territory.mounted_count == 0) return;
  // The slot is given up even when unmounting fails; the failure is only printed, so the loops
  // that call this come to an end.
  packfile* archive = g_territory.mounted[--g_territory.mounted_count];
  if (!packfile_unmount(archive)) debug_printf("*** Warning: %s ***\n", thread_scratch_text());
}

bool format_name(char* out, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
bool format_name(char* out, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vsnprintf(out, size, format, args);
  va_end(args);
  // vsnprintf returns the length it wanted, so size or more means the text was cut.
  if (n < 0 || static_cast<size_t>(n) >= size) {
    msg_set("archive name too long");
    return false;
  }
  return true;
}

// Package mode: the split level archives or the territory archive, the precache archive and the
// zone-script archive.
bool mount_packaged(const char* folder, const char* territory, bool split) {
  char name[CF_NAME_SIZE];
  if (split) {
    // Split archives count only as a pair. With folder "cache" and territory "city" the loop wants
    // cache\city_l0.qpf_pc and cache\city_l1.qpf_pc; if the second fails, the first is unmounted
    // and the single city.qpf_pc is tried, by a name without the folder.
    int before = g_territory.mounted_count;
    bool ok = true;
    for (int level = 0; level < 2 && ok; ++level)
      ok = format_name(name, sizeof name, "%s\\%s_l%d%s", folder, territory, level, TERRITORY_ARCHIVE_EXTENSION) &&
           mount_archive(name);
    if (!ok) {
      while (g_territory.mounted_count > before) unmount_last();
      if (!format_name(name, sizeof name, "%s%s", territory, TERRITORY_ARCHIVE_EXTENSION) || !mount_archive(name))
        return false;
    }
  } else if (!format_name(name, sizeof name, "%s\\%s%s", folder, territory, TERRITORY_ARCHIVE_EXTENSION) ||
             !mount_archive(name)) {
    return false;
  }

  char found[1][CF_NAME_SIZE];
  char pattern[32];
  snprintf(pattern, sizeof pattern, "*%s", PRECACHE_EXTENSION);
  // At most one name is asked for. Without a precache file this step is skipped and is no error;
  // with maps.precache in folder "cache" the archive cache\maps.qpf_pc must mount.
  if (cf_collect_names_by_pattern(found, 1, pattern) == 1) {
    char stem[CF_NAME_SIZE];
    path_strip_extension(stem, sizeof stem, path_get_filename(found[0]));
    // The name comes from an archive: it must stay a plain file name.
    if (!level_name_is_safe(stem)) return false;
    if (!format_name(name, sizeof name, "%s\\%s%s", folder, stem, TERRITORY_ARCHIVE_EXTENSION) || !mount_archive(name))
      return false;
  }

  // Comes last because this archive is not entered in g_territory, so the rollback in
  // territory_mount would not reach it: no step that can fail may follow.
  if (split) {
    cf_find_record script;
    if (!format_name(name, sizeof name, "%s\\zonescript_%s%s", folder, territory, TERRITORY_ARCHIVE_EXTENSION))
      return false;
    if (!cf_find_file(&script, name, CF_SEARCH_FOLDERS)) {
      msg_set("territory archive \"%s\" is missing", name);
      return false;
    }
    // The zone streamer unmounts it and frees its pool once its cells are filled.
    if (!packfile_mount_temp(script.name, ZONESCRIPT_POOL_SIZE)) return false;
  }
  return true;
}

// Loose-file mode: every "<territory>_*" archive, or "<level>.qpf_pc" for a level that is not a zone.
bool mount_loose(const char* level_name, const char* territory, bool is_zone) {
  char name[CF_NAME_SIZE];
  // A level that is not a zone needs this one archive. For a zone, a pattern that matches nothing
  // still counts as success.
  if (!is_zone)
    return format_name(name, sizeof name, "%s%s", level_name, TERRITORY_ARCHIVE_EXTENSION) && mount_archive(name);
  char pattern[CF_NAME_SIZE];
  if (!format_name(pattern, sizeof pattern, "%s_*%s", territory, TERRITORY_ARCHIVE_EXTENSION)) return false;
  std::unique_ptr<char[][CF_NAME_SIZE]> names(new (std::nothrow) char[ZONE_FILE_NAMES_MAX][CF_NAME_SIZE]);
  if (!names) {
    msg_set("territory \"%s\": no memory for the archive names", territory);
    return false;
  }
  int count = cf_collect_names_by_pattern(names.get(), ZONE_FILE_NAMES_MAX, pattern);
  for (int i = 0; i < count; ++i)
    if (!mount_archive(names[i])) return false;
  return true;
}

// Appends `name` when no earlier entry has it (any case).
bool seen_before(char (*names)[CF_NAME_SIZE], int count, const char* name) {
  for (int i = 0; i < count; ++i)
    if (strcasecmp(names[i], name) == 0) return true;
  return false;
}

}  // namespace

// ---- names ----

int zone_file_names_collect(const char* level_name, char (*names)[CF_NAME_SIZE], const char* extension) {
  char territory[ZONE_NAME_SIZE];
  int column, row, sub;
  if (!zone_name_parse(level_name, territory, sizeof territory, &column, &row, &sub)) {
    int count = 0;
    char name[CF_NAME_SIZE];
    // The persistent name goes in first, and the plain name is then compared with it, so a level
    // whose two names coincide is listed once. When neither file exists the count is 0.
    if (zone_persistent_name(level_name, name, sizeof name) && cf_file_exists(name))
      str_ncopy(names[count++], name, CF_NAME_SIZE);
    if (snprintf(name, sizeof name, "%s%s", level_name, extension) < static_cast<int>(sizeof name) &&
        cf_file_exists(name) && !seen_before(names, count, name))
      str_ncopy(names[count++], name, CF_NAME_SIZE);
    return count;
  }
  char pattern[CF_NAME_SIZE];
  if (snprintf(pattern, sizeof pattern, "%s_*%s", territory, extension) >= static_cast<int>(sizeof pattern)) return 0;
  int count = cf_collect_names_by_pattern(names, ZONE_FILE_NAMES_MAX, pattern);
  for (int i = 0; i < count;) {
    char found[ZONE_NAME_SIZE];
    // The pattern alone is too wide: for territory "city", city_* also matches city_east_03_04,
    // which parses to "city_east", and the persistent zone city_persistent_15_00, which parses to
    // "city_persistent". Both fail the comparison. The entries in front of i are the ones kept, so
    // looking for duplicates there is enough.
    bool keep = zone_name_parse(names[i], found, sizeof found, &column, &row, &sub) &&
                strcasecmp(found, territory) == 0 && !seen_before(names, i, names[i]);
    if (keep) {
      ++i;
      continue;
    }
    // The last entry takes its place and is looked at next.
    if (i != count - 1) memcpy(names[i], names[count - 1], CF_NAME_SIZE);
    --count;
  }
  return count;
}

// ---- archives ----

bool level_name_is_safe(const char* name) {
  size_t length = name ? strlen(name) : 0;
  const char* reason = nullptr;
  if (length == 0)
    reason = "is empty";
  else if (length > LEVEL_NAME_MAX)
    reason = "is longer than 63 characters";
  else if (strpbrk(name, "/\\:"))
    reason = "holds a separator or a drive letter";
  else if (strstr(name, ".."))
    reason = "holds \"..\"";
  if (!reason) return true;
  msg_set("level name \"%.80s\" %s", name ? name : "", reason);
  return false;
}

bool territory_mount(const char* level_name, int dlc_id, bool split) {
  if (!level_name_is_safe(level_name)) return false;
  char territory[ZONE_NAME_SIZE];
  int column, row, sub;
  const bool is_zone = zone_name_parse(level_name, territory, sizeof territory, &column, &row, &sub);
  if (!level_name_is_safe(territory)) return false;
  // Remembered before anything is mounted; neither a failure below nor territory_unmount clears
  // it.
  str_ncopy(g_territory.level, level_name, sizeof g_territory.level);
  const char* folder = TERRITORY_CACHE_FOLDER;
  if (dlc_id != -1) {
    folder = dlc_folder_name(dlc_index_from_id(dlc_id));
    if (!folder) {
      msg_set("territory \"%s\": content package %d is not mounted", territory, dlc_id);
      return false;
    }
  }
  // Archives from earlier calls lie below this mark and stay mounted when this call fails.
  const int before = g_territory.mounted_count;
  bool ok = package_set_packaged_run() ? mount_packaged(folder, territory, split)
                                       : mount_loose(level_name, territory, is_zone);
  if (!ok) {
    // Unmounting may write its own text into the thread's message, so the reason for the failure
    // is copied first and set again afterwards.
    char reason[THREAD_MESSAGE_SIZE];
    str_ncopy(reason, thread_scratch_text(), sizeof reason);
    while (g_territory.mounted_count > before) unmount_last();
    msg_set("%s", reason);
  }
  return ok;
}

void territory_unmount() {
  while (g_territory.mounted_count > 0) unmount_last();
}

const char* territory_level_name() { return g_territory.level; }

// ---- registry ----

bool zone_file_loaded(const char* name, const void* data, uint32_t size) {
  const char* key = key_of(name);
  if (!key) return false;
  zone_file_registry& r = registry();
  critical_section_guard hold(&r.lock);
  if (r.names.find(key)) {
    msg_set("zone file \"%s\" is registered already", key);
    return false;
  }
  zone_file* record = r.records.take();
  if (!record) {
    msg_set("zone file \"%s\": all %d zone-file records are in use", key, ZONE_FILE_RECORDS);
    return false;
  }
  *record = zone_file();
  // The image stays in the container's memory and owned stays null, so releasing the record frees
  // no image. The name is entered only after this check, so a lookup cannot find a file that
  // failed it.
  if (!zone_stream_read(&record->view, data, size, key)) {
    record_release(r, record);
    return false;
  }
  if (r.names.insert(key, record) == decltype(r.names)::NONE) {
    record_release(r, record);
    msg_set("zone file \"%s\": the name table of %d names is full", key, ZONE_FILE_NAME_SLOTS);
    return false;
  }
  return true;
}

void zone_file_unloaded(const char* name) {
  const char* key = name ? path_get_filename(name) : nullptr;
  zone_file_registry& r = registry();
  critical_section_guard hold(&r.lock);
  zone_file** found = key ? r.names.find(key) : nullptr;
  if (!found) return;
  // Copied out first, because found points into the table and is stale after the erase.
  zone_file* record = *found;
  r.names.erase(key);
  record_release(r, record);
}

const zone_file* zone_file_find(const char* name) {
  const char* key = name ? path_get_filename(name) : nullptr;
  if (!key || strlen(key) >= ZONE_NAME_SIZE) return nullptr;
  zone_file_registry& r = registry();
  // The lock covers the lookup alone. The returned record holds good only until its file is
  // unloaded, the registry is reset or its persistent zone is registered anew.
  critical_section_guard hold(&r.lock);
  zone_file** found = r.names.find(key);
  return found ? *found : nullptr;
}

const zone_file* zone_file_for_zone(const world_zone* zone) {
  if (!zone) return nullptr;
  const size_t length = strlen(zone->name), extension = strlen(ZONE_EXTENSION);
  if (length >= extension && strcasecmp(zone->name + length - extension, ZONE_EXTENSION) == 0)
    return zone_file_find(zone->name);
  char name[ZONE_NAME_SIZE + 16];
  str_snprintf(name, sizeof name, "%s%s", zone->name, ZONE_EXTENSION);
  return zone_file_find(name);
}

const zone_file* zone_file_register_persistent(const char* level_name) {
  char name[ZONE_NAME_SIZE];
  if (!zone_persistent_name(level_name, name, sizeof name)) {
    msg_set("level \"%s\": its persistent zone name is too long", level_name);
    return nullptr;
  }
  // Assembled before the lock is taken, so reading the part files does not hold up other users of
  // the registry. zone_file has no destructor: once assembly has succeeded, each failing path must
  // delete the image by hand.
  zone_file assembled;
  if (!persistent_zone_assemble(&assembled, level_name)) return nullptr;
  zone_file_registry& r = registry();
  critical_section_guard hold(&r.lock);
  zone_file** found = r.names.find(name);
  // A level registered before keeps its record and gets a new image: the record's address stays
  // the same, but pointers into the old image become invalid.
  zone_file* record = found ? *found : r.records.take();
  if (!record) {
    delete[] assembled.owned;
    msg_set("zone file \"%s\": all %d zone-file records are in use", name, ZONE_FILE_RECORDS);
    return nullptr;
  }
  if (!found && r.names.insert(name, record) == decltype(r.names)::NONE) {
    delete[] assembled.owned;
    record_release(r, record);
    msg_set("zone file \"%s\": the name table of %d names is full", name, ZONE_FILE_NAME_SLOTS);
    return nullptr;
  }
  // The old image goes first, then the plain copy hands the new one to the record; assembled must
  // not be freed after this.
  delete[] record->owned;
  *record = assembled;
  return record;
}

void zone_file_unregister_persistent(const char* level_name) {
  char name[ZONE_NAME_SIZE];
  if (zone_persistent_name(level_name, name, sizeof name)) zone_file_unloaded(name);
}

int zone_files_registered() { return registry().records.used_count(); }

void zone_files_reset() {
  zone_file_registry& r = registry();
  critical_section_guard hold(&r.lock);
  for (uint32_t slot = r.names.first(); slot != decltype(r.names)::NONE; slot = r.names.next(slot))
    record_release(r, r.names.value(slot));
  r.names.clear();
}

namespace {

// A refused zone file is said by the streamer, with the reason left here.
bool zones_type_load(const char* name, stream2_container*, void* cpu, uint32_t cpu_size, void*, uint32_t) {
  return zone_file_loaded(name, cpu, cpu_size);
}

void zones_type_unload(const char* name, stream2_container*) { zone_file_unloaded(name); }

}  // namespace

bool zone_files_stream_register() {
  const stream2_ext_pair pairs[] = {{ZONE_EXTENSION, nullptr}, {LAYER_EXTENSION, nullptr}};
  return stream_type_register(ZONE_STREAM_TYPE, "Zones", 16, 16, zones_type_load, zones_type_unload, pairs, 2);
}

bool persistent_zone_assemble(zone_file* record, const char* level_name) {
  // The record must be initialised already, since an image it still owns is freed here.
  delete[] record->owned;
  *record = zone_file();
  char pattern[CF_NAME_SIZE];
  if (snprintf(pattern, sizeof pattern, "p_%s_*%s", level_name, ZONE_EXTENSION) >= static_cast<int>(sizeof pattern)) {
    msg_set("level \"%s\": the name is too long", level_name);
    return false;
  }
  std::unique_ptr<char[][CF_NAME_SIZE]> names(new (std::nothrow) char[ZONE_FILE_NAMES_MAX][CF_NAME_SIZE]);
  if (!names) {
    msg_set("level \"%s\": no memory for the persistent zone's part names", level_name);
    return false;
  }
  const int count = cf_collect_names_by_pattern(names.get(), ZONE_FILE_NAMES_MAX, pattern);
  std::vector<std::vector<uint8_t>> parts(static_cast<size_t>(count));
  std::vector<zone_stream_view> views(static_cast<size_t>(count));
  uint64_t records = 0, bytes = 0;
  for (int i = 0; i < count; ++i) {
    // Parts and views run in step: each view looks into its part's buffer, so the parts must live
    // until the records are copied.
    if (!read_whole_file(names[i], parts[i]) ||
        !zone_stream_read(&views[i], parts[i].data(), parts[i].size(), path_get_filename(names[i])))
      return false;
    records += views[i].record_count;
    // Rounded up to a multiple of 4: 13 bytes of records take 16, and 16 stay 16.
    bytes += (views[i].records_end - views[i].records_at + 3u) & ~3u;
  }
  // Summed in 64 bits so that too large a total is seen before the casts to 32 bits below.
  const uint64_t total = ZONE_DATA_WITH_INDEX + bytes;
  if (total > UINT32_MAX || records > UINT32_MAX) {
    msg_set("level \"%s\": the persistent zone's parts are too large", level_name);
    return false;
  }
  // The empty parentheses zero the block; the padding behind each part relies on it.
  std::unique_ptr<uint8_t[]> image(new (std::nothrow) uint8_t[total]());
  if (!image) {
    msg_set("level \"%s\": no memory for a persistent zone of %llu bytes", level_name,
            static_cast<unsigned long long>(total));
    return false;
  }
  // Records start behind the space for the header and the index, which are written once the
  // records they describe are in place.
  uint8_t* stream = image.get() + ZONE_DATA_WITH_INDEX;
  for (int i = 0; i < count; ++i) {
    const uint32_t length = views[i].records_end - views[i].records_at;
    memcpy(stream, views[i].data + views[i].records_at, length);
    stream += (length + 3u) & ~3u;  // zeros pad a part to the next record's boundary
  }
  // The memory file is given only that front space. zone_index_write is handed the copied records,
  // so this must follow the loop above.
  cfile* head = cf_open_memory(image.get(), ZONE_DATA_WITH_INDEX, "wb");
  bool ok = head && zone_header_write(*head, static_cast<uint32_t>(records), 0, 0, ZONE_FLAG_CREATE_WORLD_LEVEL) &&
            zone_index_write(*head, image.get() + ZONE_DATA_WITH_INDEX, static_cast<uint32_t>(bytes),
                             static_cast<uint32_t>(records));
  if (head) ok = cf_close(head) && ok;
  char name[ZONE_NAME_SIZE];
  zone_persistent_name(level_name, name, sizeof name);
  // The finished image goes through the same reader as a streamed file, under the persistent
  // zone's name.
  if (!ok || !zone_stream_read(&record->view, image.get(), total, name)) {
    char reason[THREAD_MESSAGE_SIZE];
    str_ncopy(reason, thread_scratch_text(), sizeof reason);
    msg_set("persistent zone of \"%s\": %s", level_name, reason);
    return false;
  }
  // Until here the unique_ptr frees the image on each failure; from now on the record owns it.
  record->owned = image.release();
  return true;
}
