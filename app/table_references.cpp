/*
 * Checks that names written in one table exist as rows of another. REFERENCES lists the rules;
 * check_with picks those for the file's name, gets each target's names through a target_cache and
 * walks the matching records with check_below, which counts the names not found. Targets are
 * tables read by row name, or files with a registered reader that yields CRCs. That reader list is
 * shared by all checks, so readers and replacement paths have to be set before a check that needs
 * them. The outcome is a bool, with the text of a failure in the thread's message buffer.
 */
#include "app/table_references.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/cfile.h"
#include "base/hash.h"
#include "base/message.h"
#include "base/path.h"
#include "base/xml.h"
#include "base/xtbl.h"

namespace {

// Rows are tried in this order, which decides the problem reported first. File names match without
// case, but record and field must be spelled exactly: "Door_open" in vehicle_interactions.xtbl and
// "Door_Open" in vehicles.xtbl are different elements. Spell a table the same way in each of its
// rows, since table_references_check_all compares them exactly to open it once.
const table_reference REFERENCES[] = {
    {"weapons.xtbl", "Weapon", "Explosion", "explosions.xtbl"},
    {"weapons.xtbl", "Weapon", "AIExplosion", "explosions.xtbl"},
    {"weapons.xtbl", "Weapon", "Item_3d", "items_3d.xtbl"},
    {"weapons.xtbl", "Weapon", "Model", "items_3d.xtbl"},
    {"weapons.xtbl", "Weapon", "Inventory_Item", "items_inventory.xtbl"},
    {"weapons.xtbl", "Weapon", "NPC_Firing_Pattern", "weapon_firing_patterns.xtbl"},
    {"weapons.xtbl", "Weapon", "NPC_Aim_Drift", "aim_drift.xtbl"},
    {"weapons.xtbl", "Weapon", "Muzzle_Flash", "effects.xtbl"},
    {"weapons.xtbl", "Weapon", "Muzzle_Smoke", "effects.xtbl"},
    {"weapons.xtbl", "Weapon", "Tracer_Effect", "effects.xtbl"},
    {"weapons.xtbl", "Weapon", "Attached_Effect", "effects.xtbl"},
    {"weapons.xtbl", "Weapon", "Attached_Effect2", "effects.xtbl"},
    {"weapons.xtbl", "Weapon", "Attached_Effect3", "effects.xtbl"},
    {"weapons.xtbl", "Weapon", "Special_Effect", "effects.xtbl"},
    {"weapons.xtbl", "Weapon", "Secondary_Special_Effect", "effects.xtbl"},
    {"weapons.xtbl", "Weapon", "Special_Hit_Effect", "effects.xtbl"},
    {"weapons.xtbl", "Weapon", "Fire_Camera_Shake", "camera_shake.xtbl"},
    {"weapons.xtbl", "Weapon", "Player_Hit_Camera_Shake", "camera_shake.xtbl"},
    {"explosions.xtbl", "Explosion", "Element", "effects.xtbl"},
    {"explosions.xtbl", "Explosion", "Effect", "effects.xtbl"},
    {"effects.xtbl", "Effect", "visual", "vfx.xtbl"},
    {"zvk_effect_materials.xtbl", "Material", "Effect", "effects.xtbl"},
    {"zvk_effect_materials.xtbl", "Material", "DustTrail", "effects.xtbl"},
    {"zvk_effect_materials.xtbl", "Material", "FireTrail", "effects.xtbl"},
    {"zvk_effect_materials.xtbl", "Material", "driving_front_effect", "effects.xtbl"},
    {"zvk_effect_materials.xtbl", "Material", "driving_back_effect", "effects.xtbl"},
    {"turrets.xtbl", "Turret", "Weapon", "weapons.xtbl"},
    {"turrets.xtbl", "Turret", "SecondaryWeapon", "weapons.xtbl"},
    {"salvage.xtbl", "Salvage", "Item_3d", "items_3d.xtbl"},
    {"spawn_group_human.xtbl", "spawn_group_human", "human_type", "character.xtbl"},
    {"spawn_group_vehicle.xtbl", "spawn_group_vehicle", "vehicle_type", "vehicles.xtbl"},
    {"tech_level.xtbl", "Tech_level", "Name", "items_3d.xtbl"},
    {"squad_loadout.xtbl", "squad_loadout", "weapon_type", "items_inventory.xtbl"},
    {"squad_progression.xtbl", "squad_progression", "human_type", "character.xtbl"},
    {"squad_progression.xtbl", "squad_progression", "weapon_type", "squad_loadout.xtbl"},
    {"reinforcement_profile.xtbl", "ReinforcementProfile", "squad_def", "squads.xtbl"},
    {"reinforcement_profile.xtbl", "ReinforcementProfile", "casual_squad_def", "squads.xtbl"},
    {"korrid_reinforcement.xtbl", "korrid_reinforcement_info", "Name", "squads.xtbl"},
    {"squads.xtbl", "Squads", "special_npc", "character.xtbl"},
    {"Ambient_spawn_behavior.xtbl", "Behaviors", "Ambient_Prop", "Ambient_Prop_Info.xtbl"},
    {"ambient_spawn_info.xtbl", "ambient_spawn_info", "npc_spawn_group", "spawn_group_human.xtbl"},
    {"ambient_spawn_info.xtbl", "ambient_spawn_info", "vehicle_spawn_group", "spawn_group_vehicle.xtbl"},
    {"ambient_spawn_info.xtbl", "ambient_spawn_info", "default_ambient_behavior", "Ambient_spawn_behavior.xtbl"},
    // The foley sounds the tables name: names of the foley data, by the CRC of the exact text.
    {"weapons.xtbl", "Weapon", "Fire_Sound", TABLE_FOLEY_DATA},
    {"weapons.xtbl", "Weapon", "Sound", TABLE_FOLEY_DATA},
    {"weapons.xtbl", "Weapon", "Reload_Sound", TABLE_FOLEY_DATA},
    {"weapons.xtbl", "Weapon", "No_Ammo_Sound", TABLE_FOLEY_DATA},
    {"weapons.xtbl", "Weapon", "Flyby_Sound", TABLE_FOLEY_DATA},
    {"effects.xtbl", "Effect", "sound", TABLE_FOLEY_DATA},
    {"explosions.xtbl", "Explosion", "sound", TABLE_FOLEY_DATA},
    {"footsteps.xtbl", "Footsteps", "Walk", TABLE_FOLEY_DATA},
    {"footsteps.xtbl", "Footsteps", "Run", TABLE_FOLEY_DATA},
    {"footsteps.xtbl", "Footsteps", "Jump", TABLE_FOLEY_DATA},
    {"footsteps.xtbl", "Footsteps", "Land", TABLE_FOLEY_DATA},
    {"items_3d.xtbl", "Item", "Touch_Sound", TABLE_FOLEY_DATA},
    {"items_3d.xtbl", "Item", "Touch_Sound_2", TABLE_FOLEY_DATA},
    {"items_3d.xtbl", "Item", "Collision_Sound", TABLE_FOLEY_DATA},
    {"vehicle_wheel_surface_effects.xtbl", "Vehicle_wheel_surface_effect", "Skid_foley", TABLE_FOLEY_DATA},
    {"vehicle_wheel_surface_effects.xtbl", "Vehicle_wheel_surface_effect", "Peel_foley", TABLE_FOLEY_DATA},
    {"vehicle_wheel_surface_effects.xtbl", "Vehicle_wheel_surface_effect", "Brake_foley", TABLE_FOLEY_DATA},
    {"vehicle_wheel_surface_effects.xtbl", "Vehicle_wheel_surface_effect", "Brake_light_foley", TABLE_FOLEY_DATA},
    {"vehicle_wheel_surface_effects.xtbl", "Vehicle_wheel_surface_effect", "Tire_motion_foley", TABLE_FOLEY_DATA},
    {"vehicle_interactions.xtbl", "Vehicle", "Door_open", TABLE_FOLEY_DATA},
    {"vehicle_interactions.xtbl", "Vehicle", "Door_close", TABLE_FOLEY_DATA},
    {"turrets.xtbl", "Turret", "Turning_loop_cue", TABLE_FOLEY_DATA},
    {"turrets.xtbl", "Turret", "Door_Open_Cue", TABLE_FOLEY_DATA},
    {"turrets.xtbl", "Turret", "Door_Close_Cue", TABLE_FOLEY_DATA},
    {"turrets.xtbl", "Turret", "Firing_Pattern_Prefix", TABLE_FOLEY_DATA},
    // The attack-loop-release sounds' layers.
    {"foley_alr.xtbl", "Attack_Loop_Release", "Near_Attack", TABLE_FOLEY_DATA},
    {"foley_alr.xtbl", "Attack_Loop_Release", "Near_Loop", TABLE_FOLEY_DATA},
    {"foley_alr.xtbl", "Attack_Loop_Release", "Near_Release", TABLE_FOLEY_DATA},
    {"foley_alr.xtbl", "Attack_Loop_Release", "Far_Attack", TABLE_FOLEY_DATA},
    {"foley_alr.xtbl", "Attack_Loop_Release", "Far_Loop", TABLE_FOLEY_DATA},
    {"foley_alr.xtbl", "Attack_Loop_Release", "Far_Release", TABLE_FOLEY_DATA},
    // The vehicles' foley sounds (their sections' "Foley" or "Foleys").
    {"vehicles.xtbl", "Vehicle", "Engine_Start", TABLE_FOLEY_DATA},
    {"vehicles.xtbl", "Vehicle", "Engine_Off", TABLE_FOLEY_DATA},
    {"vehicles.xtbl", "Vehicle", "Engine_Peel", TABLE_FOLEY_DATA},
    {"vehicles.xtbl", "Vehicle", "Gear_Shift", TABLE_FOLEY_DATA},
    {"vehicles.xtbl", "Vehicle", "Gear_Grind", TABLE_FOLEY_DATA},
    {"vehicles.xtbl", "Vehicle", "Horn", TABLE_FOLEY_DATA},
    {"vehicles.xtbl", "Vehicle", "Low_Impact", TABLE_FOLEY_DATA},
    {"vehicles.xtbl", "Vehicle", "High_Impact", TABLE_FOLEY_DATA},
    {"vehicles.xtbl", "Vehicle", "Scraping", TABLE_FOLEY_DATA},
    {"vehicles.xtbl", "Vehicle", "Corpse_Impact", TABLE_FOLEY_DATA},
    {"vehicles.xtbl", "Vehicle", "Component_Impact", TABLE_FOLEY_DATA},
    {"vehicles.xtbl", "Vehicle", "Wheel_Impact", TABLE_FOLEY_DATA},
    {"vehicles.xtbl", "Vehicle", "Chassis_Land_Low", TABLE_FOLEY_DATA},
    {"vehicles.xtbl", "Vehicle", "Chassis_Land_High", TABLE_FOLEY_DATA},
    {"vehicles.xtbl", "Vehicle", "Pass_By", TABLE_FOLEY_DATA},
    {"vehicles.xtbl", "Vehicle", "Door_Open", TABLE_FOLEY_DATA},
    {"vehicles.xtbl", "Vehicle", "Door_Close", TABLE_FOLEY_DATA},
    {"vehicle_groups.xtbl", "Vehicle_Group", "Engine_Start", TABLE_FOLEY_DATA},
    {"vehicle_groups.xtbl", "Vehicle_Group", "Engine_Off", TABLE_FOLEY_DATA},
    {"vehicle_groups.xtbl", "Vehicle_Group", "Engine_Peel", TABLE_FOLEY_DATA},
    {"vehicle_groups.xtbl", "Vehicle_Group", "Gear_Shift", TABLE_FOLEY_DATA},
    {"vehicle_groups.xtbl", "Vehicle_Group", "Gear_Grind", TABLE_FOLEY_DATA},
    {"vehicle_groups.xtbl", "Vehicle_Group", "Horn", TABLE_FOLEY_DATA},
    {"vehicle_groups.xtbl", "Vehicle_Group", "Low_Impact", TABLE_FOLEY_DATA},
    {"vehicle_groups.xtbl", "Vehicle_Group", "High_Impact", TABLE_FOLEY_DATA},
    {"vehicle_groups.xtbl", "Vehicle_Group", "Scraping", TABLE_FOLEY_DATA},
    {"vehicle_groups.xtbl", "Vehicle_Group", "Corpse_Impact", TABLE_FOLEY_DATA},
    {"vehicle_groups.xtbl", "Vehicle_Group", "Component_Impact", TABLE_FOLEY_DATA},
    {"vehicle_groups.xtbl", "Vehicle_Group", "Wheel_Impact", TABLE_FOLEY_DATA},
    {"vehicle_groups.xtbl", "Vehicle_Group", "Chassis_Land_Low", TABLE_FOLEY_DATA},
    {"vehicle_groups.xtbl", "Vehicle_Group", "Chassis_Land_High", TABLE_FOLEY_DATA},
    {"vehicle_groups.xtbl", "Vehicle_Group", "Pass_By", TABLE_FOLEY_DATA},
    {"vehicle_groups.xtbl", "Vehicle_Group", "Door_Open", TABLE_FOLEY_DATA},
    {"vehicle_groups.xtbl", "Vehicle_Group", "Door_Close", TABLE_FOLEY_DATA},
    {"vehicle_defaults.xtbl", "Defaults", "Engine_Start", TABLE_FOLEY_DATA},
    {"vehicle_defaults.xtbl", "Defaults", "Engine_Off", TABLE_FOLEY_DATA},
    {"vehicle_defaults.xtbl", "Defaults", "Engine_Peel", TABLE_FOLEY_DATA},
    {"vehicle_defaults.xtbl", "Defaults", "Gear_Shift", TABLE_FOLEY_DATA},
    {"vehicle_defaults.xtbl", "Defaults", "Gear_Grind", TABLE_FOLEY_DATA},
    {"vehicle_defaults.xtbl", "Defaults", "Horn", TABLE_FOLEY_DATA},
    {"vehicle_defaults.xtbl", "Defaults", "Low_Impact", TABLE_FOLEY_DATA},
    {"vehicle_defaults.xtbl", "Defaults", "High_Impact", TABLE_FOLEY_DATA},
    {"vehicle_defaults.xtbl", "Defaults", "Scraping", TABLE_FOLEY_DATA},
    {"vehicle_defaults.xtbl", "Defaults", "Corpse_Impact", TABLE_FOLEY_DATA},
    {"vehicle_defaults.xtbl", "Defaults", "Component_Impact", TABLE_FOLEY_DATA},
    {"vehicle_defaults.xtbl", "Defaults", "Wheel_Impact", TABLE_FOLEY_DATA},
    {"vehicle_defaults.xtbl", "Defaults", "Chassis_Land_Low", TABLE_FOLEY_DATA},
    {"vehicle_defaults.xtbl", "Defaults", "Chassis_Land_High", TABLE_FOLEY_DATA},
    {"vehicle_defaults.xtbl", "Defaults", "Pass_By", TABLE_FOLEY_DATA},
    {"vehicle_defaults.xtbl", "Defaults", "Door_Open", TABLE_FOLEY_DATA},
    {"vehicle_defaults.xtbl", "Defaults", "Door_Close", TABLE_FOLEY_DATA},
};
// Sizes the list of tables already visited: there can be no more distinct tables than rules.
constexpr int REFERENCE_COUNT = int(sizeof(REFERENCES) / sizeof(REFERENCES[0]));

// The readers of targets that are not tables: each gives the CRCs of the names the file holds.
struct target_reader {
  // Null marks a free slot. The pointer is kept as given, so the string has to outlive the slot's
  // use; the constant TABLE_FOLEY_DATA does.
  const char* target = nullptr;
  table_target_reader_fn read = nullptr;
  std::string path;  // read in place of the file beside the checked table; empty for that one
};
target_reader g_target_readers[TABLE_TARGET_READERS_MAX];

target_reader* target_reader_find(const char* target) {
  for (target_reader& r : g_target_readers)
    if (r.target && target && strcasecmp(r.target, target) == 0) return &r;
  return nullptr;
}

table_target_reader_fn target_reader_of(const char* target) {
  const target_reader* r = target_reader_find(target);
  return r ? r->read : nullptr;
}

// Where a rule's target is read: the file given in its place, or the one in the folder.
std::string target_path(const char* folder, const char* target) {
  const target_reader* r = target_reader_find(target);
  if (r && !r->path.empty()) return r->path;
  // Plain joining, with no separator added: "data/" and "effects.xtbl" give "data/effects.xtbl",
  // while "data" would give "dataeffects.xtbl". A null folder counts as empty.
  return std::string(folder ? folder : "") + target;
}

// A table's own name matches the rule's, or its "dlcNN_" variant does.
bool names_table(const char* file_name, const char* table) {
  if (strcasecmp(file_name, table) == 0) return true;
  // The length test keeps indexes 5 and 6 inside the string. For "dlc01_weapons.xtbl" the
  // comparison starts at index 6, on "weapons.xtbl".
  return strncasecmp(file_name, "dlc", 3) == 0 && std::strlen(file_name) > 6 && file_name[5] == '_' &&
         strcasecmp(file_name + 6, table) == 0;
}

// The target tables' names (or, for a file of another kind, the CRCs of its names), each file read
// once per check.
struct target_cache {
  struct entry {
    std::string path;
    // False is remembered as well, so a target that is missing or does not read is tried once per
    // cache, not once per rule.
    bool present = false;
    std::vector<std::string> names;
    bool by_crc = false;
    std::vector<uint32_t> crcs;
  };
  // names_of hands out pointers into this vector and may grow it, so a returned entry holds only
  // until the next call. check_with finishes with one before it asks for another.
  std::vector<entry> entries;

  // The names of the target at `path`, or null when it does not exist.
  const entry* names_of(const std::string& path, const char* target) {
    // The full path is the key. The nine weapon rules that name effects.xtbl thus share one read
    // of it.
    for (const entry& e : entries)
      if (e.path == path) return e.present ? &e : nullptr;
    entry& e = entries.emplace_back();
    e.path = path;
    if (table_target_reader_fn read = target_reader_of(target)) {
      e.by_crc = true;
      // The file is tested first, so the reader is not called for one that does not exist. A
      // reader that fails leaves the entry absent, and the rule is skipped.
      e.present = cf_file_exists(path.c_str()) && read(path.c_str(), &e.crcs);
    } else {
      e.present = table_row_names(path.c_str(), &e.names);
    }
    return e.present ? &e : nullptr;
  }
};

// Table rows match without case, as "big_boom" matches "Big_Boom". For a file read by CRC the
// exact text is hashed, so its reader has to supply values made the same way as crc_string(name,
// 0).
bool holds(const target_cache::entry& target, const char* name) {
  if (target.by_crc) {
    const uint32_t crc = crc_string(name, 0);
    for (uint32_t c : target.crcs)
      if (c == crc) return true;
    return false;
  }
  for (const std::string& n : target.names)
    if (strcasecmp(n.c_str(), name) == 0) return true;
  return false;
}

// One rule applied to one record. It borrows its pointers for a single turn of check_with's loop,
// and dangling starts at 0 for each record.
struct check_state {
  const char* label;
  const char* record_name;
  const table_reference* rule;
  const target_cache::entry* names;
  int dangling = 0;
};

// Every element named by the rule's field at any depth below `node`.
void check_below(const xml_node* node, check_state& state, int depth) {
  // Bounds the recursion; elements nested deeper than the limit are not examined.
  if (depth > XML_MAX_DEPTH) return;
  // Starts at the children, so the record element itself is not compared with the field. A rule on
  // "Name", such as that of tech_level.xtbl, tests the record's own name.
  for (const xml_node* child = node->child; child; child = child->next) {
    if (std::strcmp(child->name, state.rule->field) == 0 && child->text && child->text[0] &&
        !holds(*state.names, child->text)) {
      // The message buffer takes the record's first bad name, while the debug output gets each
      // one.
      if (state.dangling++ == 0)
        msg_set("%s, %s \"%s\" (line %d): %s \"%s\" names no row of %s", state.label, state.rule->record,
                state.record_name, child->line, state.rule->field, child->text, state.rule->target);
      debug_printf("%s, %s \"%s\" (line %d): %s \"%s\" names no row of %s\n", state.label, state.rule->record,
                   state.record_name, child->line, state.rule->field, child->text, state.rule->target);
    }
    check_below(child, state, depth + 1);
  }
}

// Runs a matching rule over the whole table before the next rule. A bad Explosion in the tenth
// weapon is therefore reported ahead of a bad AIExplosion in the first. A null table or label
// leaves nothing to check and passes.
bool check_with(const xml_node* parsed, const char* label, const char* folder, target_cache* targets) {
  if (!parsed || !label) return true;
  const char* file_name = path_get_filename(label);
  int dangling = 0;
  std::string first;
  for (const table_reference& rule : REFERENCES) {
    if (!names_table(file_name, rule.table)) continue;
    const target_cache::entry* names = targets->names_of(target_path(folder, rule.target), rule.target);
    // An absent target skips its rule, so names pointing to it are not counted as dangling.
    if (!names) continue;
    for (const xml_node* record = parsed->child; record; record = record->next) {
      if (std::strcmp(record->name, rule.record) != 0) continue;
      // Used for the message; a record without a Name is still checked, under an empty one.
      const char* name = xtbl_get_text(record, "Name");
      check_state state{label, name ? name : "", &rule, names};
      check_below(record, state, 0);
      // Copied at once, because the next record with a bad name overwrites the buffer.
      if (state.dangling > 0 && first.empty()) first = thread_scratch_text();
      dangling += state.dangling;
    }
  }
  if (dangling == 0) return true;
  // Three bad names give the first and "and 2 more". With one, the next line replaces this by the
  // bare message.
  msg_set("%s (and %d more names of rows that do not exist)", first.c_str(), dangling - 1);
  if (dangling == 1) msg_set("%s", first.c_str());
  return false;
}

}  // namespace

// The cache lives for this call, so a later check reads the target files afresh and sees changes
// to them.
bool table_references_check(const xml_node* parsed, const char* label, const char* folder) {
  target_cache targets;
  return check_with(parsed, label, folder, &targets);
}

bool table_references_check_all() {
  // One cache for the whole run: effects.xtbl, named by rules of weapons, explosions and
  // zvk_effect_materials, is read once as a target.
  target_cache targets;
  const char* checked[REFERENCE_COUNT] = {};
  int count = 0;
  for (const table_reference& rule : REFERENCES) {
    bool seen = false;
    // Rows of one table need not be adjacent: weapons.xtbl comes back among the foley rules.
    for (int i = 0; i < count; ++i) seen = seen || std::strcmp(checked[i], rule.table) == 0;
    if (seen) continue;
    checked[count++] = rule.table;
    // A missing table is passed over, but one that exists and does not open ends the run with
    // false.
    if (!cf_file_exists(rule.table)) continue;
    xml_node* table = xtbl_open(rule.table);
    if (!table) return false;
    const bool ok = check_with(table, rule.table, "", &targets);
    // Taken before xtbl_close and set again after it, so that the reason survives whatever closing
    // does to the buffer.
    std::string reason = thread_scratch_text();
    xtbl_close(table);
    // Stops at the first table with a bad name; those after it are not opened.
    if (!ok) return msg_set("%s", reason.c_str()), false;
  }
  return true;
}

// A second registration of a target, whatever its case, swaps the reader and keeps a path already
// set. A new one takes the first free slot, so with TABLE_TARGET_READERS_MAX at 4 a fifth distinct
// target is refused with a message; a null argument is refused without one.
bool table_references_target_register(const char* target, table_target_reader_fn read) {
  if (!target || !read) return false;
  for (target_reader& r : g_target_readers) {
    if (r.target && strcasecmp(r.target, target) == 0) {
      r.read = read;
      return true;
    }
  }
  for (target_reader& r : g_target_readers) {
    if (r.target) continue;
    r.target = target;
    r.read = read;
    return true;
  }
  return msg_set("The table references' target readers are full (%d)", TABLE_TARGET_READERS_MAX), false;
}

table_target_reader_fn table_references_target_reader(const char* target) { return target_reader_of(target); }

// Does nothing for a target that has no registered reader, so registration has to come first. An
// empty path works like null.
void table_references_set_target_path(const char* target, const char* path) {
  if (target_reader* r = target_reader_find(target)) r->path = path ? path : "";
}

// Takes records of whatever element name, keeps duplicates and skips those without a Name.
bool table_row_names(const char* path, std::vector<std::string>* names) {
  xml_node* table = xtbl_open(path);
  if (!table) return false;
  for (const xml_node* record = table->child; record; record = record->next)
    if (const char* name = xtbl_get_text(record, "Name")) names->push_back(name);
  // The names are std::string copies by now, so they do not depend on the table being closed.
  xtbl_close(table);
  return true;
}
