/*
 * Turns the spawn resource table into pooled records that are found by name. Each element is
 * parsed into a scratch record and, once accepted, refills the record of that name or takes a new
 * one. The base table is read first and ends by marking the string pool; a package is then laid
 * over it. Unloading the package puts back the refilled base records, frees the package's own and
 * returns the strings to the mark. The pool, the name index, the strings and the base copies are
 * shared by all these steps and have to change together.
 */
#include "ai/population/spawn_resources.h"

#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "ai/population/spawn_groups.h"
#include "ai/population/spawn_helpers.h"
#include "app/gameplay_tables.h"
#include "app/table_check.h"
#include "base/locked_pool.h"
#include "base/message.h"
#include "base/profile_zone.h"
#include "base/string_pool.h"
#include "base/xml.h"
#include "base/xtbl.h"

namespace {

locked_pool_of<spawn_resource_entry, SPAWN_RESOURCES_MAX> g_pool("spawn resource");
spawn_name_table g_index;
spawn_resource_entry* g_default = nullptr;

char g_string_block[SPAWN_RESOURCE_STRINGS_SIZE];
string_pool g_strings;
bool g_strings_ready = false;

// The block is attached at the first use, so callers go through this function and not through the
// pool itself.
string_pool& strings() {
  if (!g_strings_ready) {
    g_strings.attach(g_string_block, sizeof g_string_block, "Spawn Resource Data");
    g_strings_ready = true;
  }
  return g_strings;
}

// What a package refilled: the base contents of the record at each pool index, kept until the
// package goes.
spawn_resource_entry g_base_copy[SPAWN_RESOURCES_MAX];
// Tells which base copies are valid; a copy has the same index as its record in the pool.
bool g_has_base_copy[SPAWN_RESOURCES_MAX] = {};

// How the resources find their groups; the defaults are the spawn groups'.
const spawn_group_human* (*g_human_find)(const char*) = spawn_group_human_find;
// Pointers, so that the table check can put in finders that do not need the spawn groups.
const spawn_group_vehicle* (*g_vehicle_find)(const char*) = spawn_group_vehicle_find;

// Returns false so that a parser can note the element and fail in one statement.
bool refuse(table_problems* problems, const xml_node* node) {
  if (problems) problems->note(node);
  return false;
}

// A C integer in base 0 (decimal, "0x" hexadecimal, a leading 0 octal); false when the element
// is missing. A text that is not wholly such a number ("1e39", "abc") or one past 32 bits is told
// to the load's problems and refused.
bool read_c_int(const xml_node* element, const char* name, int32_t* out) {
  const xml_node* field = xtbl_find(element, name);
  const char* text = field ? field->text : nullptr;
  if (!text) return false;
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would refuse
  // a good number.
  errno = 0;
  const long value = strtol(text, &end, 0);
  while (end && (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r')) ++end;
  // The explicit bounds matter where long has 64 bits: 3000000000 raises no ERANGE there, yet does
  // not fit the 32-bit result.
  if (end == text || *end || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) {
    msg_set("Could not parse \"%s\" into an integer.", text);
    xtbl_tell_watch(element, field);
    return false;
  }
  *out = static_cast<int32_t>(value);
  return true;
}

template <typename E, typename G>
void read_entries(const xml_node* e, const char* list_name, const char* info_name, const char* group_name,
                  const G* (*find)(const char*), E* entries, int32_t* count, int capacity, const char* resource,
                  table_problems* problems) {
  const xml_node* list = xtbl_find(e, list_name);
  // A missing list simply gives no entries and is not noted as a problem.
  for (const xml_node* info = list ? xml_find_child(list, info_name) : nullptr; info;
       info = xml_find_next(list, info, info_name)) {
    const G* group = find(xtbl_get_text(info, group_name));
    int32_t n = 0;
    if (!group || !read_c_int(info, "reservation_count", &n) || n <= 0) {
      msg_set("The spawn resource \"%s\" skips an entry without a known group and a positive count", resource);
      refuse(problems, info);
      continue;
    }
    // Tested after the entry has proved valid, so skipped entries take up no place. The first
    // valid one too many ends the walk, which gives one message for all the rest.
    if (*count == capacity) {
      msg_set("The spawn resource \"%s\" holds more than %d entries: the others are dropped", resource, capacity);
      refuse(problems, info);
      break;
    }
    entries[(*count)++] = {group, n};
  }
}

// Parses an element into `out` (a scratch record): false when a field is missing or the sums
// do not hold.
bool parse(spawn_resource_entry* out, const xml_node* e, uint8_t from_package, table_problems* problems) {
  *out = spawn_resource_entry{};
  out->from_package = from_package;
  const char* name = xtbl_get_text(e, "Name");
  if (!name || !name[0]) return false;
  int32_t viz = 0, krx = 0, mar = 0;
  // All three populations must be present and readable; one missing field refuses the whole
  // resource.
  if (!read_c_int(e, "viz_population", &viz) || !read_c_int(e, "krx_population", &krx) ||
      !read_c_int(e, "mar_population", &mar)) {
    msg_set("The spawn resource \"%s\" lacks a population", name);
    return refuse(problems, e);
  }
  // The slots do not follow the order of the reads: krx goes to 0, viz to 1 and mar to 3, while
  // slot 2 keeps its initial value. A negative population counts as 0.
  out->population[0] = krx < 0 ? 0 : krx;
  out->population[1] = viz < 0 ? 0 : viz;
  out->population[3] = mar < 0 ? 0 : mar;
  read_entries(e, "vehicle_list", "vehicle_info", "vehicle_group", g_vehicle_find, out->vehicle_entries,
               &out->vehicle_count, SPAWN_RESOURCE_VEHICLE_ENTRIES, name, problems);
  read_entries(e, "npc_list", "npc_info", "npc_group", g_human_find, out->npc_entries, &out->npc_count,
               SPAWN_RESOURCE_NPC_ENTRIES, name, problems);
  // Summed in 64 bits because each count may be near the 32-bit limit: two entries of 2000000000
  // make 4000000000, which would overflow an int32_t and could slip under the maximum.
  int64_t people = 0, humans = 0, vehicles = 0;
  for (int32_t p : out->population) people += p;
  humans = people;
  // The populations and the npc reservations share one limit for characters; vehicles have their
  // own.
  for (int i = 0; i < out->npc_count; ++i) humans += out->npc_entries[i].reservation_count;
  for (int i = 0; i < out->vehicle_count; ++i) vehicles += out->vehicle_entries[i].reservation_count;
  if (people > SPAWN_RESOURCE_HUMANS_MAX || humans > SPAWN_RESOURCE_HUMANS_MAX ||
      vehicles > SPAWN_RESOURCE_VEHICLES_MAX) {
    msg_set("The spawn resource \"%s\" asks for %lld characters and %lld vehicles (at most %d and %d)", name,
            static_cast<long long>(humans), static_cast<long long>(vehicles), SPAWN_RESOURCE_HUMANS_MAX,
            SPAWN_RESOURCE_VEHICLES_MAX);
    return refuse(problems, e);
  }
  // The name is interned last, so a resource refused above uses no space in the string pool.
  if (!(out->name = strings().intern(name))) {
    msg_set("The spawn resource \"%s\" is skipped: the \"Spawn Resource Data\" pool is full", name);
    return refuse(problems, e);
  }
  return true;
}

spawn_resource_entry* record_of(const char* name) {
  const int* index = name ? g_index.find(name) : nullptr;
  if (!index) return nullptr;
  return static_cast<spawn_resource_entry*>(pool_item_if_used(&g_pool, *index));
}

// Runs before the base rows are read, so the default has its place in the pool and a "Default" row
// refills it instead of adding a second record.
void make_default() {
  spawn_resource_entry* d = record_of(SPAWN_RESOURCE_DEFAULT);
  if (!d && !(d = g_pool.take())) return;
  *d = spawn_resource_entry{};
  d->name = SPAWN_RESOURCE_DEFAULT;
  g_default = d;
  g_index.insert(SPAWN_RESOURCE_DEFAULT, g_pool.index_of(d));
}

// Fills an existing record: the package keeps the base contents to give back at unmount.
void refill(spawn_resource_entry* r, const spawn_resource_entry& parsed, int package) {
  const int index = g_pool.index_of(r);
  // The copy is taken at the first package refill only. That refill also sets from_package, so a
  // second row of the same name, say populations 5 and then 8 over a base of 3, still leaves 3 to
  // be restored.
  if (package >= 0 && !r->from_package && index >= 0 && !g_has_base_copy[index]) {
    g_base_copy[index] = *r;
    g_has_base_copy[index] = true;
  }
  const char* name = r->name;  // keeps "Default" on its constant text
  *r = parsed;
  r->name = name;
}

}  // namespace

// Reads one table into the records and returns how many rows were stored. A bad row is skipped and
// the others still load. A null table is allowed: a base read then just makes the default.
int spawn_resource_read(const xml_node* table, int package, table_problems* problems) {
  if (package < 0) {
    make_default();
  } else {
    // Drops the text added since the base table was read. Records of an earlier package have names
    // in that text, so they must be unloaded before this runs.
    strings().release_to_saved_mark();
  }
  const uint8_t from_package = package >= 0 ? 1 : 0;
  int filled = 0;
  for (const xml_node* e = table ? xml_find_child(table, "spawn_resource_entry") : nullptr; e;
       e = xml_find_next(table, e, "spawn_resource_entry")) {
    const char* name = xtbl_get_text(e, "Name");
    if (!name || !name[0]) {
      msg_set("A spawn resource without \"Name\" is skipped");
      refuse(problems, e);
      continue;
    }
    spawn_resource_entry parsed;
    spawn_resource_entry* existing = record_of(name);
    // A full pool stops new names only; a row for an existing record needs no place and still
    // refills it.
    if (!existing && g_pool.free_count() == 0) {
      msg_set("The spawn resource \"%s\" is dropped: the pool of %d is full", name, SPAWN_RESOURCES_MAX);
      refuse(problems, e);
      continue;
    }
    if (!parse(&parsed, e, from_package, problems)) continue;
    if (existing) {
      refill(existing, parsed, package);
    } else {
      spawn_resource_entry* r = g_pool.take();
      *r = parsed;
      // A record that cannot be indexed could not be found by name, so it goes back to the pool
      // and is not counted.
      if (g_index.insert(r->name, g_pool.index_of(r)) == spawn_name_table::NONE) {
        g_pool.free(r);
        continue;
      }
    }
    ++filled;
  }
  // Marks the end of the base strings, the point to which a package's text is later released.
  if (package < 0) strings().get_mark();
  return filled;
}

bool spawn_resource_load_table(int package) {
  bool failed = false;
  xml_node* table = gameplay_table_open(SPAWN_RESOURCE_TABLE, package, false, &failed);
  if (!table) {
    // Without a base table the default record is still made. A missing table counts as success
    // unless the open reported a failure.
    if (package < 0) spawn_resource_read(nullptr, package);
    return !failed;
  }
  {
    // The inner block ends the life of the problems object before the table whose nodes it was
    // given is closed.
    table_problems problems{"spawn resource table", SPAWN_RESOURCE_TABLE};
    spawn_resource_read(table, package, &problems);
  }
  xtbl_close(table);
  return true;
}

bool spawn_resources_load() {
  const profile_zone zone("spawn_resources_load");
  // The base load starts from empty, which also drops what a package left.
  spawn_resources_clear();
  return spawn_resource_load_table(-1);
}

void spawn_resources_unload_package() {
  for (spawn_resource_entry* r = g_pool.first(); r;) {
    // The successor is fetched first, since the record may be freed below.
    spawn_resource_entry* next = g_pool.next(r);
    const int index = g_pool.index_of(r);
    // Tested before from_package because a refilled base record has that flag set too; in the
    // other order it would be freed instead of restored.
    if (index >= 0 && g_has_base_copy[index]) {
      *r = g_base_copy[index];
      g_has_base_copy[index] = false;
    } else if (r->from_package) {
      // The index entry goes first, while the record and its name can still be read.
      g_index.erase(r->name);
      g_pool.free(r);
    }
    r = next;
  }
  // Comes after the walk, which still reads the package's names out of this text.
  strings().release_to_saved_mark();
}

void spawn_resources_clear() {
  while (spawn_resource_entry* r = g_pool.first()) g_pool.free(r);
  g_index.clear();
  strings().reset();
  // Marks the empty pool, so a release before the next base read goes back to nothing.
  strings().get_mark();
  for (bool& b : g_has_base_copy) b = false;
  g_default = nullptr;
}

const spawn_resource_entry* spawn_resource_find(const char* name) { return record_of(name); }
const spawn_resource_entry* spawn_resource_default() { return g_default; }
const spawn_resource_entry* spawn_resource_find_or_default(const char* name) {
  const spawn_resource_entry* r = spawn_resource_find(name);
  // May still be null: after a clear there is no default until a base table is read.
  return r ? r : g_default;
}
int spawn_resources_used() { return g_pool.used_count(); }

namespace {
// The check reads the structure: every group name stands for one group (the names are checked
// against the spawn group tables of the same folder).
char g_check_block;
// The result just has to differ from null for the parser to accept the entry; it points to no real
// group and must not be read through.
const spawn_group_human* check_human(const char* name) {
  return name && name[0] ? reinterpret_cast<const spawn_group_human*>(&g_check_block) : nullptr;
}
const spawn_group_vehicle* check_vehicle(const char* name) {
  return name && name[0] ? reinterpret_cast<const spawn_group_vehicle*>(&g_check_block) : nullptr;
}
}  // namespace

bool spawn_resource_table_check(const xml_node* table, const char* label) {
  g_human_find = check_human;
  g_vehicle_find = check_vehicle;
  bool ok = true;
  {
    table_problems problems{"spawn resource table", label};
    spawn_resources_clear();
    spawn_resource_read(table, -1, &problems);
    ok = problems.report();
  }
  char reason[THREAD_MESSAGE_SIZE];
  // The report's text is copied out here and set again at the end, so that it outlasts the clear.
  snprintf(reason, sizeof reason, "%s", thread_scratch_text());
  // The records now hold placeholder group pointers, so they are removed before the real finders
  // return.
  spawn_resources_clear();
  g_human_find = spawn_group_human_find;
  g_vehicle_find = spawn_group_vehicle_find;
  msg_set("%s", reason);
  return ok;
}
