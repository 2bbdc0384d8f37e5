#include "game/population_wiring.h"

#include "ai/civilian/roaming.h"
#include "ai/population/spawn_groups.h"
#include "ai/population/spawn_reservations.h"
#include "ai/population/spawn_types.h"
#include "app/gameplay_tables.h"
#include "app/startup.h"
#include "app/stream2.h"
#include "characters/character_services.h"
#include "characters/character_table.h"
#include "characters/npc.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_population_hooks.h"
#include "world/level_objects/level_area_hooks.h"
#include "world/world.h"

namespace {

spawn_types_exit_counts g_exit;

int register_vehicle(stream2_container* container, const char* family) {
  return spawn_type_register_vehicle(container, family);
}

// What the world made keeps its type loaded (pending) while it lives: a placed or spawned character
// or vehicle whose type nobody holds would otherwise lose it to the container poll, and with it
// the character or vehicle itself. The idle eviction drops the type once none of it is left.
bool keep_type(spawn_type_set* set, int index) {
  if (index < 0 || index >= set->records.count) return false;
  return spawn_type_keep_pending(set, &set->records.items[index]);
}
bool keep_human_type(int index) { return keep_type(spawn_type_set_human(), index); }
bool keep_vehicle_type(int index) { return keep_type(spawn_type_set_vehicle(), index); }

// A vehicle type's record exists and its container is in memory.
bool vehicle_resident(int index) {
  const spawn_type_set* set = spawn_type_set_vehicle();
  if (index < 0 || index >= set->records.count) return false;
  const spawn_type_record& r = set->records.items[index];
  return r.container && stream2_container_state(r.container) == STREAM2_LOADED;
}

// The squads' and ambushes' room in a group. The types are claimed by the spawn requests; taking
// room without a type only tells whether there is any.
bool reservation_make(int group, int owner) { return spawn_reservation_available(group, owner) > 0; }

// The living characters the population marked as ambient pedestrians (a restricted area sends
// those inside its warning polygon away), with the vehicle each sits in.
int ambient_humans(level_area_human* out, int capacity) {
  const world& w = world_main();
  int count = 0;
  for (int i = 0; i < w.object_count && count < capacity; ++i) {
    object* o = w.objects[i];
    if (!o || o->type != OBJECT_TYPE_HUMAN || o->subtype != OBJECT_SUBTYPE_NPC || o->is_dead()) continue;
    const npc* n = static_cast<const npc*>(o);
    if (!npc_is_ambient_pedestrian(n)) continue;
    const vehicle* v = vehicle_from_handle(n->vehicle_handle);
    out[count++] = level_area_human{n->handle, n->position, v ? v->handle : OBJECT_HANDLE_NONE};
  }
  return count;
}

// Start-up, once the character and vehicle tables are in.
bool spawn_groups_step() { return spawn_groups_load(); }

// Before a package's tables register their types: the set sizes to trim back to.
bool spawn_types_package_mark(int package) {
  if (package >= 0) spawn_types_mark_for_package();
  return true;
}

// After the package's vehicle table: its groups and defaults.
bool package_load(int package) {
  spawn_groups_package_begin();
  const bool ok = spawn_group_human_load_table(package) && spawn_group_vehicle_load_table(package);
  spawn_group_defaults_update();
  return ok;
}

// A package's character rows stay in the table once it goes, but their records are trimmed: they
// name none (a later package's record at the same index is not theirs).
void forget_trimmed_human_records() {
  const int count = spawn_type_set_human()->records.count;
  for (int i = 0; i < character_info_count(); ++i)
    if (character_info* c = character_info_edit(i); c->spawn_resource_index >= count) c->spawn_resource_index = -1;
}

bool package_unload(int) {
  spawn_groups_package_unload();
  spawn_types_trim();
  forget_trimmed_human_records();
  return true;
}

bool spawn_types_world_left(int) {
  g_exit = spawn_types_exit_counts{};
  g_exit.seen = true;
  spawn_type_set* sets[2] = {spawn_type_set_human(), spawn_type_set_vehicle()};
  for (int s = 0; s < 2; ++s) {
    for (int i = 0; i < sets[s]->loaded.count; ++i) {
      const spawn_type_record& r = sets[s]->records.items[sets[s]->loaded.items[i]];
      ++(spawn_type_record_held(&r) ? g_exit.held : g_exit.pending)[s];
      g_exit.users |= r.users;
    }
    g_exit.most[s] = sets[s]->most_loaded;
    spawn_type_set_release_all(sets[s]);
    for (int i = 0; i < sets[s]->records.count; ++i)
      g_exit.references_left += (sets[s]->records.items[i].state & SPAWN_TYPE_HOLDS_REFERENCE) != 0;
  }
  return true;
}

}  // namespace

const spawn_types_exit_counts& spawn_types_exit_get() { return g_exit; }

uint32_t spawn_type_users_at_exit() {
  if (g_exit.seen) return g_exit.users;
  uint32_t users = 0;
  for (const spawn_type_set* set : {spawn_type_set_human(), spawn_type_set_vehicle()})
    for (int i = 0; i < set->loaded.count; ++i) users |= set->records.items[set->loaded.items[i]].users;
  return users;
}

bool population_wiring_install() {
  character_services_get().spawn_type_register = spawn_type_register_human;
  character_services_get().spawn_type_keep = keep_human_type;
  vehicle_population_hooks& vehicles = vehicle_population_hooks_get();
  vehicles.spawn_resource_keep = keep_vehicle_type;
  vehicles.spawn_resource_register = register_vehicle;
  vehicles.vehicle_resident_check = vehicle_resident;
  level_area_hooks& areas = level_area_hooks_get();
  areas.reservation_available = spawn_reservation_available;
  areas.reservation_make = reservation_make;
  areas.reservation_release = spawn_reservation_release;
  areas.ambient_humans = ambient_humans;
  static const bool hooks =
      gameplay_hook_add(GAMEPLAY_HOOK_TABLES_LOAD, "spawn type marks", spawn_types_package_mark) &&
      gameplay_hook_add(GAMEPLAY_HOOK_PACKAGE_LOAD, "spawn groups", package_load) &&
      gameplay_hook_add(GAMEPLAY_HOOK_PACKAGE_UNLOAD, "spawn groups", package_unload) &&
      gameplay_hook_add(GAMEPLAY_HOOK_WORLD_LEFT, "spawn types", spawn_types_world_left);
  // The groups load once the vehicle tables (and before them the characters) are in.
  return hooks &&
         startup_hook_insert_before(STARTUP_SECOND_INIT, "saved games and profile", "spawn groups", spawn_groups_step);
}
