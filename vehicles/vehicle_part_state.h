#pragma once
// The records of a streamed-in vehicle's parts (vehicles/vehicle_parts.h has their operations):
// one `vehicle_part` per part definition of its mesh, in definition order, with its flags, hit
// points, rest and world transforms, shape keys and the render instance a part takes when it must
// move on its own, and the effect slots the part damage keeps.

#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"
#include "platform/physics/kit_constraint.h"
#include "render/resources/dents.h"
#include "world/body_handle.h"
#include "world/object_handle.h"

class rl_deformable_mesh_instance;
struct vehicle_mesh_part;

// Static part flags (copied from the definition).
constexpr uint32_t VEHICLE_PART_USE_DEF_POSITION = 0x1;
constexpr uint32_t VEHICLE_PART_USE_DEF_ROTATION = 0x2;
constexpr uint32_t VEHICLE_PART_HINGED = 0x4;
constexpr uint32_t VEHICLE_PART_DEFORM_SLIDES = 0x8;
constexpr uint32_t VEHICLE_PART_DEFORM_ROTATES = 0x10;
constexpr uint32_t VEHICLE_PART_HAS_BODY_SHAPES = 0x20;
constexpr uint32_t VEHICLE_PART_GLASS = 0x40;
constexpr uint32_t VEHICLE_PART_HIDE_ONLY = 0x80;
constexpr uint32_t VEHICLE_PART_CRITICAL = 0x100;
constexpr uint32_t VEHICLE_PART_BLOCKS_NAVIGATION = 0x200;
// Run-time part flags.
constexpr uint32_t VEHICLE_PART_DYNAMIC = 0x10000;
constexpr uint32_t VEHICLE_PART_DETACHED = 0x20000;
constexpr uint32_t VEHICLE_PART_IN_VEHICLE_INSTANCE = 0x40000;
constexpr uint32_t VEHICLE_PART_SHATTERED = 0x80000;
constexpr uint32_t VEHICLE_PART_DENTED = 0x100000;
constexpr uint32_t VEHICLE_PART_HIDDEN = 0x200000;
constexpr uint32_t VEHICLE_PART_BONE_DRIVEN = 0x400000;
constexpr uint32_t VEHICLE_PART_SWINGING = 0x2000000;

// `own_shape_key_count` before it is counted.
constexpr uint8_t VEHICLE_PART_SHAPE_KEYS_UNKNOWN = 255;

struct vehicle_part {
  body_handle body = BODY_NONE;
  kit_constraint_id hinge_constraint = KIT_NO_CONSTRAINT;  // the hinge to the parent body
  uint16_t max_hit_points = 0;
  uint16_t hit_points = 0;
  object_handle last_attacker = OBJECT_HANDLE_NONE;
  object_handle debris = OBJECT_HANDLE_NONE;
  uint32_t collision_filter = 0;
  rl_deformable_mesh_instance* render_instance = nullptr;
  int16_t render_instance_uses = 0;
  int16_t instance_entry = -1;
  uint8_t deformation = 0;  // 0..255, read as 0..1
  dent_list dents;          // the dents waiting for the part's render instance
  uint8_t own_shape_key_count = VEHICLE_PART_SHAPE_KEYS_UNKNOWN;
  uint8_t link_valid = 0;  // wheel-linked kinds; doors use it as `is_door`
  // Wheel-linked kinds.
  int32_t link_index = -1;
  float link_length = 0.0f;
  float link_angle = 0.0f;  // a tread wheel's starting angle, read by the tread code
  vector3 link_offset;
  vector3 pivot_offset;
  // Doors.
  float door_hinge_value = 0.0f;
  float door_progress = 0.0f;
  float door_speed = 0.0f;
  int32_t door_state = 0;
  const vehicle_mesh_part* def = nullptr;
  uint32_t flags = 0;
  matrix33 world_orientation;
  vector3 world_position;
  matrix33 rest_orientation;
  vector3 rest_position;
};

constexpr int VEHICLE_PART_EFFECT_SLOTS = 4;

struct vehicle_part_effect {
  float value = 0.0f;
  object_handle effect = OBJECT_HANDLE_NONE;
};
