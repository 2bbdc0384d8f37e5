#pragma once
// The records of a vehicle's lights (vehicles/vehicle_lights.h has their operations): a light
// record for each point glare and each light-mesh group of a streamed-in vehicle, with its kind,
// its effects, its render-instance entries and its flags, and the row's exhaust points.

#include <cstdint>

#include "world/object_handle.h"

struct prop_point_group;

constexpr int VEHICLE_LIGHTS_MAX = 20;
constexpr int VEHICLE_LIGHT_EFFECTS = 3;
constexpr int VEHICLE_EXHAUST_POINTS = 4;

enum vehicle_light_kind : int32_t {
  VEHICLE_LIGHT_NONE = -1,
  VEHICLE_LIGHT_HEAD = 0,
  VEHICLE_LIGHT_FOG = 1,
  VEHICLE_LIGHT_TAIL = 2,
  VEHICLE_LIGHT_BRAKE = 3,
  VEHICLE_LIGHT_REVERSE = 4,
  VEHICLE_LIGHT_EMERGENCY = 5,
  VEHICLE_LIGHT_STROBE = 6,
};

// `flags`.
constexpr uint8_t VEHICLE_LIGHT_LIT = 0x1;
constexpr uint8_t VEHICLE_LIGHT_DISABLED = 0x2;
constexpr uint8_t VEHICLE_LIGHT_BROKEN = 0x4;
constexpr uint8_t VEHICLE_LIGHT_CHANGED = 0x8;

struct vehicle_light {
  int32_t tag = -1;  // a point glare's prop point; -1 for a light mesh
  object_handle glare_effect = OBJECT_HANDLE_NONE;
  object_handle effects[VEHICLE_LIGHT_EFFECTS] = {OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE};
  int32_t effect_index = -1;
  int32_t part = -1;  // the part carrying a light mesh, -1 the vehicle
  const prop_point_group* group = nullptr;
  int32_t kind = VEHICLE_LIGHT_NONE;
  int32_t off_entry = -1, on_entry = -1;
  int32_t part_off_entry = -1, part_on_entry = -1;
  uint8_t flags = 0;
};
