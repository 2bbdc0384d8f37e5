#pragma once
// The questions the AI, the vehicles, melee, firing and the renderer ask of a human, and the small
// commands they give it: the vehicle and seat queries, the knock-down truths, step-aside requests
// and waits, the alert timer, look targets and directions, the eye and head points, the tests of a
// segment or point against the rig's hit shapes, the start of dying and the fall scream. Every
// operation takes a null human (and a -1 handle) and then answers false, -1 or null.

#include <cstdint>

#include "base/matrix.h"
#include "world/object_handle.h"

class human;
class object;
struct character_mesh;

// `human_flags` word 2 bits used here.
constexpr uint32_t HUMAN_F2_CROUCH_REQUEST = 0x08;
constexpr uint32_t HUMAN_F2_CROUCH_REQUEST_2 = 0x10;
constexpr uint32_t HUMAN_F2_CLEARED_AT_DEATH = 0x20000;

// The death action plays in the landing group (HUMAN_GROUP_LANDING): a fatal fall lands as "land slam".
constexpr int HUMAN_GROUP_DEATH = 991;
constexpr int HUMAN_GROUP_SCRIPTED_DEATH = 1023;
constexpr int HUMAN_ACTION_LAND_SLAM = 369;
constexpr int HUMAN_ACTION_DEATH = 572;
constexpr uint32_t HUMAN_DEATH_PLAY_FLAGS = 0x4024;
constexpr int32_t HUMAN_BODY_TIMER_MIN_MS = 210000;
constexpr int32_t HUMAN_BODY_TIMER_MAX_MS = 240000;
constexpr int32_t HUMAN_MOVE_REQUEST_MS = 2000;

constexpr int HUMAN_WALKER_VEHICLE_SUBTYPE = 5;
constexpr int VEHICLE_SEAT_TYPE_INSIDE = 4;
constexpr int VEHICLE_SEAT_TYPE_NEVER = 7;

// Body parts of damage: 0 body, 1 pelvis, 2 chest, 3 and 4 the arms, 5 the head, 6 and 7 the legs.
constexpr int HUMAN_BODY_PART_COUNT = 8;
constexpr float HUMAN_FALLBACK_LENGTH = 1.9f;
constexpr float HUMAN_FALLBACK_RADIUS = 0.5f;
constexpr float HUMAN_FALLBACK_RAISE = 0.9f;

// One hit shape of a rig, as the character mesh stores it (24-byte spheres, 40-byte capsules).
struct human_hit_sphere {
  int32_t part = -1;
  int32_t bone = -1;
  vector3 centre;
  float radius = 0.0f;
};
struct human_hit_capsule {
  int32_t part = -1;
  int32_t bone = -1;
  vector3 axis;
  vector3 base;
  float radius = 0.0f;
  float length = 0.0f;
};
// The shapes of a posed rig: the mesh that carries them (null: none) and the current model
// matrices with their count (null: no valid pose).
struct human_hit_rig {
  const character_mesh* mesh = nullptr;
  const matrix43* pose = nullptr;
  int bone_count = 0;
};
int human_hit_sphere_count(const character_mesh* mesh);
int human_hit_capsule_count(const character_mesh* mesh);
bool human_hit_sphere_at(const character_mesh* mesh, int index, human_hit_sphere* out);
bool human_hit_capsule_at(const character_mesh* mesh, int index, human_hit_capsule* out);

// What the queries ask of the subsystems above them; each default is the neutral answer.
struct human_query_hooks {
  // The hand of the weapon with a weapon row: -1 none, 0 right, 1 left (weapon flag 0x10); by
  // default no human holds a weapon with a row (-1).
  int (*weapon_hand)(const human* h);
  // The prop entry of the item in the character prop table, keyed by the item's kind: items carry
  // no kind code, so no prop item is found (false) and nothing is attached.
  bool (*attach_item)(human* h, object* item);
  // The item's kind code: items keep a prop type only, so none has a kind (-1).
  int (*item_kind)(const object* item);
};
human_query_hooks& human_query_hooks_get();
void human_query_hooks_reset();

// ---- vehicles and seats ----
object* human_get_vehicle(const human* h);
bool human_uses_vehicle(const human* h, const object* vehicle);
bool human_is_in_vehicle(const human* h, const object* vehicle);
bool human_is_in_vehicle_by_handle(const human* h, object_handle vehicle);
bool human_rides_walker(const human* h);
bool human_in_vehicle_seat_role(const human* h, const object* vehicle, int seat_kind);

// ---- life, knock-down and falling ----
bool human_is_ragdolled(const human* h);
bool human_ragdoll_is_settled(const human* h);
bool object_handle_is_not_living_human(object_handle handle);
// The first living human of the world the visit answers true for, in the human list's order; null
// when none does.
human* human_find_living_with(bool (*visit)(human* h, void* context), void* context);
template <typename F>
human* human_find_living(F visit) {
  return human_find_living_with([](human* h, void* context) { return (*static_cast<F*>(context))(h); }, &visit);
}
bool human_is_falling_fast(const human* h);
void human_update_fall_scream(human* h);
// Whether an action slot of the group is in use (scanned from the first slot to the first free).
bool human_action_group_playing(const human* h, int group);

// ---- movement and posture commands ----
void human_set_move_direction(human* h, const vector3& step, object* avoid, const vector3& side);
void human_clear_move_request(human* h, object_handle handle);
bool human_refresh_move_request(human* h);
void human_stop_and_wait(int32_t ms, human* h);
bool human_update_wait(human* h);
void human_set_crouch_request(human* h, bool crouch);
bool human_is_turn_shuffling(const human* h);
void human_stop_turn_shuffles(human* h, int blend_out_frames, bool flag);
void human_refresh_alert_timer(human* h, int32_t ms, bool flag);
// Whether an action keeps the human busy: its alert timer, which every running action re-arms at
// least 1500 ms ahead (human_refresh_alert_timer), is set and has not run out.
bool human_action_timer_running(const human* h);
bool human_is_in_cover(const human* h);
bool human_is_cover_aiming(const human* h);
void human_separate_spawn_point(vector3* point);

// ---- look and eyes ----
void human_set_look_target(const vector3& point, human* h, bool aim, float turn_speed);
void human_set_look_target_object(object_handle handle, human* h, const vector3& point, bool aim, float turn_speed);
void human_get_look_direction(human* h, vector3* out);
void human_get_look_direction_from(human* h, const vector3& eye, vector3* out);
// The position raised by the posture's eye height (prone: low and ahead).
vector3 human_posture_point(const human* h);
void human_get_eye_point(human* h, vector3* out);
void human_get_eyes_transform(human* h, vector3* out_point, matrix33* out_orientation);
void human_get_head_transform(human* h, vector3* out_point, matrix33* out_orientation);

// ---- physics, rig and attachments ----
void human_apply_root_scale(human* h);
// The posed shapes of the human's character instance (an empty rig without one).
human_hit_rig human_hit_rig_of(human* h);
bool human_has_character_instance(const human* h);
int human_bone_sweep_test(human* h, const vector3& start, const vector3& end, vector3* contact, float radius,
                          int* out_bone, vector3* out_normal);
int human_body_part_at_point(human* h, const vector3& point, float radius);
// The camera's test of a point within the radius of a character's body (a body part there); false
// for an object that is no human.
bool human_body_contains_point(const object* obj, const vector3& point, float radius);
// The hit-location test of a thrown item at `position` moving along `direction` (unit): the body
// part whose hit shape the item's path crosses within ITEM_HIT_REACH of it, nearest first, with the
// contact point and bone (the default body without a posed instance); -1 when the item passes.
constexpr float ITEM_HIT_REACH = 1.0f;
constexpr float ITEM_HIT_RADIUS = 0.1f;
int human_get_aim_bone_transform(human* h, const vector3& position, const vector3& direction, vector3* out_point,
                                 float strength, int* out_bone);
int human_body_part_for_bone(human* h, int bone);
// The two tests against a given rig (the human gives its placement and the shield rule).
int human_bone_sweep_test_rig(const human* h, const human_hit_rig& rig, const vector3& start, const vector3& end,
                              vector3* contact, float radius, int* out_bone, vector3* out_normal);
int human_body_part_at_point_rig(const human* h, const human_hit_rig& rig, const vector3& point, float radius);
// The part id skipped by the shield rule, -1 none.
int human_shield_skipped_part(const human* h);
void human_world_to_bone(human* h, int bone, vector3* out_point, const vector3& point, const vector3& direction,
                         vector3* out_direction);
object* human_find_attached_item(const human* h, int item_kind);
bool human_attach_item(human* h, object* item);
// The sub-items that a draw creates for the chances, in order: bit i set for sub-item i.
uint32_t human_sub_items_created(const float* chances, int count, float draw);

int hit_zone_body_part(int part);
bool body_capsule_contains(const vector3& point, const vector3& centre, const vector3& axis, float a, float b, float r);
