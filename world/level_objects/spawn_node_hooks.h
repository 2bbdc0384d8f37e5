#pragma once
// What the spawn nodes ask of the layers above the world: the vehicles they spawn, park and adopt,
// the vehicle and turret tables, the turrets they create, the player's last vehicle, the spawn
// bookkeeping of npcs and vehicles, the districts and the campaign, and the death of a node's body.
// Each default answers as the subsystem would with nothing built.

#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"
#include "world/object_handle.h"

// What a node reads of a vehicle.
struct spawn_vehicle_view {
  bool alive = false;
  bool occupied = false;
  const char* type = nullptr;  // the vehicles table's row
  vector3 position;
};

struct spawn_node_hooks {
  // ---- vehicles ----
  bool (*vehicle)(object_handle vehicle, spawn_vehicle_view* out);
  // The vehicles whose position lies within `radius` of the point (at most `capacity`); their count.
  int (*vehicles_near)(const vector3& at, float radius, object_handle* out, int capacity);
  // The flags a node's vehicle carries ("spawned").
  void (*vehicle_mark_spawned)(object_handle vehicle);
  // The vehicles table: a row of that name exists; it is a walker; its class (3 and 4 heavy).
  bool (*vehicle_type_known)(const char* type);
  bool (*vehicle_type_is_walker)(const char* type);
  int32_t (*vehicle_type_class)(const char* type);
  // The local player's last vehicle (none when none) and its change; the player's mission vehicle.
  object_handle (*player_last_vehicle)();
  void (*player_set_last_vehicle)(object_handle vehicle);
  bool (*player_mission_vehicle)(object_handle vehicle);
  // Every npc's and every vehicle's despawn bookkeeping starts again (the flags, timer, counter).
  void (*npcs_reset_spawn_bookkeeping)();
  void (*vehicles_reset_spawn_bookkeeping)();
  // ---- turrets ----
  bool (*turret_type_known)(const char* type);
  // A turret of the type at the transform under `parent`, its "rotation_limit" set; none when not.
  object_handle (*turret_create)(const char* type, const vector3& position, const matrix33& orientation,
                                 float rotation_limit, object_handle parent);
  // ---- the world state ----
  bool (*district_liberated_at)(const vector3& position);
  bool (*campaign_completed)();
  // ---- characters ----
  // A "dead_body" node's new character dies at once through the characters' own death path, so
  // that it lies as a body the others can come across; without the characters it stays as made.
  void (*character_kill)(object_handle character);
};
spawn_node_hooks& spawn_node_hooks_get();
void spawn_node_hooks_reset();
