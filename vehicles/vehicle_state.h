#pragma once
// The records a vehicle is made of: its flag word, the AI driving record, the shard record of a
// treaded vehicle and the model layer that exists while the vehicle is streamed in.

#include <cstdint>

#include "base/matrix.h"
#include "base/timestamp.h"
#include "vehicles/ai_drive_record.h"
#include "vehicles/mesh/vehicle_mesh.h"
#include "vehicles/vehicle_lights.h"
#include "vehicles/vehicle_parts.h"
#include "world/object_handle.h"

class rl_deformable_mesh_instance;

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

// The tread segment transforms of a treaded vehicle, from the program's pool of 4.
constexpr int VEHICLE_SHARD_RECORDS = 4;
constexpr int VEHICLE_SHARD_SEGMENTS = 256;
constexpr int VEHICLE_SHARD_POINT_SETS = 4;
struct vehicle_shard_record {
  vector3 positions[VEHICLE_SHARD_SEGMENTS];
  matrix33 orientations[VEHICLE_SHARD_SEGMENTS];
  int32_t count = 0;
  // Per point set: its segment count (0 until measured), the phase of its first segment (0..1)
  // and the distance its wheels travelled this frame.
  int32_t set_segments[VEHICLE_SHARD_POINT_SETS] = {};
  float set_phase[VEHICLE_SHARD_POINT_SETS] = {};
  float set_travel[VEHICLE_SHARD_POINT_SETS] = {};
};

constexpr int VEHICLE_PART_EFFECT_SLOTS = 4;
constexpr int VEHICLE_DEBRIS_MAX = 80;

struct vehicle_part_effect {
  float value = 0.0f;
  object_handle effect = OBJECT_HANDLE_NONE;
};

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
