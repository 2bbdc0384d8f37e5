#include "game/progression_wiring.h"

#include <cstdio>

#include "ai/campaign/loadouts.h"
#include "ai/campaign/progression.h"
#include "ai/campaign/squad_progression.h"
#include "ai/population/spawn_groups.h"
#include "ai/population/spawn_policies.h"
#include "ai/population/spawn_reservations.h"
#include "ai/population/spawn_resources.h"
#include "ai/population/spawn_types.h"
#include "app/content.h"
#include "app/gameplay_tables.h"
#include "app/startup.h"
#include "characters/character_table.h"
#include "characters/human.h"
#include "characters/npc.h"
#include "characters/world_state_services.h"
#include "game/population_wiring.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "world/level/saved_world.h"
#include "world/level_objects/population.h"
#include "world/level_objects/squad.h"
#include "world/world.h"

namespace {

// A package's loadouts replace the base ones; its squad tables refill the tables they name.
bool tables_load(int package) {
  if (package < 0) return true;
  return loadout_table_load(package) && squad_progression_load(package);
}

// Start-up, after the saved world's start-up (which empties every section's pair): the
// progression levels' section of the saved world.
bool save_section_step() {
  progression_save_install();
  return true;
}
bool resources_package_load(int package) { return spawn_resource_load_table(package); }
bool resources_package_unload(int) {
  spawn_resources_unload_package();
  return true;
}

bool world_load(int) {
  spawn_reservations_set_package(current_package_id());
  spawn_types_world_reset();
  return true;
}

bool level_start(int) {
  spawn_types_level_start();
  return true;
}

bool share_member(const spawn_group_vehicle* a, const spawn_group_vehicle* b) {
  for (int i = 0; i < a->members.count; ++i)
    for (int j = 0; j < b->members.count; ++j)
      if (a->members.items[i] == b->members.items[j]) return true;
  return false;
}

// Whether a squad of the team uses a vehicle group that is, or shares a member with, the group:
// while one does, the team's vehicle reservation group keeps its type.
bool team_squads_use_vehicles(int team, const spawn_group_vehicle* group) {
  world& w = world_main();
  const world_object_list& list = w.type_lists[SQUAD_TYPE];
  for (int i = 0; group && i < list.count; ++i) {
    const object_squad* s = squad_from_object(w.objects[list.items[i]]);
    if (!s || s->is_being_destroyed() || !s->vehicle_group || squad_get_team(s) != team) continue;
    const spawn_group_vehicle* own = spawn_policy_vehicle_group_of(s->vehicle_group);
    if (own && (own == group || share_member(own, group))) return true;
  }
  return false;
}

int local_player_team() {
  const human* h = human_from_handle(local_player_handle());
  return h ? h->team : 0;
}

// A squad's vehicle: the squad progression's pick of the population's group of the same name (a
// held, ready member, reserved for the team's vehicle group); a group the population does not
// know gives its own type.
const char* squad_vehicle_type(int32_t team, const spawn_vehicle_group* group) {
  const spawn_group_vehicle* own = spawn_policy_vehicle_group_of(group);
  if (!own) return group ? group->vehicle_type : nullptr;
  const vehicle_info* v = squad_vehicle_pick(team, own);
  return v ? v->name : nullptr;
}

int g_loadouts_given = 0;
void equip(npc* n, int32_t loadout) { g_loadouts_given += loadout_equip(loadout, n); }

}  // namespace

bool progression_wiring_install() {
  character_world_state_services_get().loadout_equip = equip;
  population_spawn_hooks_get().squad_vehicle_type = squad_vehicle_type;
  population_spawn_hooks_get().squad_node_types_ready = spawn_policy_squad_node_ready;
  squad_progression_sources_get().team_squads_use_vehicles = team_squads_use_vehicles;
  squad_progression_sources_get().player_team = local_player_team;
  static const bool once =
      gameplay_hook_add(GAMEPLAY_HOOK_TABLES_LOAD, "progression tables", tables_load) &&
      gameplay_hook_add(GAMEPLAY_HOOK_PACKAGE_LOAD, "spawn resources", resources_package_load) &&
      gameplay_hook_add(GAMEPLAY_HOOK_PACKAGE_UNLOAD, "spawn resources", resources_package_unload) &&
      gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LOAD, "spawn type policies", world_load) &&
      gameplay_hook_add(GAMEPLAY_HOOK_LEVEL_START, "spawn types", level_start) &&
      startup_hook_insert_before(STARTUP_SECOND_INIT, "saved games and profile", "progression save section",
                                 save_section_step);
  return once;
}

int progression_loadouts_given() { return g_loadouts_given; }

void progression_exit_text(char* out, size_t size) {
  char users[64] = {};
  const uint32_t at_exit = spawn_type_users_at_exit();
  int n = 0;
  for (int u = 1; u <= SPAWN_TYPE_USER_MAX && n < static_cast<int>(sizeof users) - 4; ++u)
    if (at_exit >> u & 1u) n += snprintf(users + n, sizeof users - n, "%s%d", n ? "," : "", u);
  const spawn_policy_counts& c = spawn_policy_counts_get();
  snprintf(out, size,
           "progression tech %.2f, viz %d, vururedo %d; type users at exit %s; %d locks, %d node preloads, %d idle "
           "evictions, %d spared in view",
           allied_tech_level_get(), viz_progression_stored(), vururedo_progression_stored(), n ? users : "none",
           c.locks, c.node_preloads, c.idle_evictions, c.kept_in_view);
}
