/*
 * Answers questions about a human (vehicle and seat, ragdoll and fall, cover, eyes and head, the
 * body part a segment or point touches) and carries out small commands that write requests, flags
 * and timers on it. Hit queries gather mesh and pose into a human_hit_rig, place its capsules and
 * then its spheres in the world, and translate the part found with hit_zone_body_part; a rig
 * without shapes is replaced by one default body. Eye and head queries prefer posed bones and fall
 * back to a point chosen by seat or posture. Weapon hand, item kind and item attachment come from
 * the hook table.
 */
#include "characters/human_queries.h"

#include <cmath>
#include <cstring>

#include "app/match_state.h"
#include "base/geometry.h"
#include "base/hook_table.h"
#include "base/random.h"
#include "characters/ai_services.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/rig_instances.h"
#include "characters/anim_player.h"
#include "characters/character_table.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_instance.h"
#include "characters/human_movement.h"
#include "characters/human_vehicle.h"
#include "characters/human_voice.h"
#include "characters/level_object_services.h"
#include "characters/npc.h"
#include "characters/vehicle_services.h"
#include "physics/character_proxy.h"
#include "physics/ragdoll_impulses.h"
#include "render/assets/mesh_libraries.h"
#include "services/audio_services.h"
#include "world/object_attach.h"
#include "world/object_hierarchy.h"
#include "world/object_moved.h"
#include "world/world.h"

namespace {

// Byte sizes of the packed records read below: a sphere has part 4, bone 4, centre 12 and radius
// 4, which makes 24; a capsule has part 4, bone 4, axis 12, base 12, radius 4 and length 4, which
// makes 40.
constexpr int SPHERE_RECORD_SIZE = 24;
constexpr int CAPSULE_RECORD_SIZE = 40;
// The largest finite float, so that the first hit of a sweep is nearer than the starting value.
constexpr float FAR_DISTANCE = 3.4028235e38f;
constexpr float CLOSE_LOOK_DISTANCE = 0.8f;
constexpr float CLOSE_LOOK_HEIGHT = 1.7f;
constexpr float STEEP_LOOK_RATIO = 0.577f;
constexpr float SEATED_EYE_HEIGHT = 0.75f;
constexpr float EYE_RAISE = 0.08f;
constexpr int32_t ALERT_EXTRA_MS = 1500;
constexpr int VEHICLE_SEATS = 8;
constexpr uint32_t CHARACTER_BODY_SLIDING = 0x8;
constexpr uint8_t OBJECT_TYPE_ITEM = 1;

int no_weapon_hand(const human*) { return -1; }
bool no_prop_item(human*, object*) { return false; }
int no_item_kind(const object*) { return -1; }

// Until hooks are installed, hand -1 makes human_shield_skipped_part skip nothing, attaching an
// item fails, and kind -1 matches no search for a kind of 0 or more.
constexpr human_query_hooks DEFAULTS{
    .weapon_hand = no_weapon_hand, .attach_item = no_prop_item, .item_kind = no_item_kind};
human_query_hooks g_hooks = DEFAULTS;

bool is_npc(const human* h) { return h->subtype == OBJECT_SUBTYPE_NPC; }
bool is_player(const human* h) { return h->subtype == OBJECT_SUBTYPE_PLAYER; }
bool is_seated(const human* h) {
  return h->movement_state == HUMAN_ACTION_SEATED || h->movement_state == HUMAN_ACTION_SEATED_2;
}
bool operates_turret(const human* h) { return h->status.turret != OBJECT_HANDLE_NONE; }

bool usable(const object* obj) { return obj && !obj->is_being_destroyed(); }

object* vehicle_object(object_handle handle) {
  object* obj = handle == OBJECT_HANDLE_NONE ? nullptr : object_from_handle(handle);
  return obj && obj->type == OBJECT_TYPE_VEHICLE ? obj : nullptr;
}

// The human's seat in the vehicle, -1 none.
int seat_in(const object* vehicle, const human* h) {
  const int seat = character_vehicle_services_get().vehicle_get_seat_index(vehicle, h);
  // Indices outside 0 to 7 become -1, so callers need just one test before they pass the seat on
  // to the seat queries.
  return seat >= 0 && seat < VEHICLE_SEATS ? seat : -1;
}

// The vehicle the human uses: the given one, else its own; it must be the human's vehicle.
const object* used_vehicle(const human* h, const object* vehicle) {
  if (!h) return nullptr;
  if (!vehicle) vehicle = vehicle_object(h->vehicle_handle);
  // The handles must agree, so asking about a vehicle other than the human's own ends in null,
  // which the callers turn into false.
  if (!usable(vehicle) || !usable(h) || vehicle->handle != h->vehicle_handle) return nullptr;
  return vehicle;
}

vector3 matrix_apply(const matrix43& m, const vector3& local) { return vector3_to_world(local, m); }

// The shape's point and axis in the world: bone model matrix, then the human's placement.
vector3 posed_point(const human* h, const matrix43& bone, const vector3& local) {
  return vector3_to_world(matrix_apply(bone, local), h->position, h->orientation);
}
vector3 posed_axis(const human* h, const matrix43& bone, const vector3& local) {
  // A direction takes both rotations but neither position. It is brought back to unit length
  // because the hit tests multiply it by lengths.
  return vector3_normalized_safe(vector3_rotated(vector3_rotated(local, bone.orientation), h->orientation));
}

// The body without shapes: 1.9 long and 0.5 in radius about the point 0.9 up the human's up axis
// (a cylinder about the feet would let shots at the chest and head pass).
vector3 fallback_centre(const human* h) { return h->position + h->orientation.up * HUMAN_FALLBACK_RAISE; }

bool fallback_cylinder_hit(const human* h, const vector3& start, const vector3& end, vector3* contact) {
  vector3 hit;
  if (!segment_cylinder_hit(start, end, fallback_centre(h), h->orientation.up, HUMAN_FALLBACK_LENGTH,
                            HUMAN_FALLBACK_RADIUS, hit))
    return false;
  if (contact) *contact = hit;
  return true;
}

// The capsule test runs along the shape from one end: the centre less half the length.
bool capsule_contains(const vector3& point, const vector3& centre, const vector3& axis, float r, float length,
                      float radius) {
  return body_capsule_contains(point, centre - axis * (length * 0.5f), axis, r, length, radius);
}

// Shapes without a pose can't be placed in the world, so a missing pose leads to the default body
// just as missing shapes do.
bool rig_has_shapes(const human_hit_rig& rig) {
  return rig.mesh && rig.pose && (human_hit_sphere_count(rig.mesh) > 0 || human_hit_capsule_count(rig.mesh) > 0);
}

// A nearer hit takes over: contact moved back onto the shape, normal and bone kept.
struct sweep_best {
  float distance = FAR_DISTANCE;
  int part = -1;
};
void take_hit(sweep_best& best, const vector3& start, const vector3& hit, const vector3& from, float radius, int part,
              int bone, vector3* contact, int* out_bone, vector3* out_normal) {
  const float d = vector3_distance(start, hit);
  // On equal distance the earlier hit stays. Capsules are tested before spheres, so a capsule wins
  // a tie.
  if (d >= best.distance) return;
  const vector3 n = vector3_normalized_safe(hit - from);
  // The shapes were widened by the sweep radius, so the hit lies that far outside the real
  // surface. With a shape radius of 0.1 and a sweep of 0.05 the hit is 0.15 from the axis, and the
  // contact moves back to 0.1.
  if (contact) *contact = hit - n * radius;
  if (out_normal) *out_normal = n;
  if (out_bone) *out_bone = bone;
  best.part = part;
  best.distance = d;
}

int action_slot_scan(const anim_controller* c, int group) {
  if (!c || !c->slots) return -1;
  for (int i = 0; i < c->slot_count; ++i) {
    // Used slots are packed at the front: the first one with a negative animation ends the list,
    // and later slots are not looked at.
    if (c->slots[i].anim < 0) return -1;
    if (c->slots[i].action_group == group) return i;
  }
  return -1;
}

// The world point of a character-table bone, false without a pose or the bone.
bool table_bone_world(human* h, int which, vector3* point, matrix33* orientation) {
  if (!h->info || !h->anim) return false;
  const int bone = h->info->bones[which];
  const matrix43* pose = anim_player_get_rig(h->anim);
  // The bone index comes from the character table and the count from the current rig, so both ends
  // are checked before indexing. On failure the outputs stay untouched, which lets callers go on
  // to a fallback.
  if (bone < 0 || !pose || bone >= anim_player_bone_count(h->anim)) return false;
  if (point) *point = vector3_to_world(pose[bone].position, h->position, h->orientation);
  if (orientation) matrix33_multiply(*orientation, pose[bone].orientation, h->orientation);
  return true;
}

bool has_eye_bone(const human* h, int which) { return h->info && h->info->bones[which] >= 0; }

}  // namespace

HOOK_TABLE_DEFINE(human_query_hooks, g_hooks, DEFAULTS);

human_query_hooks& human_query_hooks_get() { return g_hooks; }
void human_query_hooks_reset() { g_hooks = DEFAULTS; }

// ---- hit shape records ----

int human_hit_sphere_count(const character_mesh* mesh) {
  if (!mesh || mesh->record24_count <= 0) return 0;
  const int stored = static_cast<int>(mesh->records24.size() / SPHERE_RECORD_SIZE);
  // The smaller of the declared count and the whole records that the bytes hold. With 3 declared
  // and 60 bytes stored, 60 / 24 gives 2, so the third is never read.
  return mesh->record24_count < stored ? mesh->record24_count : stored;
}

int human_hit_capsule_count(const character_mesh* mesh) {
  if (!mesh || mesh->record40_count <= 0) return 0;
  const int stored = static_cast<int>(mesh->records40.size() / CAPSULE_RECORD_SIZE);
  return mesh->record40_count < stored ? mesh->record40_count : stored;
}

bool human_hit_sphere_at(const character_mesh* mesh, int index, human_hit_sphere* out) {
  // Returning false past the last record is what ends the loops of the hit tests, which use this
  // call as their condition.
  if (index < 0 || index >= human_hit_sphere_count(mesh) || !out) return false;
  const uint8_t* r = mesh->records24.data() + index * SPHERE_RECORD_SIZE;
  // The fields are copied out because a position in a byte buffer need not be aligned for an int
  // or a float.
  std::memcpy(&out->part, r, 4);
  std::memcpy(&out->bone, r + 4, 4);
  std::memcpy(&out->centre, r + 8, 12);
  std::memcpy(&out->radius, r + 20, 4);
  return true;
}

bool human_hit_capsule_at(const character_mesh* mesh, int index, human_hit_capsule* out) {
  if (index < 0 || index >= human_hit_capsule_count(mesh) || !out) return false;
  const uint8_t* r = mesh->records40.data() + index * CAPSULE_RECORD_SIZE;
  std::memcpy(&out->part, r, 4);
  std::memcpy(&out->bone, r + 4, 4);
  std::memcpy(&out->axis, r + 8, 12);
  // The base is one end of the shape. The hit tests add half the length along the axis to get its
  // middle.
  std::memcpy(&out->base, r + 20, 12);
  std::memcpy(&out->radius, r + 32, 4);
  std::memcpy(&out->length, r + 36, 4);
  return true;
}

// ---- vehicles and seats ----

object* human_get_vehicle(const human* h) {
  if (!h) return nullptr;
  object* vehicle = vehicle_object(h->vehicle_handle);
  // A vehicle handle alone is not enough. A human linked to an active vehicle but neither seated
  // nor in an inside seat gets null here.
  return vehicle && human_is_in_vehicle(h, vehicle) ? vehicle : nullptr;
}

// A null vehicle means the human's own. Having a seat is not enough either: seat kinds 0 and 1 and
// the never type give false.
bool human_uses_vehicle(const human* h, const object* vehicle) {
  const object* v = used_vehicle(h, vehicle);
  if (!v) return false;
  const int seat = seat_in(v, h);
  if (seat < 0) return false;
  const character_vehicle_services& vehicles = character_vehicle_services_get();
  const int kind = vehicles.vehicle_seat_kind(v, seat);
  return kind != 0 && kind != 1 && vehicles.vehicle_seat_type(v, seat) != VEHICLE_SEAT_TYPE_NEVER;
}

bool human_is_in_vehicle(const human* h, const object* vehicle) {
  if (!usable(h) || !usable(vehicle) || h->vehicle_handle != vehicle->handle) return false;
  const character_vehicle_services& vehicles = character_vehicle_services_get();
  // A seated movement state or an inactive vehicle settles the question without a seat lookup.
  // Otherwise the human needs a valid seat of the inside type.
  if (is_seated(h) || !vehicles.vehicle_is_active(vehicle)) return true;
  const int seat = seat_in(vehicle, h);
  return seat >= 0 && vehicles.vehicle_seat_type(vehicle, seat) == VEHICLE_SEAT_TYPE_INSIDE;
}

bool human_is_in_vehicle_by_handle(const human* h, object_handle vehicle) {
  return human_is_in_vehicle(h, vehicle_object(vehicle));
}

bool human_rides_walker(const human* h) {
  const object* vehicle = human_get_vehicle(h);
  return vehicle && vehicle->subtype == HUMAN_WALKER_VEHICLE_SUBTYPE;
}

bool human_in_vehicle_seat_role(const human* h, const object* vehicle, int seat_kind) {
  const object* v = used_vehicle(h, vehicle);
  if (!v) return false;
  const int seat = seat_in(v, h);
  if (seat < 0) return false;
  const character_vehicle_services& vehicles = character_vehicle_services_get();
  const int kind = vehicles.vehicle_seat_kind(v, seat);
  // Narrower than human_uses_vehicle, which accepts other kinds besides 0 and 1 too. A seat_kind
  // of 0 asks for either of the two kinds, while 2 or 3 asks for exactly that one.
  if (kind != 2 && kind != 3) return false;
  if (vehicles.vehicle_seat_type(v, seat) == VEHICLE_SEAT_TYPE_NEVER) return false;
  return seat_kind == 0 || seat_kind == kind;
}

// ---- life, knock-down and falling ----

bool human_is_ragdolled(const human* h) {
  if (!h) return false;
  const int s = h->ragdoll_state;
  // A requested ragdoll counts only once its active flag is set; until then the human is still
  // treated as animated.
  if (s == HUMAN_RAGDOLL_REQUESTED) return (h->human_flags[2] & HUMAN_F2_RAGDOLL_ACTIVE) != 0;
  return s == HUMAN_RAGDOLL_SIMULATED || s >= HUMAN_RAGDOLL_FROZEN;
}

bool human_ragdoll_is_settled(const human* h) {
  // Adds the getting-up state to the test above. It doesn't mean that the body lies still, as a
  // simulated ragdoll passes as well.
  return human_is_ragdolled(h) || (h && h->ragdoll_state == HUMAN_RAGDOLL_GETTING_UP);
}

bool object_handle_is_not_living_human(object_handle handle) {
  human* h = human_from_handle(handle);
  // A handle that leads to no human at all also gives true, so this can't be read as "is a dead
  // human".
  return !h || h->is_dead();
}

human* human_find_living_with(bool (*visit)(human* h, void* context), void* context) {
  world& w = world_main();
  if (!w.objects) return nullptr;
  const world_object_list& list = w.type_lists[OBJECT_TYPE_HUMAN];
  for (int i = 0; i < list.count; ++i) {
    object* obj = w.objects[list.items[i]];
    human* h = obj ? human_from_handle(obj->handle) : nullptr;
    // The walk stops at the first human for which visit returns true and gives that one back. A
    // visitor that wants to see every living human must keep returning false.
    if (h && !h->is_dead() && visit(h, context)) return h;
  }
  return nullptr;
}

bool human_is_falling_fast(const human* h) {
  if (!h) return false;
  // A ragdoll is judged by its speed in any direction against half the safe fall speed: with a
  // limit of 10 it counts above 5. One at or below that still goes through the tests that follow.
  if (human_is_ragdolled(h) && h->ragdoll_slot >= 0)
    return vector3_length(ragdoll_get_root_velocity(h->ragdoll_slot)) > human_get_safe_fall_speed(h, true) * 0.5f;
  // Here the move mode is enough, whatever the speed; human_update_fall_scream is stricter and
  // also asks for downward speed.
  if (h->move_mode == HUMAN_MODE_TAKE_OFF || h->move_mode == HUMAN_MODE_AIRBORNE) return true;
  const human_instance* instance = human_instance_of(h);
  return instance && instance->has_body && (instance->body.flags & CHARACTER_BODY_SLIDING) != 0;
}

bool human_action_group_playing(const human* h, int group) {
  return h && action_slot_scan(human_anim_controller(h), group) >= 0;
}

void human_update_fall_scream(human* h) {
  if (!h) return;
  const float v = human_get_safe_fall_speed(h, true);
  bool falling = false;
  if (!human_is_ragdolled(h)) {
    const human_instance* instance = human_instance_of(h);
    const float vertical = instance && instance->has_body ? character_proxy_get_velocity(&instance->body).y : 0.0f;
    // Falling is negative y, so with a safe speed of 10 the velocity must be below -10. Without a
    // physics body the speed is 0 and no scream starts.
    falling = h->move_mode == HUMAN_MODE_AIRBORNE && vertical < -v;
  } else if (h->ragdoll_slot >= 0) {
    falling = vector3_length(ragdoll_get_root_velocity(h->ragdoll_slot)) > v * 0.5f;
  }
  if (!falling) return;
  // While the idle timer is set, the stored line id doesn't count as being spoken. The comparison
  // after it keeps the same scream from being asked for again at each update of one fall.
  const int current = timestamp_valid(h->voice_idle_timer) ? -1 : h->voice_line_id;
  if (current == VOICE_LINE_THROWN) return;
  human_play_voice_line(VOICE_LINE_THROWN, h, nullptr, nullptr, 3, false, true);
}

// ---- movement and posture commands ----

void human_set_move_direction(human* h, const vector3& step, object* avoid, const vector3& side) {
  if (!h) return;
  const vector3 up{0.0f, 1.0f, 0.0f};
  const vector3 flat{step.x, 0.0f, step.z};
  // Height is dropped before normalizing, so a step that goes straight up or down becomes a
  // request without direction.
  h->move_request_direction = vector3_is_zero(flat) ? vector3{} : vector3_normalized_safe(flat);
  const vector3 d = h->move_request_direction;
  // Takes away the part of the side that runs along the direction. For direction (0, 0, 1) and
  // side (1, 0, 1) the dot product is 1 and (1, 0, 0) is left.
  vector3 s = side - d * vector3_dot(side, d);
  if (vector3_is_zero(s)) {
    // With no usable side, one of the two horizontal perpendiculars is drawn at random. If the
    // direction is zero too, both products are zero and so is the side.
    s = random_uint() % 100 > 50 ? vector3_cross(d, up) : vector3_cross(up, d);
  } else {
    s.y = 0.0f;
    s = vector3_normalized_safe(s);
  }
  h->move_request_side = s;
  h->move_request_object = avoid ? avoid->handle : OBJECT_HANDLE_NONE;
  timestamp_set(h->move_request_timer, HUMAN_MOVE_REQUEST_MS);
  // An NPC with AI data is marked for re-evaluation, so that its AI takes the new request into
  // account. Other humans just carry the fields.
  if (npc* n = is_npc(h) ? npc_from_handle(h->handle) : nullptr; n && n->ai_info)
    character_ai_services_get().ai_mark_reevaluate(n->ai_info);
}

void human_clear_move_request(human* h, object_handle handle) {
  if (!h) return;
  // A zero direction together with a stored handle is the form that human_refresh_move_request
  // later turns into a step away from that object.
  h->move_request_direction = vector3{};
  h->move_request_side = vector3{};
  h->move_request_object = handle;
  timestamp_set(h->move_request_timer, HUMAN_MOVE_REQUEST_MS);
  if (npc* n = is_npc(h) ? npc_from_handle(h->handle) : nullptr; n && n->ai_info)
    character_ai_services_get().ai_mark_reevaluate(n->ai_info);
}

bool human_refresh_move_request(human* h) {
  if (!h || !vector3_is_zero(h->move_request_direction)) return false;
  object* other = h->move_request_object == OBJECT_HANDLE_NONE ? nullptr : object_from_handle(h->move_request_object);
  // True means that the request has no direction and its object is unset or gone. False covers
  // both a request that already has a direction and one that was just given one.
  if (!other) return true;
  const vector3 away = vector3_normalized_safe(h->position - other->position);
  // The empty side lets human_set_move_direction pick a random one. If human_of gives null for the
  // object, the new request stores no handle.
  human_set_move_direction(h, away, human_of(other), vector3{});
  return false;
}

void human_stop_and_wait(int32_t ms, human* h) {
  if (!h) return;
  // The sub-state must be saved before it is set to 0 below, since human_update_wait restores it
  // from here.
  h->saved_sub_state = h->action_sub_state;
  timestamp_set(h->wait_timer, ms);
  h->desired_speed = -1.0f;
  h->action_sub_state = 0;
}

bool human_update_wait(human* h) {
  if (!h || !timestamp_valid(h->wait_timer)) return false;
  if (timestamp_elapsed(h->wait_timer)) {
    // Clearing the timer makes the restore happen once; later calls leave at the first test. A
    // saved value of -1 means there is nothing to restore.
    h->wait_timer = timestamp{};
    if (h->saved_sub_state != -1) h->action_sub_state = h->saved_sub_state;
    h->desired_speed = -1.0f;
    return false;
  }
  // While the wait lasts, the movement is cleared again on every call, and true tells the caller
  // that the human is still held.
  h->move_direction = vector3{};
  h->desired_speed = -1.0f;
  return true;
}

void human_set_crouch_request(human* h, bool crouch) {
  if (!h) return;
  // Both request bits are cleared first, so a crouch request leaves just the first one set and a
  // stand request leaves neither.
  h->human_flags[2] &= ~(HUMAN_F2_CROUCH_REQUEST | HUMAN_F2_CROUCH_REQUEST_2);
  if (crouch) h->human_flags[2] |= HUMAN_F2_CROUCH_REQUEST;
  h->cover_shoot_state = -1;
}

bool human_is_turn_shuffling(const human* h) {
  if (!h || !human_anim_controller(h) || !human_anim_controller(h)->slots) return false;
  const anim_controller* c = human_anim_controller(h);
  for (int i = 0; i < c->slot_count && c->slots[i].anim >= 0; ++i) {
    const int g = c->slots[i].action_group;
    if (g == HUMAN_GROUP_SHUFFLE_LEFT || g == HUMAN_GROUP_SHUFFLE_RIGHT) return true;
  }
  return false;
}

void human_stop_turn_shuffles(human* h, int blend_out_frames, bool) {
  if (!h || !human_anim_controller(h)) return;
  anim_stop_action(HUMAN_GROUP_SHUFFLE_LEFT, human_anim_controller(h), blend_out_frames);
  anim_stop_action(HUMAN_GROUP_SHUFFLE_RIGHT, human_anim_controller(h), blend_out_frames);
}

void human_refresh_alert_timer(human* h, int32_t ms, bool flag) {
  if (!h) return;
  timestamp& alert = h->status.timers[HUMAN_STATUS_ALERT_TIMER];
  // Without the flag, or while the human uses a vehicle, the alert ends at once instead of running
  // out.
  if (!flag || human_uses_vehicle(h, nullptr)) {
    alert = timestamp{};
    return;
  }
  // A running alert is only ever lengthened. With ms 1000 the wanted time is 2500: a timer with
  // 2600 left stays, and one with 2400 left is set to 2500.
  if (timestamp_valid(alert) && timestamp_time_left(alert) >= ms + ALERT_EXTRA_MS) return;
  timestamp_set(alert, ms + ALERT_EXTRA_MS);
}

bool human_action_timer_running(const human* h) {
  if (!h) return false;
  const timestamp& alert = h->status.timers[HUMAN_STATUS_ALERT_TIMER];
  return timestamp_valid(alert) && !timestamp_elapsed(alert);
}

bool human_is_in_cover(const human* h) { return h && h->movement_state == HUMAN_ACTION_COVER; }

bool human_is_cover_aiming(const human* h) {
  if (!human_is_in_cover(h)) return false;
  return (h->move_kind >= 20 && h->move_kind <= 23) || (h->human_flags[2] & 0x1000) != 0;
}

void human_separate_spawn_point(vector3* point) {
  if (!point) return;
  // Each pass checks all humans again, because a shift of up to 0.5 in x and z could land on one
  // that was already passed. It ends when no human has exactly the same x and z; height plays no
  // part.
  for (bool moved = true; moved;) {
    moved = false;
    for (int i = 0; i < human_count(); ++i) {
      const human_actor* other = human_at(i);
      if (other && other->position.x == point->x && other->position.z == point->z) {
        point->x += random_unit_float() - 0.5f;
        point->z += random_unit_float() - 0.5f;
        moved = true;
      }
    }
  }
}

// ---- look and eyes ----

void human_set_look_target(const vector3& point, human* h, bool aim, float turn_speed) {
  if (!h) return;
  h->look_point = point;
  if (aim)
    h->human_flags[1] |= HUMAN_F1_AIM_AT_LOOK_TARGET;
  else
    h->human_flags[1] &= ~HUMAN_F1_AIM_AT_LOOK_TARGET;
  // Zero or a negative speed keeps the current turn speed.
  if (turn_speed > 0.0f) h->look_turn_speed = turn_speed;
  // With no target object, human_get_look_direction_from reads look_point as a world position, so
  // the old target must be dropped here.
  h->look_target = OBJECT_HANDLE_NONE;
}

void human_set_look_target_object(object_handle handle, human* h, const vector3& point, bool aim, float turn_speed) {
  if (handle == OBJECT_HANDLE_NONE || !h) return;
  human* target = human_from_handle(handle);
  if (is_npc(h) && target && is_player(target)) {
    const bool was_aiming = (h->human_flags[1] & HUMAN_F1_AIM_AT_LOOK_TARGET) != 0;
    // Aim drift restarts when an NPC turns its aim to a different player, or starts to aim at the
    // one it already looks at. It has to be tested before the flag and the target are overwritten
    // below.
    if ((aim || operates_turret(h)) && (handle != h->look_target || (!was_aiming && aim))) {
      if (npc* n = npc_from_handle(h->handle)) npc_aim_drift_reset(&n->aim_drift);
    }
    if (timestamp_valid(h->facial_timer)) timestamp_set(h->facial_timer, 0);
  }
  // With a target object this point is an offset in the object's own frame; it is rotated by the
  // target's orientation when the direction is worked out.
  h->look_point = point;
  if (aim)
    h->human_flags[1] |= HUMAN_F1_AIM_AT_LOOK_TARGET;
  else
    h->human_flags[1] &= ~HUMAN_F1_AIM_AT_LOOK_TARGET;
  h->look_target = handle;
  if (turn_speed > 0.0f) h->look_turn_speed = turn_speed;
}

void human_get_look_direction(human* h, vector3* out) {
  if (!h || !out) return;
  vector3 eye;
  human_get_eyes_transform(h, &eye, nullptr);
  human_get_look_direction_from(h, eye, out);
}

void human_get_look_direction_from(human* h, const vector3& eye_in, vector3* out) {
  if (!h || !out) return;
  const vector3 forward = h->orientation.forward;
  *out = forward;
  if (h->look_target == OBJECT_HANDLE_NONE) {
    // A zero point stands for "nothing to look at" and leaves the body's forward direction as the
    // answer. Results from a look point are not normalized.
    if (vector3_is_zero(h->look_point)) return;
    *out = h->look_point - eye_in;
  } else {
    object* target = object_from_handle(h->look_target);
    if (!target) return;
    vector3 offset;
    bool close = false;
    if (human* other = human_of(target)) {
      close = vector3_distance_xz(other->position, h->position) < CLOSE_LOOK_DISTANCE;
      vector3 other_eye;
      // The other human's eye comes from human_get_eye_point, which needs no look direction. With
      // human_get_eyes_transform, two humans looking at each other could call back and forth
      // without end.
      human_get_eye_point(other, &other_eye);
      offset = other_eye - other->position;
    } else {
      vector3 min, max;
      target->get_local_bbox(&min, &max);
      offset = (min + max) * 0.5f;
    }
    const vector3 point = vector3_rotated(h->look_point, target->orientation) + target->position + offset;
    // Within 0.8 on the ground plane, the direction starts 1.7 above this human's position instead
    // of at the given eye, and the steepness test at the end is passed over.
    if (close) {
      *out = point - (h->position + vector3{0.0f, CLOSE_LOOK_HEIGHT, 0.0f});
      return;
    }
    *out = point - eye_in;
  }
  // Anyone but the player looks ahead rather than steeper than about 60 degrees down. For 1 down
  // and 0.5 across, 0.5 is below 0.577 and forward is used; with 0.6 across the direction stays.
  if (!is_player(h) && out->y < 0.0f && vector3_length_xz(*out) < STEEP_LOOK_RATIO * -out->y) *out = forward;
}

vector3 human_posture_point(const human* h) {
  // The height drops with the posture number, and posture 2 also moves the point 0.65 forward
  // along the body. Other values give the bare position, and the human must not be null.
  switch (h->posture) {
    case 0: return h->position + vector3{0.0f, 1.5f, 0.0f};
    case 1: return h->position + vector3{0.0f, 1.05f, 0.0f};
    case 2: return h->position + vector3{0.0f, 0.15f, 0.0f} + h->orientation.forward * 0.65f;
    default: return h->position;
  }
}

void human_get_eye_point(human* h, vector3* out) {
  if (!h || !out) return;
  // The head bone is read only while the pose-needed flag is set; otherwise the point is worked
  // out from seat or posture.
  if ((h->human_flags[1] & HUMAN_F1_POSE_NEEDED) && table_bone_world(h, CHARACTER_BONE_HEAD, out, nullptr)) return;
  if (is_seated(h) && !operates_turret(h)) {
    *out = h->position + h->orientation.up * SEATED_EYE_HEIGHT;
    return;
  }
  *out = human_posture_point(h);
}

void human_get_eyes_transform(human* h, vector3* out_point, matrix33* out_orientation) {
  if (!h || !out_point) return;
  // At level of detail 2 the bones are passed over even if a rig exists, and the posture fallback
  // at the end is used.
  const bool posed = h->anim && anim_player_get_rig(h->anim) && h->anim_lod != 2 && anim_player_has_rig(h->anim);
  if (posed) {
    const bool left = has_eye_bone(h, CHARACTER_BONE_L_EYE);
    const bool right = has_eye_bone(h, CHARACTER_BONE_R_EYE);
    vector3 lp, rp;
    matrix33 lo, ro;
    // With both eyes the point is their middle, while the orientation is that of the left eye
    // alone.
    if (left && right && table_bone_world(h, CHARACTER_BONE_L_EYE, &lp, &lo) &&
        table_bone_world(h, CHARACTER_BONE_R_EYE, &rp, &ro)) {
      *out_point = (lp + rp) * 0.5f;
      if (out_orientation) *out_orientation = lo;
      return;
    }
    if ((left || right) &&
        table_bone_world(h, left ? CHARACTER_BONE_L_EYE : CHARACTER_BONE_R_EYE, out_point, out_orientation))
      return;
    // A character table with no eye bones uses the head, moved 0.08 along its y axis and 0.12
    // along its z axis. The local matrix is there because that offset needs an orientation even if
    // the caller asked for none.
    if (!left && !right) {
      matrix33 local;
      matrix33* o = out_orientation ? out_orientation : &local;
      human_get_head_transform(h, out_point, o);
      *out_point = *out_point + vector3_rotated(vector3{0.0f, 0.08f, 0.12f}, *o);
      return;
    }
  }
  *out_point = human_posture_point(h) + vector3{0.0f, EYE_RAISE, 0.0f};
  if (out_orientation) {
    vector3 look;
    // The look direction starts from the point just computed, so out_point has to be filled in
    // first.
    human_get_look_direction_from(h, *out_point, &look);
    matrix33_from_direction(*out_orientation, look);
  }
}

void human_get_head_transform(human* h, vector3* out_point, matrix33* out_orientation) {
  if (!h || !out_point || !out_orientation) return;
  if ((h->human_flags[1] & HUMAN_F1_POSE_NEEDED) &&
      table_bone_world(h, CHARACTER_BONE_HEAD, out_point, out_orientation))
    return;
  // The seated height needs a seated state and an active vehicle; in an inactive one the posture
  // decides.
  const object* vehicle = vehicle_object(h->vehicle_handle);
  if (is_seated(h) && vehicle && character_vehicle_services_get().vehicle_is_active(vehicle))
    *out_point = h->position + h->orientation.up * SEATED_EYE_HEIGHT;
  else
    *out_point = human_posture_point(h);
  *out_orientation = h->orientation;
  out_point->y += EYE_RAISE;
  vector3 look;
  human_get_look_direction_from(h, *out_point, &look);
  // A zero look can't be made into a matrix, so in that case the human's own orientation, set
  // above, stays.
  if (!vector3_is_zero(look)) matrix33_from_direction(*out_orientation, look);
}

// ---- physics, rig and attachments ----

void human_apply_root_scale(human* h) {
  if (h && h->anim) h->anim->scale = h->scale;
}

bool human_has_character_instance(const human* h) {
  const human_instance* instance = h ? human_instance_of(h) : nullptr;
  return instance && instance->rig;
}

human_hit_rig human_hit_rig_of(human* h) {
  human_hit_rig rig;
  const human_instance* instance = h ? human_instance_of(h) : nullptr;
  if (!instance || !instance->rig) return rig;
  rig.mesh = instance->rig->mesh;
  // Without an animation player the rig has a mesh but no pose, and the hit tests then use the
  // default body.
  if (h->anim) {
    rig.pose = anim_player_get_rig(h->anim);
    rig.bone_count = anim_player_bone_count(h->anim);
  }
  return rig;
}

int human_shield_skipped_part(const human* h) {
  if (!h || h->off_hand_item_handle == OBJECT_HANDLE_NONE) return -1;
  const int hand = g_hooks.weapon_hand(h);
  if (hand < 0) return -1;
  // These are raw part numbers as stored in the shape records, compared before translation: 8
  // becomes body part 4 and 6 becomes 3. The sweep leaves the shape out, while the point test
  // still includes it.
  return hand == 1 ? 8 : 6;
}

int human_bone_sweep_test_rig(const human* h, const human_hit_rig& rig, const vector3& start, const vector3& end,
                              vector3* contact, float radius, int* out_bone, vector3* out_normal) {
  if (out_bone) *out_bone = 0;
  if (out_normal) *out_normal = end;
  if (!h) return -1;
  // A hit on the default body is part 0 and names no bone, so a hit must be tested as 0 or more
  // and not as non-zero.
  if (!rig_has_shapes(rig)) return fallback_cylinder_hit(h, start, end, contact) ? 0 : -1;
  const int skipped = human_shield_skipped_part(h);
  sweep_best best;
  human_hit_capsule c;
  for (int i = 0; human_hit_capsule_at(rig.mesh, i, &c); ++i) {
    // The bone number comes from the mesh and indexes the pose, so a shape whose bone the current
    // rig lacks is left out.
    if (c.bone < 0 || c.bone >= rig.bone_count || (skipped >= 0 && c.part == skipped)) continue;
    const matrix43& bone = rig.pose[c.bone];
    const vector3 axis = posed_axis(h, bone, c.axis);
    const vector3 centre = posed_point(h, bone, c.base + vector3_normalized_safe(c.axis) * (c.length * 0.5f));
    vector3 hit;
    // Widening the shape by the sweep radius lets a moving sphere be tested as a plain segment.
    if (!segment_cylinder_hit(start, end, centre, axis, c.length + radius, c.radius + radius, hit)) continue;
    vector3 on_axis;
    // The nearest point on the axis gives take_hit the direction of the normal, from the axis out
    // to the hit.
    ray_closest_point(on_axis, hit, centre - axis * (c.length + radius), axis);
    take_hit(best, start, hit, on_axis, radius, c.part, c.bone, contact, out_bone, out_normal);
  }
  human_hit_sphere s;
  for (int i = 0; human_hit_sphere_at(rig.mesh, i, &s); ++i) {
    if (s.bone < 0 || s.bone >= rig.bone_count || (skipped >= 0 && s.part == skipped)) continue;
    const vector3 centre = posed_point(h, rig.pose[s.bone], s.centre);
    vector3 hit;
    if (!segment_sphere_intersect(hit, start, end, centre, s.radius + radius)) continue;
    take_hit(best, start, hit, centre, radius, s.part, s.bone, contact, out_bone, out_normal);
  }
  // With no hit the part is still -1, which the translation passes through unchanged.
  return hit_zone_body_part(best.part);
}

int human_bone_sweep_test(human* h, const vector3& start, const vector3& end, vector3* contact, float radius,
                          int* out_bone, vector3* out_normal) {
  if (out_bone) *out_bone = 0;
  if (out_normal) *out_normal = end;
  // No character instance means no hit here, whereas human_get_aim_bone_transform goes on to the
  // default body.
  if (!human_has_character_instance(h)) return -1;
  return human_bone_sweep_test_rig(h, human_hit_rig_of(h), start, end, contact, radius, out_bone, out_normal);
}

// Gives the first shape in record order that contains the point, not the nearest one, so where
// shapes overlap the order of the records decides.
int human_body_part_at_point_rig(const human* h, const human_hit_rig& rig, const vector3& point, float radius) {
  if (!h) return -1;
  if (!rig_has_shapes(rig)) {
    return capsule_contains(point, fallback_centre(h), h->orientation.up, radius, HUMAN_FALLBACK_LENGTH,
                            HUMAN_FALLBACK_RADIUS)
               ? 0
               : -1;
  }
  human_hit_capsule c;
  for (int i = 0; human_hit_capsule_at(rig.mesh, i, &c); ++i) {
    if (c.bone < 0 || c.bone >= rig.bone_count) continue;
    const matrix43& bone = rig.pose[c.bone];
    const vector3 centre = posed_point(h, bone, c.base + vector3_normalized_safe(c.axis) * (c.length * 0.5f));
    if (capsule_contains(point, centre, posed_axis(h, bone, c.axis), radius, c.length, c.radius))
      return hit_zone_body_part(c.part);
  }
  human_hit_sphere s;
  for (int i = 0; human_hit_sphere_at(rig.mesh, i, &s); ++i) {
    if (s.bone < 0 || s.bone >= rig.bone_count) continue;
    if (vector3_within_distance(posed_point(h, rig.pose[s.bone], s.centre), point, radius + s.radius))
      return hit_zone_body_part(s.part);
  }
  return -1;
}

int human_body_part_at_point(human* h, const vector3& point, float radius) {
  if (!human_has_character_instance(h)) return -1;
  return human_body_part_at_point_rig(h, human_hit_rig_of(h), point, radius);
}

bool human_body_contains_point(const object* obj, const vector3& point, float radius) {
  return human_body_part_at_point(human_of(const_cast<object*>(obj)), point, radius) >= 0;
}

int human_get_aim_bone_transform(human* h, const vector3& position, const vector3& direction, vector3* out_point, float,
                                 int* out_bone) {
  if (!h) return -1;
  if (out_bone) *out_bone = 0;
  // A human without a posed character instance is tested against the default body.
  const human_hit_rig rig = human_hit_rig_of(h);
  // An item at rest in the body is tested where it is.
  if (vector3_is_zero(direction)) return human_body_part_at_point_rig(h, rig, position, ITEM_HIT_RADIUS);
  // The sweep runs from one reach before the position to one reach past it, so an item that has
  // already entered the body still crosses its surface.
  const vector3 along = vector3_normalized_safe(direction) * ITEM_HIT_REACH;
  vector3 contact;
  const int part = human_bone_sweep_test_rig(h, rig, position - along, position + along, &contact, ITEM_HIT_RADIUS,
                                             out_bone, nullptr);
  // The contact is set only by a hit, so it is copied out only then.
  if (part >= 0 && out_point) *out_point = contact;
  return part;
}

int human_body_part_for_bone(human* h, int bone) {
  // Bone 0 counts as no bone, in line with the sweeps, which report 0 when no shape gave them a
  // bone.
  if (!h || bone <= 0) return -1;
  const human_hit_rig rig = human_hit_rig_of(h);
  if (!rig.mesh || (rig.bone_count > 0 && bone >= rig.bone_count)) return -1;
  human_hit_capsule c;
  for (int i = 0; human_hit_capsule_at(rig.mesh, i, &c); ++i)
    if (c.bone == bone) return hit_zone_body_part(c.part);
  human_hit_sphere s;
  for (int i = 0; human_hit_sphere_at(rig.mesh, i, &s); ++i)
    if (s.bone == bone) return hit_zone_body_part(s.part);
  return -1;
}

void human_world_to_bone(human* h, int bone, vector3* out_point, const vector3& point, const vector3& direction,
                         vector3* out_direction) {
  // The world values are written first and stay as the answer if there is no pose or the bone is
  // out of range. The caller isn't told which of the two spaces it got.
  if (out_point) *out_point = point;
  if (out_direction) *out_direction = direction;
  if (!human_has_character_instance(h) || !h->anim) return;
  const matrix43* pose = anim_player_get_rig(h->anim);
  if (!pose || bone < 0 || bone >= anim_player_bone_count(h->anim)) return;
  matrix33 world;
  matrix33_multiply(world, pose[bone].orientation, h->orientation);
  const vector3 origin = vector3_to_world(pose[bone].position, h->position, h->orientation);
  if (out_point) *out_point = vector3_unrotated(point - origin, world);
  // A direction is only turned into the bone's frame; unlike the point, it doesn't have the bone's
  // origin subtracted.
  if (out_direction) *out_direction = vector3_unrotated(direction, world);
}

object* human_find_attached_item(const human* h, int item_kind) {
  if (!h) return nullptr;
  for (object* child = h->first_child; child; child = object_next_child(h, child)) {
    if (child->type == OBJECT_TYPE_ITEM && g_hooks.item_kind(child) == item_kind) return child;
  }
  return nullptr;
}

bool human_attach_item(human* h, object* item) { return h && item && g_hooks.attach_item(h, item); }

uint32_t human_sub_items_created(const float* chances, int count, float draw) {
  uint32_t created = 0;
  for (int i = 0; i < count && i < 32; ++i) {
    // The draw only falls when no chance is negative, so from the first set bit on every later one
    // is set too. Chances 0.2, 0.3 and 0.5 with a draw of 0.4 leave 0.2, -0.1 and -0.6, which sets
    // bits 1 and 2.
    draw -= chances[i];
    if (draw < 0.0f) created |= 1u << i;
  }
  return created;
}

// Left unmapped, a part gives 0, which still counts as a hit; only -1 stays a miss.
int hit_zone_body_part(int part) {
  switch (part) {
    case -1: return -1;
    case 0: return 1;
    case 1:
    case 2: return 6;
    case 3:
    case 4: return 7;
    case 5:
    case 6: return 3;
    case 7:
    case 8: return 4;
    case 9: return 2;
    case 10: return 5;
    default: return 0;
  }
}

bool body_capsule_contains(const vector3& point, const vector3& centre, const vector3& axis, float a, float b,
                           float r) {
  constexpr float END_EPSILON = 1.1920929e-7f;
  // Here centre is one end of a cylinder of length b and radius r, which is tested as if grown by
  // a on all sides with rounded rims. The segment therefore starts a before that end and stops a
  // past the other.
  const vector3 start = centre - axis * a;
  vector3 q;
  segment_closest_point(q, point, start, centre + axis * (a + b));
  const float t = vector3_distance(q, start);
  const vector3 offset = point - q;
  // For a point beyond either end of the segment, the nearest point is that end and the offset
  // keeps a part along the axis, which rules it out.
  if (std::fabs(vector3_dot(offset, axis)) >= END_EPSILON) return false;
  const float d = vector3_length(offset);
  if (d <= r) return true;
  if (d > r + a) return false;
  // Between r and r + a from the axis, a point beside the cylinder itself is inside, as the side
  // is simply moved out by a.
  if (t >= a && t <= a + b) return true;
  const vector3 c = t < a ? centre : centre + axis * b;
  // Near the ends the nearest point of the rim decides. With a 0.1 and r 0.2, a point 0.25 off the
  // axis at t 0.05 is about 0.07 from the rim and inside; one 0.29 off at t 0 is about 0.13 away
  // and outside.
  const vector3 rim = c + vector3_normalized_safe(offset) * r;
  return vector3_within_distance(rim, point, a);
}
