#pragma once
// The shot record: what a fired round carries to the object it hits. The weapons' firing fills
// one per hit, nearest first, and hands it to weapon_process_hit (weapons/hit_processing.h).

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

struct weapon_info;

// Multiplayer bits of hit_flags (0 in single player).
constexpr uint8_t SHOT_HIT_COUNTED = 0x04;  // counted in the shooter's statistics
constexpr uint8_t SHOT_HIT_APPLY = 0x10;    // this machine applies and shows the hit
constexpr uint8_t SHOT_HIT_SEND = 0x20;     // the hit is sent to the other players

struct weapon_shot_record {
  vector3 start;
  vector3 end;
  object_handle hit_object = OBJECT_HANDLE_NONE;
  vector3 hit_point;
  vector3 hit_normal;
  int32_t piece_key = -1;  // shape key of the hit body (a building's piece); -1 for a character
  int32_t body_id = -1;
  int32_t bone_value = 0;
  object_handle near_miss = OBJECT_HANDLE_NONE;
  const weapon_info* info = nullptr;
  uint8_t surface_material = 255;
  uint8_t effect_material = 255;
  int32_t bone = -1;
  uint8_t hit_flags = 0;
};
