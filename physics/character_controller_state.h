#pragma once
// The records of a walking human's character controller (character_proxy.h): the controller, the
// game's proxy with its contact collectors and soft contacts, the controller's flags and timers,
// and the posture numbers.

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"
#include "physics/collision_filter.h"
#include "platform/physics/kit_character_types.h"
#include "world/object_handle.h"

class object;
class character_listener;
struct kit_shape;
struct character_controller;

// The game's vector of a kit vector.
inline vector3 vector3_of(const kit_vec3& v) { return {v.x, v.y, v.z}; }

constexpr int CHARACTER_POSTURE_COUNT = 9;
constexpr int CHARACTER_POSTURE_GROUND = 8;
constexpr int CHARACTER_PROXY_CAPACITY = 128;
constexpr float CHARACTER_SHAPE_FLOAT = 0.06f;  // capsules and balls float this far above the position
constexpr float CHARACTER_TOLERANCE = 1.1920929e-7f;

// Controller state flags.
constexpr uint32_t CHARACTER_NO_GRAVITY = 0x1;
constexpr uint32_t CHARACTER_STEPPING = 0x2;
constexpr uint32_t CHARACTER_SUPPORTED = 0x4;
constexpr uint32_t CHARACTER_SLIDING = 0x8;
constexpr uint32_t CHARACTER_WAY_CLEAR = 0x10;
constexpr uint32_t CHARACTER_DROP_AHEAD = 0x20;
constexpr uint32_t CHARACTER_WALKABLE_AHEAD = 0x40;
constexpr uint32_t CHARACTER_STEEP = 0x80;
constexpr uint32_t CHARACTER_PENDING_PUSH = 0x100;
constexpr uint32_t CHARACTER_UPDATE_POSTURE = 0x200;

// The controller's timers.
constexpr int CHARACTER_TIMER_SLIDE = 0;
constexpr int CHARACTER_TIMER_GROUND_SNAP = 1;
constexpr int CHARACTER_TIMER_LANDING = 2;

// A point that does not block but is remembered: the bodies the character pushes aside.
struct character_soft_contact {
  kit_character_point point;
  kit_object_id root = KIT_NO_OBJECT;
};

// Sorts each point the kit reports: dropped, soft (remembered, not blocking) or blocking.
class character_proxy_cd_point_collector : public kit_character_collector {
 public:
  void add_point(const kit_character_point& point) override;
  character_controller* controller = nullptr;
  kit_array<character_soft_contact>* soft_contacts = nullptr;
};

// The game's proxy: the kit's proxy, its tolerances, the soft contacts and the two collectors
// (start-point query and cast) that share them.
class hk_custom_character_proxy {
 public:
  kit_character_proxy* kit = nullptr;
  float tolerances[2] = {CHARACTER_TOLERANCE, CHARACTER_TOLERANCE};
  kit_array<character_soft_contact> soft_contacts;
  character_proxy_cd_point_collector start_collector;
  character_proxy_cd_point_collector cast_collector;
};

// One per walking human, kept by the human.
struct character_controller {
  hk_custom_character_proxy* proxy = nullptr;
  uint32_t cleared_word = 0;
  kit_object_id phantom = KIT_NO_OBJECT;
  int posture = 0;
  kit_shape* shapes[CHARACTER_POSTURE_COUNT] = {};
  kit_shape* phantom_shape = nullptr;  // the shape the phantom holds now
  character_listener* listener = nullptr;
  uint32_t flags = 0;
  timestamp timers[3];
  vector3 pending_push;
  float previous_vertical_speed = 0.0f;
  int32_t upper_body_contacts = 0;
  collision_filter_info filter_info = 0;
  float cleared_float = 0.0f;
  object_handle human = OBJECT_HANDLE_NONE;
  object* owner = nullptr;                  // the human whose handle this is (or null)
  bool player_set = false;                  // the player's posture set
  vector3 ground_centre{0.0f, 1.0f, 0.0f};  // the ground box's fit (shapes[8])
  vector3 ground_half{0.33f, 1.0f, 0.33f};
  float gain = 1.0f;          // the last state update's control gain
  bool out_of_world = false;  // the phantom was taken out of the physics world (carried in a vehicle)
};
