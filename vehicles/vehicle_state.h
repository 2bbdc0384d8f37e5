#pragma once
// The records a vehicle is made of: its flag word, the AI driving record, a damage record queued
// from another thread, a mounted turret's attachment and the model layer that exists while the
// vehicle is streamed in (its parts, lights and shard record). Only records are included here; the
// operations on them are in the headers of their own names (vehicles/vehicle.h,
// vehicle_parts.h, vehicle_lights.h, vehicle_shards.h, mesh/vehicle_mesh.h, ...).

#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"
#include "vehicles/ai_drive_record.h"
#include "vehicles/mesh/vehicle_mesh_state.h"
#include "vehicles/vehicle_light_state.h"
#include "vehicles/vehicle_part_state.h"
#include "vehicles/vehicle_shard_state.h"
#include "world/object_handle.h"

class rl_deformable_mesh_instance;
struct weapon_info;

// Bits of `veh_flags` the vehicle object owns.
constexpr uint64_t VEH_F_DESTROYED = 1ull << 10;
constexpr uint64_t VEH_F_REMOVING = 1ull << 11;
constexpr uint64_t VEH_F_ENGINE_RUNNING = 1ull << 13;
constexpr uint64_t VEH_F_SMOKING = 1ull << 14;
constexpr uint64_t VEH_F_FADING_IN = 1ull << 15;
constexpr uint64_t VEH_F_FADING_OUT = 1ull << 16;
constexpr uint64_t VEH_F_FADE_THEN_HIDE = 1ull << 17;
constexpr uint64_t VEH_F_FROZEN = 1ull << 18;
constexpr uint64_t VEH_F_PLAYER_TAKEOVER = 1ull << 19;
constexpr uint64_t VEH_F_NO_DAMAGE = 1ull << 23;
constexpr uint64_t VEH_F_KILLED_BY_COLLISION = 1ull << 26;
constexpr uint64_t VEH_F_HORN = 1ull << 27;
constexpr uint64_t VEH_F_OCCUPIED = 1ull << 29;
constexpr uint64_t VEH_F_ON_FIRE = 1ull << 30;
constexpr uint64_t VEH_F_FIRE_SILENT = 1ull << 31;
constexpr uint64_t VEH_F_SMOKE_SILENT = 1ull << 32;
constexpr uint64_t VEH_F_BURNING_INVULNERABLE = 1ull << 44;
constexpr uint64_t VEH_F_HEADLIGHTS_ON = 1ull << 45;
constexpr uint64_t VEH_F_EMERGENCY_BLINK = 1ull << 46;
constexpr uint64_t VEH_F_BEING_DESTROYED = 1ull << 49;
constexpr uint64_t VEH_F_FIX_WHEN_ASLEEP = 1ull << 52;
constexpr uint64_t VEH_F_FIXED = 1ull << 53;
constexpr uint64_t VEH_F_TURRETS_FLAGGED = 1ull << 54;
constexpr uint64_t VEH_F_NO_FADE_IN = 1ull << 55;
constexpr uint64_t VEH_F_PLAYER_LOCKED = 1ull << 56;
constexpr uint64_t VEH_F_RIDERS_HELD = 1ull << 57;
// Bits the AI's script services keep: a priority target, no use by NPCs, turrets not for NPCs.
constexpr uint64_t VEH_F_PRIORITY_TARGET = 1ull << 58;
constexpr uint64_t VEH_F_NPCS_MAY_NOT_USE = 1ull << 59;
constexpr uint64_t VEH_F_TURRETS_NOT_FOR_NPCS = 1ull << 60;

// `spawn_flags`.
constexpr uint8_t VEH_SPAWN_POS_AT_GROUND = 0x1;
constexpr uint8_t VEH_SPAWN_FREEZE_PENDING = 0x2;

// The AI driving record (vehicles/ai_drive_record.h) under the vehicle's own name for it.
using vehicle_ai_drive = ai_drive_record;

// A damage record handed in from another thread (applied by the damage code, vehicle_damage.h).
constexpr int VEHICLE_DAMAGE_QUEUE = 5;
struct vehicle_queued_damage {
  object_handle attacker = OBJECT_HANDLE_NONE;
  const weapon_info* weapon = nullptr;
  vector3 position;
  vector3 normal;
  vector3 impulse;  // valid when has_impulse is 1
  float radius = 0.0f;
  int32_t amount = 0;
  int32_t kind = 0;
  uint8_t force = 0;
  uint8_t has_impulse = 0;
};

// A turret mounted at one of the row's mounts (vehicles/vehicle_occupants.h).
constexpr int VEHICLE_ATTACHMENTS = 2;
struct vehicle_attachment {
  const void* mount = nullptr;
  object_handle turret = OBJECT_HANDLE_NONE;
};

// The model layer: built at stream-in, dropped at stream-out.
constexpr int VEHICLE_DEBRIS_MAX = 80;

struct vehicle_model {
  vehicle_mesh* mesh = nullptr;
  uint32_t part_count = 0;
  vehicle_part parts[VEHICLE_MESH_MAX_PARTS];
  vehicle_part_effect part_effects[VEHICLE_PART_EFFECT_SLOTS];
  vehicle_shard_record* shards = nullptr;
  object_handle debris[VEHICLE_DEBRIS_MAX];
  int32_t tread_part = -1;
  int32_t wheel_bumpers_part = -1;
  int32_t chassis_collision_part = -1;
  uint32_t light_count = 0;
  vehicle_light lights[VEHICLE_LIGHTS_MAX];
  uint32_t filter_info = 0;
  rl_deformable_mesh_instance* mesh_instance = nullptr;
  void* rig = nullptr;
  int32_t part_bones[VEHICLE_MESH_MAX_PARTS];
  // The number of child shapes of the chassis body that belong to the chassis itself.
  int32_t chassis_key_count = 0;
  // The render mesh's box in the vehicle's frame: the chassis and the drawn parts at rest.
  vector3 box_min, box_max;
};
