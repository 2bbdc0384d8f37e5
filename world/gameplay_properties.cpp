/*
 * Turns two XML tables into arrays of records that are found through hashed names, one table
 * giving level-of-detail distances and the other gameplay sets that point into it. The readers
 * take the table and memory pool as arguments, so the program's tables and the private tables of
 * the checks run through the same code. The level-of-detail table has to be read first, because a
 * gameplay record looks up its LOD pointer while it is being read and keeps that pointer. Loading
 * adds to whatever names the table holds; reloading clears first and falls back to the base table
 * when a package fails.
 */
#include "world/gameplay_properties.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "app/table_check.h"
#include "base/cfile.h"
#include "base/mempool.h"
#include "base/mempool_registry.h"
#include "base/message.h"
#include "base/string_pool.h"
#include "base/text.h"
#include "base/xtbl.h"
#include "world/name_tables.h"
#include "world/table_fields.h"
#include "world/team.h"
#include "world/world.h"
#include "world/world_pools.h"

namespace {

constexpr const char* LOD_FILE = "lod_properties.xtbl";
constexpr const char* GAMEPLAY_FILE = "gameplay_properties.xtbl";
// The order must match gameplay_importance: the index found here is cast straight to the stored
// value, so "HIGH" gives index 3, IMPORTANCE_HIGH.
constexpr const char* IMPORTANCE[] = {"none", "low", "medium", "high"};

// A name of a fixed name table ("Flag" texts, salvage materials); an unknown one is noted.
bool named_value(world_name_table_id names, const char* what, const char* text, uint32_t* value, const xml_node* node,
                 table_problems& problems) {
  if (world_name_value(names, text, value)) return true;
  msg_set("\"%s\" is not a %s.", text, what);
  problems.note(node);
  return false;
}

// A percentage divided by 100; exactly -1 stays -1.
void read_percent(float* out, const xml_node* record, const char* name, table_problems& problems) {
  // Read only when table_optional_float succeeds; otherwise the caller's default stays. 75 gives
  // 0.75, while -1 is kept as a marker instead of becoming -0.01.
  float percent;
  if (table_optional_float(&percent, record, name, problems)) *out = percent == -1.0f ? -1.0f : percent / 100.0f;
}

// One "Gameplay" record; false (noted) when it has no name or the names pool is full.
bool gameplay_record_read(gameplay_table& table, const xml_node* record, gameplay_properties* out,
                          table_problems& problems) {
  char name[GAMEPLAY_NAME_SIZE];
  if (!table_name(name, sizeof name, record, "Name", problems)) return false;
  // The text moves from the local buffer into the names pool, so the record's name lasts until
  // that pool is next reset.
  out->name = table.names_pool->intern(name);
  if (!out->name) {
    problems.note(record);
    return false;
  }
  // Flags accumulate by OR. An unknown one is noted and skipped, and the record keeps the others.
  const xml_node* flags = xtbl_find(record, "chunk_flags");
  for (const xml_node* flag = xml_find_child(flags, "Flag"); flag; flag = xml_find_next(flags, flag, "Flag")) {
    uint32_t value = 0;
    if (named_value(NAMES_CHUNK_FLAGS, "chunk flag", xml_get_text(flag, ""), &value, flag, problems))
      out->chunk_flags |= value;
  }
  if (const char* importance = table_text(record, "importance")) {
    int index = str_list_find_nocase(IMPORTANCE, 4, importance);
    if (index < 0) {
      msg_set("\"%s\" is not an importance.", importance);
      problems.note(xtbl_find(record, "importance"));
    }
    // An unknown text still yields a usable record with no importance; a missing element leaves
    // the same default.
    out->importance = index < 0 ? IMPORTANCE_NONE : static_cast<uint32_t>(index);
  }
  if (const char* team = table_text(record, "team")) out->team = team_from_name(team);
  read_percent(&out->game_destroyed_pct, record, "game_destroyed_pct", problems);
  read_percent(&out->fully_destroyed_pct, record, "fully_destroyed_pct", problems);
  if (const char* salvage = table_text(record, "salvage_material")) {
    uint32_t value = 0;
    named_value(NAMES_SALVAGE_MATERIALS, "salvage material", salvage, &value, xtbl_find(record, "salvage_material"),
                problems);
    out->salvage_material = value;
  }
  table_optional_int(&out->salvage_num_pieces, record, "salvage_num_pieces", problems);
  table_optional_float(&out->control, record, "control", problems);
  table_optional_float(&out->value, record, "value", problems);
  // A missing or unknown LOD name resolves to the LOD table's default record. The pointer is fixed
  // here, so reading the LOD table again later does not update records already made.
  out->lod = table.lod ? lod_table_find(*table.lod, table_text(record, "LOD_Properties")) : nullptr;
  return true;
}

}  // namespace

// Replaces the record array and count but leaves the names and default record alone, so a caller
// that wants a fresh table clears those first, as lod_properties_init does.
bool lod_table_read(lod_table& table, const xml_node* parsed, mempool_base* pool, table_problems& problems) {
  int count = xml_count_children(parsed, "LOD");
  if (count == 0) return true;
  // Sized for every "LOD" child, so the index below cannot run past the end; skipped records just
  // leave unused room at the tail.
  auto* records = static_cast<lod_properties*>(pool->allocate(sizeof(lod_properties) * count, alignof(lod_properties)));
  if (!records) {
    msg_set("No room for %d level-of-detail records in \"%s\"", count, pool->name());
    return false;
  }
  table.records = records;
  table.count = 0;
  for (const xml_node* record = xml_find_child(parsed, "LOD"); record; record = xml_find_next(parsed, record, "LOD")) {
    char name[GAMEPLAY_NAME_SIZE];
    if (!table_name(name, sizeof name, record, "Name", problems)) continue;
    // One more for the terminator: "Near" takes 5 bytes. The copy is needed because the buffer is
    // reused for each record and the parsed tree is closed after the read.
    size_t length = strlen(name) + 1;
    auto* copy = static_cast<char*>(pool->allocate(length, 1));
    if (!copy) {
      msg_set("No room for the name \"%s\" in \"%s\"", name, pool->name());
      problems.note(record);
      continue;
    }
    memcpy(copy, name, length);
    table.name_bytes += length;
    // The pool hands out raw memory, so the record is constructed in place. The count advances
    // before the name is entered, which is why a record with a refused name keeps its slot.
    lod_properties* lod = new (&records[table.count++]) lod_properties{copy, 0.0f};
    table_optional_float(&lod->lod_off_distance, record, "lod_off_distance", problems, 0.0f);
    if (table.names.insert(copy, lod) == table.names.NONE) {
      msg_set("The level-of-detail name \"%s\" is repeated or one too many; it is not found by name.", copy);
      problems.note(record);
      continue;
    }
    // Reached only when the name was entered, so a refused repeat cannot take over as the default.
    if (strcasecmp(copy, "Default") == 0) table.default_record = lod;
  }
  return true;
}

// Unlike gameplay_table_find, a null or unknown name is no failure here: both fall through to the
// default.
const lod_properties* lod_table_find(const lod_table& table, const char* name) {
  if (name) {
    uint32_t slot = table.names.find_slot(name);
    if (slot != table.names.NONE) return table.names.value(slot);
  }
  return table.default_record;
}

// Leaves the record array and its capacity in place for the next read. The default and names are
// dropped before any check, so even a false return leaves nothing to be found by name.
bool gameplay_table_clear(gameplay_table& table, mempool_base* pool) {
  table.default_record = nullptr;
  table.names.clear();
  if (!table.names_pool) {
    msg_set("The gameplay property table has no names pool");
    return false;
  }
  // Taken once and kept, so later clears need no pool for it.
  if (!table.names_buffer) {
    if (!pool) {
      msg_set("No pool for the gameplay property names");
      return false;
    }
    table.names_buffer = pool->allocate(GAMEPLAY_NAMES_POOL_SIZE, 4);
    if (!table.names_buffer) {
      msg_set("No room for the gameplay property names in \"%s\"", pool->name());
      return false;
    }
    char name[32];
    str_ncopy(name, table.names_pool->name(), sizeof name);
    table.names_pool->attach(table.names_buffer, GAMEPLAY_NAMES_POOL_SIZE, name);
  }
  // Ends the life of every name interned so far, including those the old records still point at;
  // the hash table was emptied above for that reason.
  table.names_pool->reset();
  return true;
}

// Expects a table that gameplay_table_clear has just emptied: interning needs the attached names
// buffer, and names left from an earlier read would count as repeats and fail the load.
bool gameplay_table_read(gameplay_table& table, const xml_node* parsed, mempool_base* pool, table_problems& problems) {
  int count = xml_count_children(parsed, "Gameplay");
  if (count == 0) return true;
  // The first table fixes the capacity for good. If it had 300 records, a later one with 300 fits
  // and one with 301 is refused before any record is overwritten.
  if (!table.records) {
    void* memory = pool ? pool->allocate(sizeof(gameplay_properties) * count, alignof(gameplay_properties)) : nullptr;
    if (!memory) {
      msg_set("No room for %d gameplay property records", count);
      return false;
    }
    table.records = static_cast<gameplay_properties*>(memory);
    table.capacity = count;
  } else if (count > table.capacity) {
    msg_set("The gameplay property table \"%s\" has %d records; the first table had room for %d.", problems.label,
            count, table.capacity);
    return false;
  }
  table.count = 0;
  for (const xml_node* record = xml_find_child(parsed, "Gameplay"); record;
       record = xml_find_next(parsed, record, "Gameplay")) {
    // Read into a local first, so a skipped record never leaves a half-filled slot in the array.
    gameplay_properties read;
    if (!gameplay_record_read(table, record, &read, problems)) continue;
    // Overwrites what an earlier load left in this slot, so a pointer kept across a reload would
    // now see another set's values.
    gameplay_properties* stored = new (&table.records[table.count]) gameplay_properties(read);
    if (table.names.insert(stored->name, stored) == table.names.NONE) {
      msg_set("The gameplay property name \"%s\" is repeated (or past %d names).", stored->name, GAMEPLAY_NAMES_MAX);
      return table_record_refused("gameplay property table", problems.label, "record", table.count, record);
    }
    if (strcasecmp(stored->name, "Default") == 0) table.default_record = stored;
    // Advanced only after the name is entered; a refused record is therefore not counted.
    ++table.count;
  }
  return true;
}

bool gameplay_table_find(const gameplay_table& table, const char* name, const gameplay_properties** out) {
  if (!name) return false;
  uint32_t slot = table.names.find_slot(name);
  if (slot == table.names.NONE) return false;
  *out = table.names.value(slot);
  return true;
}

// The program's tables.

lod_table& lod_main() {
  static lod_table table;
  return table;
}

gameplay_table& gameplay_main() {
  // Runs once, on the first call. Only the links are set here; the names buffer is taken by the
  // first gameplay_table_clear, and the LOD table may be filled later since its address does not
  // change.
  static gameplay_table table = [] {
    gameplay_table made;
    made.names_pool = &world_string_pool(WORLD_STRINGS_GAMEPLAY_PROPERTY_NAMES);
    made.lod = &lod_main();
    return made;
  }();
  return table;
}

// The old contents go first, so a failure to open the file leaves no names and no default. Noted
// record problems do not change the result; only lod_table_read does.
bool lod_properties_init() {
  lod_table& table = lod_main();
  table.default_record = nullptr;
  table.names.clear();
  table.count = 0;
  mempool_base* pool = static_memory_pool();
  if (!pool) {
    msg_set("The static memory pool is not made yet");
    return false;
  }
  xml_node* parsed = xtbl_open(LOD_FILE);
  if (!parsed) return false;
  table_problems problems{"level-of-detail table", LOD_FILE};
  bool ok = lod_table_read(table, parsed, pool, problems);
  xtbl_close(parsed);
  return ok;
}

const lod_properties* lod_properties_from_name(const char* name) { return lod_table_find(lod_main(), name); }

namespace {

// The file of the base table or of a package; false when the name does not fit.
bool gameplay_file(int package, char* out, size_t size) {
  // A returned length equal to or above the size means the name was cut.
  if (package < 0) return str_ncopy(out, GAMEPLAY_FILE, size) < size;
  return xtbl_dlc_file_name(out, size, package, GAMEPLAY_FILE);
}

int movers_alive() { return world_main().type_lists[OBJECT_TYPE_MOVER].count; }

}  // namespace

bool gameplay_properties_load(int package, mempool_base* pool) {
  char file[CF_NAME_SIZE];
  if (!gameplay_file(package, file, sizeof file)) {
    msg_set("No gameplay property table for package %d", package);
    return false;
  }
  // Only a package may lack its table; for the base table a missing file goes on to xtbl_open.
  if (package >= 0 && !cf_file_exists(file)) return true;
  xml_node* parsed = xtbl_open(file);
  if (!parsed) return false;
  table_problems problems{"gameplay property table", file};
  bool ok = gameplay_table_read(gameplay_main(), parsed, pool, problems);
  xtbl_close(parsed);
  return ok;
}

bool gameplay_properties_reload(int package, mempool_base* pool) {
  if (int movers = movers_alive()) {
    msg_set("The gameplay properties cannot be reloaded while %d movers use them", movers);
    return false;
  }
  char file[CF_NAME_SIZE];
  // Tested before the clear, so a package without a table leaves the current records untouched.
  if (package >= 0 && gameplay_file(package, file, sizeof file) && !cf_file_exists(file)) return true;
  gameplay_table& table = gameplay_main();
  if (gameplay_table_clear(table, pool) && gameplay_properties_load(package, pool)) return true;
  // The base table has nothing to fall back on, so its failure ends here.
  if (package < 0) return false;
  char reason[THREAD_MESSAGE_SIZE];
  // Copied now because the fallback load may set a message of its own over this one.
  snprintf(reason, sizeof reason, "%s", thread_scratch_text());
  if (!gameplay_table_clear(table, pool) || !gameplay_properties_load(-1, pool))
    debug_printf("*** Warning: the base gameplay properties could not be put back: %s ***\n", thread_scratch_text());
  msg_set("%s", reason);
  return false;
}

bool gameplay_properties_from_name(const char* name, const gameplay_properties** out) {
  return gameplay_table_find(gameplay_main(), name, out);
}

const gameplay_properties* gameplay_properties_default() { return gameplay_main().default_record; }

namespace {

bool lod_check(const xml_node* parsed, const char* label) {
  static uint8_t buffer[1 << 16];
  mempool pool(buffer, sizeof buffer, "LOD check", 8);
  static lod_table table;
  // The table is static and so keeps its contents between calls; it is emptied here, while the
  // pool starts over on the same buffer.
  table = lod_table();
  table_problems problems{"level-of-detail table", label};
  if (!lod_table_read(table, parsed, &pool, problems)) return false;
  return problems.report();
}

bool gameplay_check(const xml_node* parsed, const char* label) {
  static uint8_t buffer[1 << 20];
  mempool pool(buffer, sizeof buffer, "gameplay check", 8);
  static string_pool names("gameplay check names");
  static gameplay_table table;
  // Rebuilding the table also forgets its names buffer, so the clear below takes a new one from
  // the fresh pool. The LOD link stays null, so LOD names are not looked up in this check.
  table.~gameplay_table();
  new (&table) gameplay_table();
  table.names_pool = &names;
  table_problems problems{"gameplay property table", label};
  if (!gameplay_table_clear(table, &pool) || !gameplay_table_read(table, parsed, &pool, problems)) return false;
  return problems.report();
}

}  // namespace

bool gameplay_properties_checks_register() {
  return table_check_register(LOD_FILE, lod_check) && table_check_register(GAMEPLAY_FILE, gameplay_check);
}
