/*
 * Keeps two clamped integer levels, a mission's own level and a cheat flag as shared state, and
 * answers queries by layers: the cheat first, then the running mission, then the district or the
 * stored level. The tech level is read from and written to the saved world instead. District,
 * mission, cheat permission and item lookups go through g_sources, so a table check can swap in
 * its own item lookup and put the old one back. Saving and reading share one field order, and the
 * tech rows are gathered in a local array before they replace the live ones.
 */
#include "ai/campaign/progression.h"

#include <algorithm>
#include <cmath>

#include "ai/campaign/loadouts.h"
#include "ai/campaign/squad_progression.h"
#include "ai/population/spawn_resources.h"
#include "app/gameplay_tables.h"
#include "app/match_state.h"
#include "app/mission_flow.h"
#include "app/table_check.h"
#include "base/cfile.h"
#include "base/message.h"
#include "base/profile_zone.h"
#include "base/xml.h"
#include "base/xtbl.h"
#include "weapons/item_table.h"
#include "world/district_control.h"
#include "world/districts.h"
#include "world/level/saved_world.h"
#include "world/territories.h"

namespace {

int g_viz = 0;
int g_vururedo = 0;
// Kept apart from g_viz so that setting a mission's level does not overwrite the campaign's; it is
// not part of the save record.
int g_mission_viz = 0;
bool g_cheat = false;

tech_level_entry g_tech[TECH_LEVEL_ENTRIES];
int g_tech_count = 0;

int world_district_progression() {
  const district_info* d = district_record(player_district());
  return d ? d->min_progression_viz : -1;
}
bool world_mission_running() { return mission_flow.running_mission >= 0; }
bool world_cheat_allowed() { return !multi_match_active(); }
const item_info* table_item_find(const char* name) { return item_info_find(name); }

constexpr progression_sources DEFAULT_SOURCES{world_district_progression, world_mission_running, world_cheat_allowed,
                                              table_item_find};
progression_sources g_sources = DEFAULT_SOURCES;

int clamp_level(int level) { return std::clamp(level, 0, PROGRESSION_LEVEL_MAX); }
// The flag stays set through a multiplayer match but counts only while cheat_allowed answers true.
bool cheat_on() { return g_cheat && g_sources.cheat_allowed(); }

void note(table_problems* problems, const xml_node* node) {
  if (problems) problems->note(node);
}

}  // namespace

progression_sources& progression_sources_get() { return g_sources; }
void progression_sources_reset() { g_sources = DEFAULT_SOURCES; }

void progression_reset() {
  // The tech level is not touched here, as it lives in saved_world().
  g_viz = g_vururedo = g_mission_viz = 0;
  g_cheat = false;
}

float allied_tech_level_get() {
  const saved_world_state& w = saved_world();
  return cheat_on() ? w.progression_max : w.progression;
}

void viz_progression_set(int level) { g_viz = clamp_level(level); }

int viz_progression_here() {
  const int district = g_sources.district_progression();
  // With 3 stored, a district of 5 answers 5, a district of 2 answers 3, and -1 or an out-of-range
  // 9 also leaves 3. g_viz itself is not changed, so the raise ends when the player leaves the
  // district.
  return district >= 0 && district <= PROGRESSION_LEVEL_MAX && district > g_viz ? district : g_viz;
}

int viz_progression_get() {
  // The cheat is tested first, so it wins even inside a mission. A mission's level replaces the
  // stored one outright and may be lower: 5 stored with a mission level of 2 answers 2, whatever
  // the district says.
  if (cheat_on()) return PROGRESSION_LEVEL_MAX;
  if (g_sources.mission_running()) return g_mission_viz;
  return viz_progression_here();
}

void viz_progression_mission_set(int level) { g_mission_viz = clamp_level(level); }
int viz_progression_mission_get() { return g_mission_viz; }

void viz_progression_raise(int level) {
  if (viz_progression_get() < level) g_viz = clamp_level(level);
}

void vururedo_progression_set(int level) { g_vururedo = clamp_level(level); }
int vururedo_progression_get() { return cheat_on() ? PROGRESSION_LEVEL_MAX : g_vururedo; }

void vururedo_progression_raise(int level) {
  if (vururedo_progression_get() < level) g_vururedo = clamp_level(level);
}

void allied_tech_level_raise(float value) {
  // A NaN fails this comparison and is dropped.
  if (value > allied_tech_level_get()) world_set_progression_level(value);
}

void allied_tech_level_change(float change) {
  // Adds to the stored level rather than to allied_tech_level_get(), which would carry the maximum
  // into the world whenever the cheat is on.
  if (std::isfinite(change)) world_set_progression_level(saved_world().progression + change);
}
int viz_progression_stored() { return g_viz; }
int vururedo_progression_stored() { return g_vururedo; }

void progression_max_technology_set(bool on) { g_cheat = on; }
bool progression_max_technology() { return g_cheat; }

bool progression_save(cfile* file) {
  // The field order must match progression_read. The first failed write ends the chain, and the
  // result is then false.
  return cf_write_float(allied_tech_level_get(), file) && cf_write_int(g_vururedo, file) && cf_write_int(g_viz, file);
}

bool progression_read(cfile* file, progression_saved* out) {
  out->tech = cf_read_float(file);
  out->vururedo = cf_read_int(file);
  out->viz = cf_read_int(file);
  // One test after the last read covers all three fields, so `out` may hold partial values when
  // this answers false.
  if (cf_get_error(file) != 0) return msg_set("saved progression levels are cut short"), false;
  if (!std::isfinite(out->tech)) return msg_set("saved tech level is not a number"), false;
  return true;
}

bool progression_load(cfile* file) {
  // Read into a local record first, so a refused one leaves the current levels as they were.
  progression_saved saved;
  if (!progression_read(file, &saved)) return false;
  world_set_progression_level(saved.tech);
  g_vururedo = clamp_level(saved.vururedo);
  g_viz = clamp_level(saved.viz);
  return true;
}

void progression_save_install() {
  saved_world_section_install(PROGRESSION_SAVE_SECTION, progression_save, progression_load);
}

int tech_level_table_read(const xml_node* table, table_problems* problems) {
  tech_level_entry read[TECH_LEVEL_ENTRIES];
  int n = 0;
  // Takes the first five rows in file order, before the sort; a sixth row is ignored even if its
  // value is the smallest.
  for (const xml_node* e = table ? xml_find_child(table, "Tech_level") : nullptr; e && n < TECH_LEVEL_ENTRIES;
       e = xml_find_next(table, e, "Tech_level")) {
    tech_level_entry& entry = read[n++];
    entry = tech_level_entry{};
    xtbl_try_read_float(&entry.value, e, "Tech_level_value");
    const char* name = xtbl_get_text(e, "Name");
    if (!name || !name[0]) {
      // The row still counts towards n and keeps a null item, so users of tech_level_entry_at must
      // test `item` as well as the entry.
      msg_set("A tech level without \"Name\" keeps no item");
      note(problems, e);
    } else if (!(entry.item = g_sources.item_find(name))) {
      msg_set("The tech level item \"%s\" is not in the item table", name);
      note(problems, e);
    }
  }
  if (table && n < TECH_LEVEL_ENTRIES) {
    msg_set("The tech level table holds %d of its %d rows", n, TECH_LEVEL_ENTRIES);
    note(problems, table);
  }
  // A stable exchange sort by value, smallest first.
  for (int i = 1; i < n; ++i)
    for (int j = i; j > 0 && read[j].value < read[j - 1].value; --j) std::swap(read[j], read[j - 1]);
  // Slots from n on may keep rows of an earlier read; g_tech_count hides them from
  // tech_level_entry_at.
  for (int i = 0; i < n; ++i) g_tech[i] = read[i];
  g_tech_count = n;
  return n;
}

bool tech_level_table_load() {
  const profile_zone zone("tech_level_table_load");
  bool failed = false;
  xml_node* table = gameplay_table_open(TECH_LEVEL_TABLE, -1, false, &failed);
  // No table without the failure flag counts as success, and rows loaded earlier then stay in
  // place.
  if (!table) return !failed;
  tech_level_table_read(table);
  xtbl_close(table);
  return true;
}

const tech_level_entry* tech_level_entry_at(int index) {
  return index >= 0 && index < g_tech_count ? &g_tech[index] : nullptr;
}
int tech_level_count() { return g_tech_count; }
void tech_level_table_clear() { g_tech_count = 0; }

bool progression_tables_check_register() {
  return table_check_register(TECH_LEVEL_TABLE, tech_level_table_check) &&
         table_check_register(LOADOUT_TABLE, loadout_table_check) &&
         table_check_register(SQUAD_PROGRESSION_TABLE, squad_progression_check) &&
         table_check_register(SPAWN_RESOURCE_TABLE, spawn_resource_table_check);
}

namespace {
// The check reads the structure: every item name stands for one item (the names are checked
// against the item table of the same folder).
const item_info* check_item(const char* name) {
  // The result is a name in disguise: it may be compared with null but must not be read as an
  // item.
  return name && name[0] ? reinterpret_cast<const item_info*>(name) : nullptr;
}
}  // namespace

bool tech_level_table_check(const xml_node* table, const char* label) {
  // The whole set is copied, so the sources in use come back afterwards, even if they were not the
  // defaults.
  const progression_sources saved = g_sources;
  g_sources.item_find = check_item;
  bool ok = true;
  {
    table_problems problems{"tech level table", label};
    tech_level_table_read(table, &problems);
    ok = problems.report();
  }
  g_sources = saved;
  // The rows just read hold disguised names for items and must not outlive the check. Rows loaded
  // before it are gone too, so the game's table needs a fresh load after a check.
  tech_level_table_clear();
  return ok;
}
