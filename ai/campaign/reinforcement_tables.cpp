/*
 * Parses two XML tables into fixed storage, a pool of profiles and a base and a package array of
 * allied entries, and answers which records fit the situation. A refused row is left out without
 * disturbing the rows already kept. Clearing or reloading steps a generation counter, which makes
 * references handed out earlier resolve to null. Profiles and allied entries have separate
 * counters, so reloading one kind alone leaves references to the other valid. Squad, group and
 * mission lookups go through g_sources, whose squad lookup is replaced for the length of a table
 * check.
 */
#include "ai/campaign/reinforcement_tables.h"

#include <strings.h>

#include <algorithm>
#include <climits>

#include "ai/campaign/progression.h"
#include "ai/population/spawn_groups.h"
#include "ai/population/spawn_reservations.h"
#include "ai/population/spawn_types.h"
#include "app/gameplay_tables.h"
#include "app/table_check.h"
#include "base/hash.h"
#include "base/locked_pool.h"
#include "base/message.h"
#include "base/profile_zone.h"
#include "base/string_pool.h"
#include "base/xml.h"
#include "base/xtbl.h"
#include "world/level_objects/squad_definitions.h"

namespace {

// A name's position is its alert level, so a new order here would change which profiles
// reinforcement_profiles_find matches.
constexpr const char* ALERT_NAMES[] = {"green", "yellow", "orange", "red"};
// Listed in the order of the REINFORCEMENT_ON_FOOT, REINFORCEMENT_IN_VEHICLE and
// REINFORCEMENT_FLYER bits; the two must change together.
constexpr const char* TRAVEL_NAMES[] = {"On Foot", "In Vehicle", "Flyer"};

bool mission_running_now() { return progression_sources_get().mission_running(); }
constexpr reinforcement_table_sources DEFAULT_SOURCES{squad_definition_index_of, spawn_group_vehicle_find_crc,
                                                      mission_running_now};
reinforcement_table_sources g_sources = DEFAULT_SOURCES;

locked_pool_of<reinforcement_profile, REINFORCEMENT_PROFILES_MAX> g_profiles{"reinforcement profiles"};
char g_name_buffer[REINFORCEMENT_NAME_POOL_BYTES];
string_pool g_names;
bool g_names_attached = false;
// Starts at 1, like the allied counter, so the generation 0 of a default reference does not match
// a fresh one.
uint32_t g_generation = 1;         // of the profiles
uint32_t g_allied_generation = 1;  // of the allied arrays

korrid_reinforcement_info g_base[KORRID_REINFORCEMENTS_MAX];
korrid_reinforcement_info g_package[KORRID_REINFORCEMENTS_MAX];
// Emptying either array only sets its count to 0; the old records stay in the storage until
// overwritten, so every access must respect the count.
fixed_array<korrid_reinforcement_info> g_base_array{g_base, KORRID_REINFORCEMENTS_MAX, 0};
fixed_array<korrid_reinforcement_info> g_package_array{g_package, KORRID_REINFORCEMENTS_MAX, 0};

// The result is false in every case, so a reader can note the node and fail in a single return
// statement.
bool refuse(table_problems* problems, const xml_node* node) {
  if (problems) problems->note(node);
  return false;
}

void free_profiles() {
  // free() hands on the next record, hence the loop without a step. The profiles go before the
  // name pool is reset, because their `name` pointers lead into it.
  for (reinforcement_profile* p = g_profiles.first(); p;) p = g_profiles.free(p);
  // A new pool of names each load: names of earlier loads would otherwise fill it for good.
  if (!g_names_attached) {
    g_names.attach(g_name_buffer, sizeof g_name_buffer, "Reinforcement String Pool");
    g_names_attached = true;
  }
  g_names.reset();
  // From here on, references to the freed profiles no longer resolve, even when a new profile
  // takes the same slot.
  ++g_generation;
}

// The group is kept by its name's checksum and found at each use: a name no group carries yet
// (a package's group before the package's groups are in) answers none until one does.
uint32_t group_checksum(const xml_node* e, const char* field) {
  const char* name = xtbl_get_text(e, field);
  return name && name[0] ? name_crc(name, 0) : 0;
}

int alert_from_text(const char* text) {
  // Case is ignored, so "RED" gives 3. A null text skips the loop and gives -1 like an unknown
  // word.
  for (int i = 0; text && i < 4; ++i)
    if (strcasecmp(text, ALERT_NAMES[i]) == 0) return i;
  return -1;
}

int32_t clamp_ms(int64_t seconds, int64_t most) {
  // The product is formed in 64 bits, so a large table value cannot overflow before the clamp.
  // With a limit of 600000, 45 seconds give 45000, 900 seconds give 600000 and -5 gives 0.
  return static_cast<int32_t>(std::clamp<int64_t>(seconds * 1000, 0, most));
}

bool read_squad(reinforcement_squad_info* s, const xml_node* e, table_problems* problems) {
  *s = reinforcement_squad_info{};
  const char* def = xtbl_get_text(e, "squad_def");
  if (!def || (s->squad_def = g_sources.squad_find(def)) < 0) {
    msg_set("A \"squad_info\" names no known \"squad_def\"");
    return refuse(problems, e);
  }
  // Set before the optional field is looked at, so a squad without "casual_squad_def" uses the
  // same squad for both. A field that is present but unknown refuses the squad instead of falling
  // back.
  s->casual_squad_def = s->squad_def;
  if (const xml_node* casual = xtbl_find(e, "casual_squad_def")) {
    const char* text = xml_get_text(casual);
    if (!text || (s->casual_squad_def = g_sources.squad_find(text)) < 0) {
      msg_set("A \"squad_info\" names no known \"casual_squad_def\"");
      return refuse(problems, casual);
    }
  }
  const xml_node* partial = xtbl_find(e, "destroy_partial");
  if (!partial || !xml_get_text(partial)) {
    msg_set("A \"squad_info\" has no \"destroy_partial\"");
    return refuse(problems, e);
  }
  s->destroy_partial = xml_get_bool(partial, false);
  s->vehicle_group = group_checksum(e, "vehicle_group");
  return true;
}

bool read_squads(reinforcement_profile* p, const xml_node* list, table_problems* problems) {
  p->squad_count = 0;
  for (const xml_node* s = list ? xml_find_child(list, "squad_info") : nullptr; s;
       s = xml_find_next(list, s, "squad_info")) {
    if (p->squad_count == REINFORCEMENT_SQUADS_MAX) break;  // a fifth and later are not read
    // One bad squad refuses the whole profile. The count rises only after a good read, so it
    // covers no half-filled entry.
    if (!read_squad(&p->squads[p->squad_count], s, problems)) return false;
    ++p->squad_count;
  }
  if (p->squad_count > 0) return true;
  msg_set("A reinforcement profile's \"squad_list\" holds no squad");
  return refuse(problems, list);
}

bool read_profile(reinforcement_profile* p, const xml_node* e, table_problems* problems) {
  *p = reinforcement_profile{};
  const char* name = xtbl_get_text(e, "Name");
  const xml_node* types = xtbl_find(e, "reinforcement_type");
  const xml_node* list = xtbl_find(e, "squad_list");
  int32_t progression = 0, delay = 0;
  // These five fields are required. The two group fields further down may be missing and then give
  // checksum 0, which reinforcement_profile_usable takes as no demand.
  if (!name || !types || !list || !xtbl_read_int(&progression, e, "progression_level") ||
      !xtbl_read_int(&delay, e, "spawn_delay")) {
    msg_set("A reinforcement profile lacks a required child or a number");
    return refuse(problems, e);
  }
  p->alert_level = alert_from_text(xtbl_get_text(e, "alert_level"));
  if (p->alert_level < 0) {
    msg_set("The reinforcement profile \"%s\" has no alert level of green, yellow, orange or red", name);
    return refuse(problems, e);
  }
  p->progression_level = std::max(progression, 0);
  p->spawn_delay = clamp_ms(delay, REINFORCEMENT_SPAWN_DELAY_MAX_MS);
  p->travel_modes = xtbl_read_flags(types, TRAVEL_NAMES, 3, true);
  p->vehicle_reservation = group_checksum(e, "vehicle_reservation");
  p->required_group = group_checksum(e, "required_group");
  if (!read_squads(p, list, problems)) return false;
  // Interned last, so a profile refused for its fields or squads uses up no bytes of the name
  // pool.
  p->name = g_names.intern(name);
  if (p->name) return true;
  msg_set("The reinforcement names fill their pool of %d bytes", REINFORCEMENT_NAME_POOL_BYTES);
  return refuse(problems, e);
}

bool read_korrid(korrid_reinforcement_info* k, const xml_node* e) {
  *k = korrid_reinforcement_info{};
  const char* name = xtbl_get_text(e, "Name");
  int32_t morale = 0, delay = 0;
  if (!name || !xtbl_read_int(&morale, e, "morale_level") || !xtbl_read_int(&delay, e, "respawn_delay")) {
    msg_set("An allied reinforcement lacks a name or a number");
    return false;
  }
  // The entry's "Name" is itself the squad definition's name; the entry keeps only the index found
  // for it.
  if ((k->squad_def = g_sources.squad_find(name)) < 0) {
    msg_set("The allied reinforcement \"%s\" names no known squad", name);
    return false;
  }
  // The table gives percent: 60 becomes 0.6 and 150 is held to 1.0. Anything at or below 0 becomes
  // 0, an entry allied_pick_index does not choose.
  k->morale_level = std::clamp(static_cast<float>(morale) / 100.0f, 0.0f, 1.0f);
  k->respawn_delay = clamp_ms(delay, INT32_MAX);
  return true;
}

fixed_array<korrid_reinforcement_info>* allied_array() {
  // A package with at least one kept entry replaces the base list entirely, with no mixing. If all
  // its entries were refused, the base list serves.
  return g_package_array.count > 0 ? &g_package_array : &g_base_array;
}

int allied_pick_index(float support) {
  const fixed_array<korrid_reinforcement_info>* a = allied_array();
  int chosen = -1;
  float best = 0.0f;
  for (int i = 0; i < a->count; ++i) {
    const float m = a->items[i].morale_level;
    // With levels 0.3, 0.6, 0.6 and 0.9 and a support of 0.7, index 1 wins: 0.9 is above the
    // support, and the second 0.6 is not greater than the first. The strict comparison against a
    // starting 0 also rules out entries of level 0.
    if (m <= support && m > best) {
      best = m;
      chosen = i;
    }
  }
  // Package entries are shifted by 8 so that one number tells both array and place: entry 1 of the
  // package is 9. reinforcement_allied_resolve undoes the shift.
  return chosen < 0 ? -1 : chosen + (a == &g_package_array ? KORRID_REINFORCEMENTS_MAX : 0);
}

void allied_arrays_empty(int package) {
  ++g_allied_generation;
  // The package array is emptied on each call, so entries of a previous package cannot linger; the
  // base array survives a package load.
  g_package_array.count = 0;
  if (package < 0) g_base_array.count = 0;
}

bool group_has_held_type(uint32_t checksum) {
  const spawn_group_vehicle* g = reinforcement_group(checksum);
  // A group that is not loaded now counts the same as one without a held vehicle type.
  return g && spawn_type_any_vehicle_held(g->members.items, g->members.count);
}

// The check reads the structure: squad names stand for known rows (the data tool checks them
// against the squad table of the same folder).
int check_squad(const char* name) { return name && name[0] ? 0 : -1; }

template <typename F>
bool check_with(const char* kind, const char* label, F read) {
  // The check reads into the game's own storage, so the sources are put back and the tables
  // cleared after it. Records read here carry squad index 0 for whatever name they had and must
  // not stay. Both tables are empty afterwards, including what was loaded before.
  const reinforcement_table_sources saved = g_sources;
  g_sources.squad_find = check_squad;
  bool ok = true;
  {
    table_problems problems{kind, label};
    read(&problems);
    ok = problems.report();
  }
  g_sources = saved;
  reinforcement_tables_clear();
  return ok;
}

}  // namespace

reinforcement_table_sources& reinforcement_table_sources_get() { return g_sources; }
void reinforcement_table_sources_reset() { g_sources = DEFAULT_SOURCES; }

void reinforcement_tables_clear() {
  free_profiles();
  allied_arrays_empty(-1);
}

int reinforcement_profiles_read(const xml_node* table, table_problems* problems) {
  free_profiles();
  int kept = 0;
  for (const xml_node* e = table ? xml_find_child(table, "ReinforcementProfile") : nullptr; e;
       e = xml_find_next(table, e, "ReinforcementProfile")) {
    // The slot is taken before the row is read and given back if the row is refused, so refused
    // rows use no room and the 85 slots go to good ones.
    reinforcement_profile* p = g_profiles.take();
    if (!p) {
      msg_set("More than %d reinforcement profiles: the others are not read", REINFORCEMENT_PROFILES_MAX);
      refuse(problems, e);
      break;
    }
    if (read_profile(p, e, problems))
      ++kept;
    else
      g_profiles.free(p);
  }
  return kept;
}

int korrid_reinforcement_read(const xml_node* table, int package, table_problems* problems) {
  allied_arrays_empty(package);
  fixed_array<korrid_reinforcement_info>* into = package < 0 ? &g_base_array : &g_package_array;
  for (const xml_node* e = table ? xml_find_child(table, "korrid_reinforcement_info") : nullptr; e;
       e = xml_find_next(table, e, "korrid_reinforcement_info")) {
    korrid_reinforcement_info k;
    // A refused entry is skipped and reading goes on, whereas a full array ends the loop.
    if (!read_korrid(&k, e))
      refuse(problems, e);
    else if (bounded_array_push(into, k) < 0)
      break;  // beyond 8 entries are dropped
  }
  return into->count;
}

bool korrid_reinforcement_load(int package) {
  // Emptied before the file is opened, so a missing or damaged file leaves no entries of the
  // package loaded earlier.
  allied_arrays_empty(package);
  bool failed = false;
  xml_node* table = gameplay_table_open(KORRID_REINFORCEMENT_TABLE, package, false, &failed);
  if (!table) return !failed;
  korrid_reinforcement_read(table, package);
  xtbl_close(table);
  return true;
}

bool reinforcement_tables_load(int package) {
  const profile_zone zone("reinforcement_tables_load");
  bool failed = false;
  // The profiles come from the base file whichever package is given; only the allied table depends
  // on it.
  xml_node* table = gameplay_table_open(REINFORCEMENT_PROFILE_TABLE, -1, false, &failed);
  if (table) {
    reinforcement_profiles_read(table);
    xtbl_close(table);
  } else {
    // Without a table the old profiles still have to go, which the reader would otherwise have
    // done.
    free_profiles();
  }
  // The allied load stands first in the condition so that it runs even when the profile file
  // failed. For a package it reads only that package's file, so the base entries must come from an
  // earlier load with -1.
  return korrid_reinforcement_load(package) && !failed;
}

uint32_t reinforcement_tables_generation() { return g_generation; }
int reinforcement_profiles_used() { return g_profiles.used_count(); }
int korrid_reinforcement_count(bool package) { return (package ? g_package_array : g_base_array).count; }
const korrid_reinforcement_info* korrid_reinforcement_at(bool package, int index) {
  const fixed_array<korrid_reinforcement_info>& a = package ? g_package_array : g_base_array;
  return index >= 0 && index < a.count ? &a.items[index] : nullptr;
}

const spawn_group_vehicle* reinforcement_group(uint32_t checksum) {
  return checksum ? g_sources.group_from_checksum(checksum) : nullptr;
}

bool reinforcement_profile_usable(const reinforcement_profile* p, int group) {
  if (!p) return false;
  // This demand holds inside and outside missions and is tested before the reservation.
  if (p->required_group && !group_has_held_type(p->required_group)) return false;
  // In a mission the reservation only needs a held vehicle type; `group`, its owner and its
  // remaining room are not looked at.
  if (g_sources.mission_running()) return !p->vehicle_reservation || group_has_held_type(p->vehicle_reservation);
  if (!p->vehicle_reservation) return true;
  if (spawn_types_locked()) return false;
  const spawn_reservation_group* g = spawn_reservation_group_get(group);
  if (!g) return false;
  // Owner 0 is a free group. One owned by anybody else is refused even if it has room left.
  const bool ours = g->owner == 0 || g->owner == SPAWN_RESERVATION_OWNER_REINFORCEMENTS;
  return ours && spawn_reservation_remaining(g) > 0;
}

int reinforcement_profiles_find(int alert_level, int progression_level, int group,
                                fixed_array<const reinforcement_profile*>* out) {
  out->count = 0;
  if (progression_level < 0) return 0;
  // Levels must match exactly: a profile of level 3 does not serve at level 4. The walk stops once
  // `out` is full, so later profiles in the pool are not considered.
  for (reinforcement_profile* p = g_profiles.first(); p && out->count < out->capacity; p = g_profiles.next(p))
    if (p->alert_level == alert_level && p->progression_level == progression_level &&
        reinforcement_profile_usable(p, group))
      bounded_array_push(out, static_cast<const reinforcement_profile*>(p));
  return out->count;
}

reinforcement_profile_ref reinforcement_profile_ref_of(const reinforcement_profile* p) {
  reinforcement_profile_ref ref;
  const int index = p ? g_profiles.index_of(p) : -1;
  // A null, foreign or freed profile gives the default reference, whose index -1 resolves to null.
  if (index < 0 || !g_profiles.is_used(p)) return ref;
  ref.index = index;
  ref.generation = g_generation;
  return ref;
}

const reinforcement_profile* reinforcement_profile_resolve(reinforcement_profile_ref ref) {
  // The index is bounded before it is narrowed to 16 bits, and the generation is compared before
  // the slot is touched, since the slot may by now hold another load's profile.
  if (ref.index < 0 || ref.index >= REINFORCEMENT_PROFILES_MAX || ref.generation != g_generation) return nullptr;
  const void* record = g_profiles.record(static_cast<uint16_t>(ref.index));
  // The generation does not change when a refused row's slot is given back, so the slot itself
  // must also be in use.
  return g_profiles.is_used(record) ? static_cast<const reinforcement_profile*>(record) : nullptr;
}

const korrid_reinforcement_info* korrid_reinforcement_pick(float support) {
  korrid_reinforcement_ref ref;
  // The pointer is good only until the allied arrays are next emptied; to keep the choice longer,
  // hold the reference from reinforcement_allied_pick.
  return reinforcement_allied_pick(support, &ref) ? reinforcement_allied_resolve(ref) : nullptr;
}

bool reinforcement_allied_pick(float support, korrid_reinforcement_ref* out) {
  *out = korrid_reinforcement_ref{};
  const int index = allied_pick_index(support);
  if (index < 0) return false;
  out->index = index;
  out->generation = g_allied_generation;
  return true;
}

const korrid_reinforcement_info* reinforcement_allied_resolve(korrid_reinforcement_ref ref) {
  if (ref.index < 0 || ref.generation != g_allied_generation) return nullptr;
  // Index 9 becomes entry 1 of the package array. korrid_reinforcement_at checks the upper bound
  // and answers null past the array's count.
  return ref.index < KORRID_REINFORCEMENTS_MAX ? korrid_reinforcement_at(false, ref.index)
                                               : korrid_reinforcement_at(true, ref.index - KORRID_REINFORCEMENTS_MAX);
}

bool reinforcement_profile_check(const xml_node* table, const char* label) {
  return check_with("reinforcement profile table", label,
                    [table](table_problems* problems) { reinforcement_profiles_read(table, problems); });
}

bool korrid_reinforcement_check(const xml_node* table, const char* label) {
  // Read as the base table (-1), which empties both arrays first.
  return check_with("allied reinforcement table", label,
                    [table](table_problems* problems) { korrid_reinforcement_read(table, -1, problems); });
}

bool reinforcement_tables_check_register() {
  return table_check_register(REINFORCEMENT_PROFILE_TABLE, reinforcement_profile_check) &&
         table_check_register(KORRID_REINFORCEMENT_TABLE, korrid_reinforcement_check);
}
