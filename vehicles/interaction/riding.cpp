#include "vehicles/interaction/riding.h"

#include <cmath>

#include "base/timestamp.h"
#include "camera/camera_controller.h"
#include "camera/camera_follow.h"
#include "camera/camera_modes.h"
#include "camera/camera_on_foot.h"
#include "camera/camera_views.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_names.h"
#include "characters/anim/anim_playback.h"
#include "characters/anim/anim_tables.h"
#include "characters/human_anim.h"
#include "characters/human_collision.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_damage.h"
#include "characters/human_movement.h"
#include "characters/human_queries.h"
#include "characters/human_voice.h"
#include "characters/npc_update.h"
#include "characters/path_following.h"
#include "physics/character_proxy.h"
#include "physics/rigid_body.h"
#include "services/activity_services.h"
#include "services/interface_services.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/interaction/boarding_common.h"
#include "vehicles/interaction/boarding_hooks.h"
#include "vehicles/interaction/interaction_pass.h"
#include "vehicles/interaction/leaving.h"
#include "vehicles/interaction/occupant_dispatch.h"
#include "vehicles/tables/vehicle_info.h"
#include "vehicles/tables/vehicle_tables.h"
#include "vehicles/vehicle_occupants.h"
#include "vehicles/vehicle_tweaks.h"
#include "weapons/turret.h"
#include "world/object_moved.h"
#include "world/player_services.h"
#include "world/script_event_ids.h"
#include "world/world.h"

namespace {

constexpr int32_t RIDE_DOOR_CHECK_MS = 2000;
constexpr float RIDE_DOOR_OPEN_ENOUGH = 0.2f;
constexpr float RIDE_HELD_DOOR_SECONDS = 0.01f;
constexpr float RIDE_BLEND_SECONDS = 0.3f;
constexpr float CAMERA_TO_VEHICLE_BLEND = 1.5f;
constexpr float POINT_VELOCITY_HEIGHT = 0.45f;  // 0.9 x 0.5 along the rider's up axis
constexpr float JOLT_EXTRA = 11.111111f;
constexpr int SEAT_ANIM_JOLT = 483;
constexpr float DOORWAY_RAISE = 0.35f;
constexpr float DOORWAY_RAISE_EXPOSED = 0.95f;
constexpr float DOORWAY_RADIUS = 0.55f;
constexpr float DOORWAY_RADIUS_COVERED = 0.45f;
constexpr int32_t DOORWAY_BODY_DELAY_MS = 1000;
constexpr int VEHICLE_CAMERA_KIND_TANK = 3;
constexpr int VEHICLE_CAMERA_KIND_CAR = 1;
constexpr int VEHICLE_CAMERA_KIND_OTHER = 0;
// Camera modes 7 and 8 that the vehicle camera ends besides the on-foot mode.
constexpr int CAMERA_MODE_VEHICLE_7 = 7;
constexpr int CAMERA_MODE_VEHICLE_8 = 8;

bool riding_is_tank(const vehicle* v) {
  return v->info && (v->info->special_vehicle_type == SPECIAL_VEHICLE_TANK ||
                     v->info->special_vehicle_type == SPECIAL_VEHICLE_ARTILLERY_TANK);
}

// The seat's turret when one is mounted there, null otherwise.
turret* seat_turret(const vehicle* v, int seat) { return seat >= 0 ? vehicle_get_turret(v, seat) : nullptr; }

// The first help hint of the driver's seat table that matches the vehicle.
const char* driver_hint(const vehicle* v) {
  if (riding_is_tank(v)) return "Tanks";
  if (v->info && vehicle_has_mine_turret(v->info)) return "Mine_Pooper";
  if (v->info && v->info->default_team == 1) {
    for (int i = 0; i < v->attachment_count && i < VEHICLE_ATTACHMENTS; ++i) {
      turret* t = static_cast<turret*>(object_from_handle(v->attachments[i].turret));
      if (t && turret_is_usable(t, false)) return "VIZ_Turret";
    }
  }
  if (v->subtype != VEHICLE_SUBTYPE_WALKER) return "Driving";
  return nullptr;
}

// The animation state of the transition that ends at the seat ("Transition" or "Skip to Next Node").
int seat_ride_anim(const vehicle_interaction_info* info, int seat_waypoint,
                   const vehicle_interaction_transition** out) {
  *out = nullptr;
  for (int i = 0; info && i < info->transition_count; ++i) {
    const vehicle_interaction_transition& t = info->transitions[i];
    if (t.to != seat_waypoint) continue;
    for (int k = 0; k < t.interaction_count; ++k) {
      const int action = t.interactions[k].action;
      if (action != VEHICLE_INTERACTION_TRANSITION && action != VEHICLE_INTERACTION_SKIP) continue;
      *out = &t;
      return t.interactions[k].anim_state;
    }
  }
  return -1;
}

// The driver's seat: engine, driver record, the player's hint and handling.
void seat_driver(vehicle* v, human* h) {
  const bool local = boarding_is_local_player(h);
  if (!v->is_dead()) v->start_engine(local);
  v->driver_handle = h->handle;
  if (local) {
    if (const char* hint = driver_hint(v)) interface_services_get().show_tool_tip(hint);
  }
  v->driver_team = h->team;
  v->driver_left_time = timestamp{};
}

// The seat's turret: another operator leaves it (not at the driver's seat), a gunner's door is
// held open, and a usable turret is mounted.
void seat_turret_take(vehicle_interaction_state* state, int index, human* h, int seat) {
  vehicle* v = state->owner;
  turret* t = seat_turret(v, seat);
  if (!t) return;
  human* other = turret_find_operator(t);
  if (other && other != h && seat != 0) human_dismount_turret(other);
  vehicle_occupant& o = state->occupants[index];
  if (seat != 0 && o.door_use >= 0 && o.door_use < VEHICLE_DOOR_USES_MAX)
    state->door_uses[o.door_use].state = DOOR_USE_HELD_OPEN;
  if (!turret_is_usable(t, false)) return;
  human_mount_turret(h, t, false, false);
  if (boarding_is_local_player(h) && (seat != 0 || riding_is_tank(v))) vehicle_camera_to_human(h);
}

// Steps 9 and 10 of seating: the player's engine sound and handling, the movement and pose.
void seat_character_state(vehicle_interaction_state* state, int index, human* h, int seat) {
  vehicle* v = state->owner;
  if (boarding_is_local_player(h)) {
    if (automobile* car = automobile_from_object(v)) automobile_set_ai_handling(car, seat != 0, true);
    local_player_set_vehicle(v->handle);
    activity_services_get().car_bomb_seated(v, h);
    vehicle_boarding_hooks_get().player_vehicle_entered(h, v);
  }
  const bool in_cover = !object_is_player(h) && !h->is_dead() && h->movement_state == HUMAN_ACTION_STATE_COVER;
  if (!in_cover && h->ragdoll_state != HUMAN_RAGDOLL_SIMULATED && h->ragdoll_state != HUMAN_RAGDOLL_GETTING_UP) {
    h->previous_move_mode = h->move_mode;
    h->move_mode = object_is_player(h) ? HUMAN_MODE_DIRECT : HUMAN_MODE_STOPPED;
    if (h->move_mode < HUMAN_MODE_PATH || h->move_mode > HUMAN_MODE_AIRBORNE) {
      human_clear_move_request(h, OBJECT_HANDLE_NONE);
      human_path_release(h);
    }
  }
  if (object_is_player(h))
    for (int i = 0; i < VEHICLE_OCCUPANTS_MAX; ++i)
      if (i != index && state->occupants[i].human != OBJECT_HANDLE_NONE && state->occupants[i].must_leave)
        vehicle_occupant_yield(state, i, index);
  human_set_action_state(h, seat == 0 ? HUMAN_ACTION_STATE_DRIVING : HUMAN_ACTION_SEATED, 0, 0.0f);
  state->occupants[index].attached = 1;
  human_update_collision_filter(h, true);
}

// Action 5 start: the occupant takes its seat (steps 1 to 12).
void seat_start(vehicle_interaction_state* state, int index) {
  vehicle_occupant& o = state->occupants[index];
  human* h = occupant_character(state, index);
  vehicle* v = state->owner;
  if (!h || !v) return;
  const int seat = o.claimed_seat;
  const int waypoint = interaction_find_seat_waypoint(seat, v);
  if (seat < 0 || seat >= VEHICLE_SEAT_KEYS || waypoint < 0) {
    msg_set("vehicle occupant %d: no claimed seat to sit in", index);
    vehicle_occupant_begin_leaving(state, index, true);
    return;
  }
  if (occupant_use_state(state, waypoint) < WAYPOINT_CLAIMED) occupant_set_use_state(state, waypoint, WAYPOINT_CLAIMED);
  o.seat = seat;
  o.action = OCCUPANT_ACTION_SEATED;
  o.wanted_seat = seat;
  h->vehicle_seat_key = seat;
  v->seat_occupants[seat] = h->handle;
  o.request_flags &= static_cast<uint8_t>(~REQUEST_ON_ENTRY);
  if (!(v->veh_flags & VEH_F_OCCUPIED) && !v->is_dead()) v->veh_flags |= VEH_F_OCCUPIED;
  v->take_driving_stance();
  // missing: the animation of vehicle rigs; no state 165 on a rig.
  if (seat == 0) seat_driver(v, h);
  seat_turret_take(state, index, h, seat);
  if (!(v->veh_flags & (VEH_F_FADING_IN | VEH_F_FADING_OUT))) h->visibility = 1.0f;
  const vehicle_interaction_waypoint* w = boarding_waypoint(v, waypoint);
  if (boarding_seat_covered(w)) {
    // A covered seat keeps the rider's hands' items out of sight (item_render_shown).
    h->vehicle_seat_display[0] = h->vehicle_seat_display[1] = 0;
    object_mark_moved_recursive(h, false);
  }
  seat_character_state(state, index, h, seat);
  if (!object_is_player(h))
    vehicle_boarding_hooks_get().script_event(SCRIPT_EVENT_CHARACTER_ENTERS_VEHICLE, h->handle, v->handle);
  o.role = OCCUPANT_SEATED;
  o.action = OCCUPANT_ACTION_NONE;
  vehicle_occupant_set_state(state, index, OCCUPANT_STATE_RIDE);
}

// The base state a seated rider settles in: the driver's or a passenger's, looked up by name once
// (the name search reads the whole state list, and every rider asks every frame).
int seated_base_state(int seat) {
  static const int driver = anim_state_from_name("drive ready");
  static const int passenger = anim_state_from_name("ride ready");
  return seat == 0 ? driver : passenger;
}

// State 5 start: the ride in the seat begins.
void ride_start(vehicle_interaction_state* state, int index) {
  vehicle_occupant* entry = occupant_entry(state, index);
  if (!entry) return;
  vehicle_occupant& o = *entry;
  human* h = occupant_character(state, index);
  vehicle* v = state->owner;
  o.state = OCCUPANT_STATE_RIDE;
  if (!h || !v) return;
  const int waypoint = interaction_find_seat_waypoint(o.seat, v);
  const vehicle_interaction_waypoint* w = boarding_waypoint(v, waypoint);
  if (boarding_seat_covered(w)) {
    o.placement = 1;
    h->vehicle_ride.covered_seat = (v->info && v->info->default_team == 1) || object_is_player(h);
  } else {
    o.placement = 2;
  }
  if (waypoint >= 0) o.from_waypoint = o.to_waypoint = static_cast<int8_t>(waypoint);
  if (o.ride_anim == -1) {
    const vehicle_interaction_transition* t = nullptr;
    o.ride_anim = seat_ride_anim(vehicle_interaction_info_of(v), waypoint, &t);
    // A seat boarded at once (no way in leads to it) still sits its rider down.
    if (o.ride_anim < 0) o.ride_anim = seated_base_state(o.seat);
    if (t && o.seat != 0 && seat_turret(v, o.seat) && vehicle_door_use_open(state, t, index, RIDE_HELD_DOOR_SECONDS) &&
        o.door_use >= 0 && o.door_use < VEHICLE_DOOR_USES_MAX)
      state->door_uses[o.door_use].state = DOOR_USE_HELD_OPEN;
  }
  object_mark_moved(h, true);
  // missing: the interaction animation set's ride animations and the player's kind 13 and kind 10
  // attached items; the seat's ride state ("drive ready", "ride ready" and their side forms) stands
  // in as the base state, which the base-state choice keeps.
  if (anim_controller* c = o.ride_anim >= 0 ? human_anim_controller(h) : nullptr)
    if (!anim_controller_base_is(c, o.ride_anim)) anim_controller_set_base_state(c, 0.3f, o.ride_anim, -1, -1, -1);
  if (boarding_is_local_player(h) && camera_target() != v) vehicle_camera_to_vehicle(h, v);
  o.request_flags &= static_cast<uint8_t>(~(REQUEST_IMMEDIATE | REQUEST_FORCED));
  state->flags &= static_cast<uint8_t>(~INTERACTION_RUN_AGAIN);
  if (v->veh_flags & VEH_F_RIDERS_HELD) {
    object_mark_moved_recursive(h, true);
    h->vehicle_held = 1;
    h->human_flags[0] |= HUMAN_F0_PROTECTED;
  }
}

// The door the rider still holds is checked every 2 s: closed when it stands open, forgotten
// when it came off.
void ride_door_check(vehicle_interaction_state* state, int index) {
  vehicle_occupant& o = state->occupants[index];
  if (timestamp_valid(o.door_timer) && !timestamp_elapsed(o.door_timer)) return;
  timestamp_set(o.door_timer, RIDE_DOOR_CHECK_MS);
  if (o.door_use < 0 || o.door_use >= VEHICLE_DOOR_USES_MAX) return;
  const vehicle_door_use& use = state->door_uses[o.door_use];
  if (use.state == DOOR_USE_HELD_OPEN || use.door_part < 0) return;
  vehicle* v = state->owner;
  if (!v->model_present || static_cast<uint32_t>(use.door_part) >= v->model.part_count) return;
  const vehicle_part& part = v->model.parts[use.door_part];
  if (part.flags & VEHICLE_PART_DETACHED) {
    o.door_use = -1;
    return;
  }
  if (part.door_hinge_value > RIDE_DOOR_OPEN_ENOUGH)
    vehicle_occupant_set_state(state, index, OCCUPANT_STATE_CLOSE_DOOR);
}

// State 5 update.
void ride_update(vehicle_interaction_state* state, int index) {
  vehicle_occupant& o = state->occupants[index];
  human* h = occupant_character(state, index);
  if (!h) return;
  if (o.role != OCCUPANT_SEATED) {
    if (o.path_pos < VEHICLE_OCCUPANT_PATH_MAX - 1 && occupant_path_node(o, 1) >= 0)
      vehicle_occupant_set_state(state, index, OCCUPANT_STATE_AT_WAYPOINT);
    return;
  }
  const int wanted = o.seat == 0 ? HUMAN_ACTION_STATE_DRIVING : HUMAN_ACTION_SEATED;
  if (o.seat >= 0 && h->movement_state != wanted) {
    human_set_action_state(h, wanted, 0, 0.0f);
    h->desired_speed = 0.0f;
    human_update_collision_filter(h, true);
  }
  if (o.exit_flags & EXIT_AT_NEXT_RIDE) {
    o.exit_flags &= static_cast<uint8_t>(~EXIT_AT_NEXT_RIDE);
    vehicle_occupant_begin_leaving(state, index, false);
    return;
  }
  if (o.seat < 0) {
    if (object_is_player(h))
      vehicle_occupant_begin_leaving(state, index, false);
    else
      vehicle_occupant_yield(state, index, -1);
    return;
  }
  if (vehicle_interaction_info_of(state->owner)) ride_door_check(state, index);
  if (o.state != OCCUPANT_STATE_RIDE) return;
  // The seat animation settles once its base state plays with no animation skipped.
  // missing: the animation player's weights in this test, and the look-back variants while
  // reversing; a rig-less rider, or one whose seated base state plays, counts as blended in.
  o.settled = 0;
  const anim_controller* controller = human_anim_controller(h);
  const int seated = seated_base_state(o.seat);
  const bool blended = !controller || (seated > 0 && anim_controller_base_is(controller, seated));
  if (blended || h->movement_state == wanted) {
    o.settled = 1;
    h->vehicle_ride.attachment_pass = !(h->vehicle_ride.anchors[0].object == state->owner->handle &&
                                        h->vehicle_ride.anchors[1].object == state->owner->handle);
  } else {
    for (human_bone_anchor& a : h->vehicle_ride.anchors) a.object = OBJECT_HANDLE_NONE;
  }
}

// State 7 update: the one-shot animation ends back in the ride.
void seat_anim_update(vehicle_interaction_state* state, int index) {
  human* h = occupant_character(state, index);
  if (!h) return;
  // missing: the reader of the "enable spinebend" marker's look at the player.
  if (!human_anim_controller(h) || !human_anim_action_running(h, BOARDING_ANIM_SLOT))
    vehicle_occupant_set_state(state, index, OCCUPANT_STATE_RIDE);
}

// ---- carrying ----

vector3 chassis_point_velocity(vehicle* v, const vector3& point) {
  if (v->body == BODY_NONE) {
    vector3 out;
    vehicle_get_chassis_velocity(v, &out);
    return out;
  }
  return physkit_body_get_point_velocity(v->body, point);
}

// Whether the rider is thrown off by the acceleration (in its own frame, vertical damped).
bool thrown_off(vehicle* v, human* h, const vector3& accel) {
  const vehicle_tweak_values& tw = g_vehicle_tweaks;
  const bool turret_operator = human_get_operated_turret(h) != nullptr;
  float limit = turret_operator ? tw.vi_impulse_ragdoll_turret : tw.vi_impulse_ragdoll;
  float damp = turret_operator ? tw.vi_impulse_ragdoll_vert_damp_turret : tw.vi_impulse_ragdoll_vert_damp;
  if (v->handle == local_player_vehicle_handle() && local_player_vehicle_handle() != OBJECT_HANDLE_NONE) {
    limit *= tw.vi_impulse_ragdoll_korid_bonus;
    damp *= tw.vi_impulse_ragdoll_korid_bonus;
  }
  vector3 a = vector3_unrotated(accel, h->orientation);
  a.y = std::min(a.y, damp * a.y);
  return vector3_length_squared(a) > limit * limit;
}

// Step 8 of carrying: the acceleration at the seat throws an exposed rider off or jolts it.
// True when the rider was thrown off.
bool rider_acceleration(vehicle_interaction_state* state, int index, human* h, const vector3& target) {
  vehicle_occupant& o = state->occupants[index];
  vehicle* v = state->owner;
  const vector3 point = target + h->orientation.up * POINT_VELOCITY_HEIGHT;
  const vector3 velocity = chassis_point_velocity(v, point);
  const vector3 accel = (velocity - o.velocity) * (1.0f / BOARDING_FRAME_SECONDS);
  o.velocity = velocity;
  const bool exposed_passenger = o.placement == 2 && o.seat != 0 && !human_is_protected_character(h) &&
                                 !(h->human_flags[0] & HUMAN_F0_PROTECTED) &&
                                 !(v->veh_flags & (VEH_F_OCCUPANTS_STAY | VEH_F_NO_DAMAGE));
  if (exposed_passenger && thrown_off(v, h, accel)) {
    human_play_voice_line(BOARDING_VOICE_JOLT, h, nullptr, nullptr, 0, false, false);
    vehicle_occupant_eject(state, index, -1);
    return true;
  }
  const vehicle_interaction_waypoint* w = boarding_waypoint(v, o.from_waypoint);
  const float jolt = (g_vehicle_tweaks.vi_impulse_ragdoll + JOLT_EXTRA) * 0.5f;
  // missing: the animation's lean input for the lean on "Last Choice" seats.
  if (w && !(w->node_flags & VEHICLE_NODE_LAST_CHOICE) && !human_get_operated_turret(h) &&
      vector3_length_squared(accel) > jolt * jolt && o.state == OCCUPANT_STATE_RIDE &&
      vehicle_occupant_play_seat_anim(v, h, SEAT_ANIM_JOLT, false, false))
    human_play_voice_line(BOARDING_VOICE_JOLT, h, nullptr, nullptr, 0, false, false);
  return false;
}

// Step 10: a settled rider's two bone anchors hold on to the vehicle where its bones are now.
void attach_anchors(vehicle* v, human* h) {
  for (int k = 0; k < HUMAN_BONE_ANCHORS; ++k) {
    human_bone_anchor& a = h->vehicle_ride.anchors[k];
    const vector3 bone = h->position + h->orientation.up * (k == 0 ? 1.0f : 0.5f);
    a.object = v->handle;
    a.position = vector3_unrotated(bone - v->position, v->orientation);
  }
  h->vehicle_ride.attachment_pass = false;
}

void carry_occupant(vehicle_interaction_state* state, int index, bool teleport) {
  vehicle_occupant& o = state->occupants[index];
  human* h = occupant_character(state, index);
  vehicle* v = state->owner;
  if (!h || h->is_being_destroyed() || o.placement == 0) return;
  const int saved_placement = o.placement;
  if (teleport) o.placement = 1;
  if (o.action == OCCUPANT_ACTION_PUT_IN) {
    o.velocity = vector3{};
    boarding_place_character(h, v->position, v->orientation, vector3{});
  } else if (o.action != OCCUPANT_ACTION_EJECT) {
    if (o.state == OCCUPANT_STATE_OPEN_DOOR || o.state == OCCUPANT_STATE_MOVE || o.state == OCCUPANT_STATE_CLOSE_DOOR)
      vehicle_occupant_sync_door(index, h, v);
    // A rig-less character (a stand-in body) is carried like a snapped one rather than left behind.
    if (o.placement != 3) {
      vector3 position;
      matrix33 orientation;
      if (o.from_waypoint < 0) {
        vector3 velocity;
        vehicle_get_chassis_velocity(v, &velocity);
        boarding_place_character(h, v->position, v->orientation, velocity);
      } else {
        const vehicle_interaction_info* info = vehicle_interaction_info_of(v);
        // A move carries the character along its aligned animation; without one playing (no
        // rig) it stands at the move's target.
        if (teleport || !vehicle_occupant_move_transform(state, index, &position, &orientation)) {
          const int node = o.state == OCCUPANT_STATE_MOVE ? o.to_waypoint : o.from_waypoint;
          interaction_waypoint_transform(info, v, node, &position, &orientation);
        }
        // missing: a turning gunner's swing with the turret rig; the gunner takes the seat's
        // transform.
        const bool rides = h->movement_state == HUMAN_ACTION_SEATED || h->movement_state == HUMAN_ACTION_STATE_DRIVING;
        if (rides && !teleport && rider_acceleration(state, index, h, position)) return;
        const vector3 point = position + h->orientation.up * POINT_VELOCITY_HEIGHT;
        const bool moving_with =
            o.placement == 1 || o.role == OCCUPANT_SEATED || vehicle_occupant_move_keeps_velocity(state, index);
        boarding_place_character(h, position, orientation, moving_with ? chassis_point_velocity(v, point) : vector3{});
        if (o.settled) {
          attach_anchors(v, h);
          o.settled = 0;
        }
      }
    }
  }
  o.placement = saved_placement;
}

void carry_all(vehicle* v, bool teleport) {
  if (!v || !vehicle_interaction_info_of(v)) return;
  for (int i = 0; i < VEHICLE_OCCUPANTS_MAX; ++i)
    if (v->interaction.occupants[i].human != OBJECT_HANDLE_NONE) carry_occupant(&v->interaction, i, teleport);
}

}  // namespace

bool boarding_character_streamed(const human* h) { return h && h->controller && human_anim_controller(h); }

void boarding_place_character(human* h, const vector3& position, const matrix33& orientation, const vector3& velocity) {
  h->set_transform(position, orientation, true);
  h->velocity = velocity;
  h->move_velocity = velocity;
  if (h->controller) character_proxy_set_velocity(h->controller, velocity);
}

void vehicle_occupants_place(vehicle* v) { carry_all(v, false); }
void vehicle_occupants_place_teleport(vehicle* v) { carry_all(v, true); }

void vehicle_camera_to_vehicle(human* h, vehicle* v) {
  if (!h || !v || !boarding_is_local_player(h)) return;
  for (int mode : {CAMERA_MODE_VEHICLE_7, CAMERA_MODE_VEHICLE_8, static_cast<int>(CAMERA_MODE_ON_FOOT)})
    camera_mode_pop_if_present(mode);
  const int index = vehicle_get_seat_index(h, &v->interaction);
  turret* t = index >= 0 ? seat_turret(v, v->interaction.occupants[index].seat) : nullptr;
  if (t && human_get_operated_turret(h) == t) {
    camera_turret_enter(false);
    return;
  }
  camera_set_target_object(v);
  camera_start_blend(CAMERA_TO_VEHICLE_BLEND, true);
  follow_camera_state& f = camera_record().follow;
  // In a vehicle the follow camera keeps its vehicle record (distance and height from the table).
  f.settings = f.settings_vehicle;
  if (v->info && v->info->camera_count > 0) f.follow_distance = v->info->cameras[0].follow_distance;
  if (riding_is_tank(v))
    f.follow_kind = VEHICLE_CAMERA_KIND_TANK;
  else if (v->subtype == VEHICLE_SUBTYPE_AUTOMOBILE)
    f.follow_kind = VEHICLE_CAMERA_KIND_CAR;
  else
    f.follow_kind = VEHICLE_CAMERA_KIND_OTHER;
  follow_select_vehicle_camera();
}

void vehicle_camera_to_human(human* h) {
  if (!h || !boarding_is_local_player(h) || camera_mode_is_active(CAMERA_MODE_DEATH)) return;
  camera_mode_pop_if_present(CAMERA_MODE_TURRET);
  camera_set_target_object(h);
  camera_record().follow.follow_kind = FOLLOW_KIND_TURN_WITH_TARGET;
  camera_record().follow.settings = camera_record().follow.settings_default;
  // Boarding took the on-foot camera off the stack: without it the follow camera would stay with
  // its vehicle record, at his head. It comes back at its full distance behind him (the probes
  // pull it in where something stands between), not from his head outwards.
  if (camera_mode_is_active(CAMERA_MODE_ON_FOOT)) return;
  camera_enter_on_foot_mode(true);
  camera_record().on_foot.camera_distance_smoothed = camera_view_distance();
}

void vehicle_clear_doorway_bodies(vehicle_interaction_state* state, int waypoint) {
  vehicle* v = state ? state->owner : nullptr;
  const vehicle_interaction_waypoint* w = boarding_waypoint(v, waypoint);
  if (!w) return;
  vector3 point;
  matrix33 orientation;
  interaction_waypoint_transform(vehicle_interaction_info_of(v), v, waypoint, &point, &orientation);
  point = point + v->orientation.up * DOORWAY_RAISE;
  float radius = DOORWAY_RADIUS_COVERED;
  if (w->node_flags & VEHICLE_NODE_EJECT_ON_EXPLOSION) {
    point = point + v->orientation.up * DOORWAY_RAISE_EXPOSED;
    radius = DOORWAY_RADIUS;
  }
  const world& wd = world_main();
  const world_object_list& list = wd.type_lists[OBJECT_TYPE_HUMAN];
  for (int i = 0; wd.objects && i < list.count; ++i) {
    human* body = human_of(wd.objects[list.items[i]]);
    if (!body || object_is_player(body) || !body->is_dead() || body->vehicle_ride.moved_by_vehicle) continue;
    if (vector3_distance_squared(body->position, point) > radius * radius) continue;
    body->vehicle_ride.moved_by_vehicle = true;
    human_body_clear_after(body, DOORWAY_BODY_DELAY_MS);
  }
}

void human_vehicle_root_motion(human* h) {
  vehicle* v = h ? vehicle_from_handle(h->vehicle_handle) : nullptr;
  const int index = v ? vehicle_get_seat_index(h, &v->interaction) : -1;
  if (index < 0) return;
  vehicle_occupant& o = v->interaction.occupants[index];
  if (o.placement != 3) return;
  const vector3 velocity = h->root_motion_velocity;
  h->move_velocity = h->move_velocity + (velocity - o.velocity);
  o.velocity = velocity;
  h->vehicle_ride.carried = true;
}

bool vehicle_occupant_play_seat_anim(vehicle* v, human* h, int anim_action, bool forced, bool clear_look) {
  const int index = v && h ? vehicle_get_seat_index(h, &v->interaction) : -1;
  if (index < 0) return false;
  vehicle_occupant& o = v->interaction.occupants[index];
  if (o.role != OCCUPANT_SEATED || (!forced && o.state != OCCUPANT_STATE_RIDE)) return false;
  // The animation comes from the vehicle's interaction animation set.
  const vehicle_interaction_info* info = vehicle_interaction_info_of(v);
  if (anim_action < 0 || !info || info->anim_set < 0) return false;
  anim_controller* c = human_anim_controller(h);
  const int row = anim_set_find_anim(c ? c->anim_group : 0, info->anim_set, anim_action);
  if (row < 0) return false;
  o.state = OCCUPANT_STATE_SEAT_ANIM;
  if (clear_look) h->look_target = OBJECT_HANDLE_NONE;
  o.placement = 1;
  // It plays in the vehicle-interaction slot at full weight; the carrying keeps the character on
  // its seat waypoint (placement 1), which is the animation's alignment.
  if (c) anim_play_anim(c, row, BOARDING_ANIM_SLOT, 0, 1.0f, 1.0f);
  return true;
}

void riding_register_rows() {
  occupant_step_row* actions = vehicle_occupant_action_rows();
  occupant_step_row* states = vehicle_occupant_state_rows();
  actions[OCCUPANT_ACTION_SEATED] = {seat_start, nullptr};
  states[OCCUPANT_STATE_RIDE] = {ride_start, ride_update};
  states[OCCUPANT_STATE_SEAT_ANIM] = {nullptr, seat_anim_update};
}

bool vehicle_occupant_seat_now(vehicle_interaction_state* state, int index) {
  if (!occupant_character(state, index)) return false;
  vehicle_occupant_set_action(state, index, OCCUPANT_ACTION_SEATED);
  return state->occupants[index].role == OCCUPANT_SEATED;
}
