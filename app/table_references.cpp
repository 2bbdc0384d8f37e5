#include "app/table_references.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/cfile.h"
#include "base/message.h"
#include "base/path.h"
#include "base/xml.h"
#include "base/xtbl.h"

namespace {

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
};
constexpr int REFERENCE_COUNT = int(sizeof(REFERENCES) / sizeof(REFERENCES[0]));

// A table's own name matches the rule's, or its "dlcNN_" variant does.
bool names_table(const char* file_name, const char* table) {
  if (strcasecmp(file_name, table) == 0) return true;
  return strncasecmp(file_name, "dlc", 3) == 0 && std::strlen(file_name) > 6 && file_name[5] == '_' &&
         strcasecmp(file_name + 6, table) == 0;
}

// The target tables' names, each file read once per check.
struct target_cache {
  struct entry {
    std::string path;
    bool present = false;
    std::vector<std::string> names;
  };
  std::vector<entry> entries;

  // The names of the table at `path`, or null when it does not exist.
  const std::vector<std::string>* names_of(const std::string& path) {
    for (const entry& e : entries)
      if (e.path == path) return e.present ? &e.names : nullptr;
    entry& e = entries.emplace_back();
    e.path = path;
    e.present = table_row_names(path.c_str(), &e.names);
    return e.present ? &e.names : nullptr;
  }
};

bool holds(const std::vector<std::string>& names, const char* name) {
  for (const std::string& n : names)
    if (strcasecmp(n.c_str(), name) == 0) return true;
  return false;
}

struct check_state {
  const char* label;
  const char* record_name;
  const table_reference* rule;
  const std::vector<std::string>* names;
  int dangling = 0;
};

// Every element named by the rule's field at any depth below `node`.
void check_below(const xml_node* node, check_state& state, int depth) {
  if (depth > XML_MAX_DEPTH) return;
  for (const xml_node* child = node->child; child; child = child->next) {
    if (std::strcmp(child->name, state.rule->field) == 0 && child->text && child->text[0] &&
        !holds(*state.names, child->text)) {
      if (state.dangling++ == 0)
        msg_set("%s, %s \"%s\" (line %d): %s \"%s\" names no row of %s", state.label, state.rule->record,
                state.record_name, child->line, state.rule->field, child->text, state.rule->target);
      debug_printf("%s, %s \"%s\" (line %d): %s \"%s\" names no row of %s\n", state.label, state.rule->record,
                   state.record_name, child->line, state.rule->field, child->text, state.rule->target);
    }
    check_below(child, state, depth + 1);
  }
}

bool check_with(const xml_node* parsed, const char* label, const char* folder, target_cache* targets) {
  if (!parsed || !label) return true;
  const char* file_name = path_get_filename(label);
  int dangling = 0;
  std::string first;
  for (const table_reference& rule : REFERENCES) {
    if (!names_table(file_name, rule.table)) continue;
    const std::vector<std::string>* names = targets->names_of(std::string(folder ? folder : "") + rule.target);
    if (!names) continue;
    for (const xml_node* record = parsed->child; record; record = record->next) {
      if (std::strcmp(record->name, rule.record) != 0) continue;
      const char* name = xtbl_get_text(record, "Name");
      check_state state{label, name ? name : "", &rule, names};
      check_below(record, state, 0);
      if (state.dangling > 0 && first.empty()) first = thread_scratch_text();
      dangling += state.dangling;
    }
  }
  if (dangling == 0) return true;
  msg_set("%s (and %d more names of rows that do not exist)", first.c_str(), dangling - 1);
  if (dangling == 1) msg_set("%s", first.c_str());
  return false;
}

}  // namespace

bool table_references_check(const xml_node* parsed, const char* label, const char* folder) {
  target_cache targets;
  return check_with(parsed, label, folder, &targets);
}

bool table_references_check_all() {
  target_cache targets;
  const char* checked[REFERENCE_COUNT] = {};
  int count = 0;
  for (const table_reference& rule : REFERENCES) {
    bool seen = false;
    for (int i = 0; i < count; ++i) seen = seen || std::strcmp(checked[i], rule.table) == 0;
    if (seen) continue;
    checked[count++] = rule.table;
    if (!cf_file_exists(rule.table)) continue;
    xml_node* table = xtbl_open(rule.table);
    if (!table) return false;
    const bool ok = check_with(table, rule.table, "", &targets);
    std::string reason = thread_scratch_text();
    xtbl_close(table);
    if (!ok) return msg_set("%s", reason.c_str()), false;
  }
  return true;
}

bool table_row_names(const char* path, std::vector<std::string>* names) {
  xml_node* table = xtbl_open(path);
  if (!table) return false;
  for (const xml_node* record = table->child; record; record = record->next)
    if (const char* name = xtbl_get_text(record, "Name")) names->push_back(name);
  xtbl_close(table);
  return true;
}
