#pragma once
// The character controller of a walking human: the kit's character proxy (a caching shape phantom
// that slides along surfaces) with the game's contact collectors, the posture shapes (one set for
// the player, one for everyone else, and a ground box for bodies lying down), creation and
// destruction, and the small accessors the characters call. The state update is in
// character_update.h, the contact listener in character_listener.h, the phantom's overlap
// listener and the cast jobs in character_phantom.h.

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"
#include "physics/collision_filter.h"
#include "platform/physics/kit_character.h"
#include "world/object_handle.h"

class object;
class character_listener;
class human_record;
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

// Both posture sets and the shared ground box (world set-up); false with a reason when the kit
// refuses a shape.
bool character_shapes_init();
void character_shapes_release();
inline void character_shapes_shutdown() { character_shapes_release(); }
// The shape of a posture of the player's (true) or the others' set; null for none.
kit_shape* character_posture_shape(bool player, int posture);

// False with a reason when the proxy pool is full or the kit refuses the phantom or the proxy.
bool character_proxy_create(character_controller* controller, object* human, collision_filter_info filter_info);
void character_proxy_destroy(character_controller* controller);
// Replaces the character body's filter and, when its phantom is in the world, refreshes the
// phantom's pairs there so that a changed layer stops (or starts) touching bodies at once.
void character_proxy_set_filter_info(character_controller* controller, collision_filter_info filter_info);
// Takes the character body out of the physics world (while a vehicle carries its human) or puts it
// back; either way nothing happens when it already is so. A body inside the world or waiting to
// enter it is only taken off the pending lists where it is on one.
void character_proxy_set_in_world(character_controller* controller, bool in_world);
// The body was not taken out by character_proxy_set_in_world.
bool character_proxy_in_world(const character_controller* controller);
vector3 character_proxy_get_position(const character_controller* controller);
void character_proxy_set_position(character_controller* controller, const vector3& position);
vector3 character_proxy_get_velocity(const character_controller* controller);
void character_proxy_set_velocity(character_controller* controller, const vector3& velocity);
// Puts the character somewhere else: the proxy moves there at rest and forgets its contacts with
// bodies that move, and its human no longer stands on the car it stood on. Without this the next frame
// found the car's support and carried the character on at the car's velocity.
void character_proxy_place(character_controller* controller, const vector3& position);
// The current posture's end points and radius in the phantom's frame.
void character_get_shape_segment(const character_controller* controller, vector3* a, vector3* b, float* radius);
int character_posture_for_human(object* human);
void character_update_posture(character_controller* controller, object* human);
bool character_set_shape(character_controller* controller, int posture);
// Kept for the callers: the kit's proxy already gathers over its whole path, so this does nothing.
void character_expand_phantom_bounds(character_controller* controller, float time);
bool object_is_pushed_away(object* obj, bool force);
void character_end_frame(object* human, character_controller* controller);

// The integration of one step: begin, the casts (as jobs), finish, then the soft contacts pushed.
bool character_proxy_integrate_begin(character_controller* controller, float time_step);
bool character_proxy_integrate_casts(character_controller* controller);
bool character_proxy_integrate_finish(character_controller* controller);
bool character_proxy_integrate(character_controller* controller, float time_step);
// Several controllers: every begin, every cast job, every finish, every push.
int character_proxies_integrate(character_controller* const* controllers, int count, float time_step);
void character_push_soft_contacts(character_controller* controller);

// Proxies in use (tests).
int character_proxy_count();
