/*
 * Moves a human through a knock-down: it goes limp, lies as a simulated body, gets up again or
 * stays down frozen. human_enter_ragdoll stops whatever the human was doing, takes a ragdoll slot
 * and starts the lying mode. human_update_ragdoll_mode then steps that mode by move_kind: the
 * lying step tries to stand up when its timers allow, and the getting-up step ends through
 * human_exit_ragdoll. human_sync_ragdoll_pose works beside it by ragdoll_state, turning requests
 * into running ragdolls and copying the simulated body back to the object. State, slot, move mode
 * and timers sit on the human and must change together, while g_hooks carries the replaceable
 * calls.
 */
#include "characters/human_ragdoll.h"
#include "base/frame_timer.h"
#include "characters/human_locomotion.h"
#include "physics/rigid_body.h"
#include "world/object_moved.h"

#include <cmath>

#include "app/match_state.h"
#include "base/hook_table.h"
#include "base/random.h"
#include "characters/action_node_claims.h"
#include "characters/ai_services.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_names.h"
#include "characters/anim_player.h"
#include "characters/character_table.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_collision.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_damage.h"
#include "characters/human_equipment.h"
#include "characters/human_instance.h"
#include "characters/human_movement.h"
#include "characters/human_queries.h"
#include "characters/human_vehicle.h"
#include "characters/human_voice.h"
#include "characters/human_weapons.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/player_resupply.h"
#include "characters/standing_spot.h"
#include "characters/teams.h"
#include "characters/vehicle_services.h"
#include "physics/contact_listeners.h"
#include "physics/physics_kit_view.h"
#include "physics/queries.h"
#include "physics/ragdoll_impulses.h"
#include "physics/ragdoll_pose.h"
#include "physics/ragdoll_slots.h"
#include "services/multiplayer_services.h"
#include "services/script_services.h"
#include "world/ladder.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

constexpr int32_t PLAYER_MIN_MS_MATCH = 1200;
constexpr int32_t PLAYER_MIN_MS = 1500;
constexpr int32_t SHORT_KNOCK_DOWN_MS = 500;
constexpr int32_t LONG_FALL_MIN_MS = 900;
constexpr float LONG_FALL_MS_PER_SPEED = 40.0f;
constexpr int32_t GETTING_UP_REQUESTED_MS = 2000;
constexpr int32_t GETTING_UP_MS = 2500;
constexpr float NPC_MIN_TIME_FACTOR = 0.7f;
// Blend per second of think time: at 4.0 the blend goes from 0 to 1 in a quarter of a second.
constexpr float GET_UP_BLEND_RATE = 4.0f;
constexpr float REST_HEIGHT = 0.5f;
constexpr float REST_SPEED = 1.0f;
constexpr float PINNING_RAISE = 0.25f;
constexpr int PINNING_QUERY_CAPACITY = 32;
constexpr int RAGDOLL_BONE_PINNED = 3;
// The first radius serves every get-up attempt. The two wider ones are tried only for a body that
// is dead after the damage in no_spot_found.
constexpr float STANDING_SEARCH_RADII[3] = {2.0f, 6.0f, 12.0f};
constexpr int EXPLOSION_ONE_IN = 50;
constexpr const char* CLEARING_EXPLOSION = "raid_demolish_building";
constexpr const char* CLEARING_WEAPON = "gauss_rifle";
constexpr int HIT_KIND_VEHICLE = 2;
constexpr int HIT_KIND_OBJECT = 0;
constexpr int BASE_STATE_STAND = 1;
constexpr float GET_UP_CAMERA_BLEND = 0.75f;
constexpr float LADDER_LEAVE_BLEND = 0.3f;
constexpr float CURL_UP_BLEND = 0.3f;
constexpr int BASE_STATE_FETAL = 15;
// A line of this priority or lower is cut when the body goes down.
constexpr int VOICE_CUT_PRIORITY = 4;

void damage_through_damage_code(human* h, object* attacker, float amount, int hit_kind, object* source) {
  human_apply_damage(h, attacker, amount, hit_kind, source, 0);
}
bool no_explosion(const char*, const char*, const vector3&) { return false; }
void no_camera_blend(float) {}

constexpr human_ragdoll_hooks DEFAULTS{.apply_damage = damage_through_damage_code,
                                       .queue_explosion = no_explosion,
                                       .camera_blend = no_camera_blend,
                                       .ragdoll_moving = ragdoll_is_moving};
// The live table starts as a copy of DEFAULTS, and human_ragdoll_hooks_reset copies them back. The
// calls through it have no null test, so a replaced entry must point at a function.
human_ragdoll_hooks g_hooks = DEFAULTS;

bool is_npc(const human* h) { return h->subtype == OBJECT_SUBTYPE_NPC; }
bool is_player(const human* h) { return h->subtype == OBJECT_SUBTYPE_PLAYER; }
bool active_bit(const human* h) { return (h->human_flags[2] & HUMAN_F2_RAGDOLL_ACTIVE) != 0; }

// A request counts as live only once its active bit is set. human_request_ragdoll clears that bit,
// so a fresh request is not live yet. Getting up is not live either, so the immunity rules apply
// again to a human who is rising.
bool live_ragdoll(const human* h) {
  const int s = h->ragdoll_state;
  return s == HUMAN_RAGDOLL_SIMULATED || s == HUMAN_RAGDOLL_FROZEN || s == HUMAN_RAGDOLL_RELEASED ||
         (s == HUMAN_RAGDOLL_REQUESTED && active_bit(h));
}

bool npc_releases_ragdoll(const human* h) {
  const npc* n = is_npc(h) ? npc_from_handle(h->handle) : nullptr;
  return n && (n->npc_flags[1] & NPC_F1_RELEASE_RAGDOLL) != 0;
}

// Does nothing without a controller or for a name that gives no action id. Callers get no answer,
// so they must not rely on the action having started.
void play_group_action(human* h, const char* name, int group, uint32_t flags, float rate) {
  if (!human_anim_controller(h)) return;
  const int id = anim_action_from_name(name);
  if (id >= 0) anim_play_action(human_anim_controller(h), id, group, flags, rate, 1.0f);
}

// Animations cleared on the way down: the player reset and the base state "stand" at once.
void clear_animations(human* h) {
  h->human_state_flags &= ~HUMAN_STATE_AIRBORNE;
  if (h->anim) anim_player_pose_reset(h->anim);
  if (human_anim_controller(h)) {
    anim_controller_remove_base_slots(human_anim_controller(h));
    anim_controller_set_base_state(human_anim_controller(h), 0.0f, BASE_STATE_STAND, -1, -1, -1);
  }
}

// The mode setter is asked first. If it leaves the human in another mode, the fields are written
// directly, because human_update_ragdoll_mode and human_try_get_up find their way by move_kind.
void lie_down(human* h) {
  human_set_move_mode(h, HUMAN_MODE_RAGDOLL, HUMAN_KIND_RAGDOLLED);
  if (h->move_mode != HUMAN_MODE_RAGDOLL) {
    h->move_mode = HUMAN_MODE_RAGDOLL;
    h->move_kind = HUMAN_KIND_RAGDOLLED;
  }
}

// The weapon-switch records after the hands were emptied: the weapon put away comes back next.
void shift_switch_records(human* h) {
  h->next_inventory_entry = h->previous_inventory_entry;
  h->previous_inventory_entry = h->previous_inventory_entry_2;
  h->previous_inventory_entry_2 = nullptr;
}

// Step 7: the local player stops reloading, puts its weapon away (alive, single player) and lets
// go of its action node.
void local_player_lets_go(human* h) {
  if (!h->is_dead() && !multi_match_active()) {
    human_end_reload(h);
    human_holster_weapon(h);
    shift_switch_records(h);
  }
  if (human_first_action_node(h)) player_release_action_node(static_cast<player*>(h), nullptr);
}

// Step 8: a climber lets go of its ladder.
void leave_ladder(human* h) {
  // Either sign of being on a ladder is enough, the ladder record or the flag bit. The flag is
  // cleared here as well, since human_exit_ragdoll reads it and would leave out the mode change
  // for an NPC that still carries it.
  if (!h->ladder.on_ladder && !(h->human_flags[1] & HUMAN_F1_ON_LADDER)) return;
  if (anim_controller* c = human_anim_controller(h))
    anim_controller_set_base_state(c, LADDER_LEAVE_BLEND, BASE_STATE_STAND, -1, -1, -1);
  human_ladder_detach(h);
  h->human_flags[1] &= ~HUMAN_F1_ON_LADDER;
}

// Steps 9 and 10 of the entry: cover, turret, non-inventory weapon, reload, zoom, velocity.
void stop_what_it_does(human* h) {
  human_movement_hooks& movement = human_movement_hooks_get();
  movement.leave_cover(h);
  if (h->status.turret != OBJECT_HANDLE_NONE) human_dismount_turret(h);
  h->status.turret = OBJECT_HANDLE_NONE;
  if (human_holds_non_inventory_item(h)) {
    human_drop_weapon(h);
    shift_switch_records(h);
  }
  if (is_player(h) && movement.player_zoom_mode(h) != 0) {
    movement.player_set_zoom_mode(h, 0);
    if (h->is_local_player) movement.camera_view_normal();
  }
  human_end_reload(h);
  h->velocity = vector3{};
  h->move_input = vector2{};
  h->move_direction = vector3{};
}

// The three ways into a live ragdoll by the current state; false only when no slot was had.
bool take_ragdoll(human* h) {
  switch (h->ragdoll_state) {
    // A frozen body still owns its slot. The pose saved by human_exit_ragdoll is put back before
    // the slot is matched to the object's transform. This branch returns early, so movement state,
    // voice and animations stay as they are.
    case HUMAN_RAGDOLL_FROZEN:
      if (h->anim && h->ragdoll_slot >= 0) {
        ragdoll_restore_pose(h->ragdoll_slot, h->anim);
        ragdoll_match_pose(h->ragdoll_slot, h->position, h->orientation, h->velocity, 0.0f, false, false);
      }
      lie_down(h);
      h->ragdoll_state = HUMAN_RAGDOLL_SIMULATED;
      human_update_collision_filter(h, true);
      return true;
    case HUMAN_RAGDOLL_GETTING_UP:
    // Both states may already hold a slot, so none is acquired here. Only a human that was getting
    // up has its ragdoll matched to the current transform again.
    case HUMAN_RAGDOLL_REQUESTED:
      h->human_state_flags &= ~HUMAN_STATE_AIRBORNE;
      if (h->ragdoll_state == HUMAN_RAGDOLL_GETTING_UP && h->ragdoll_slot >= 0)
        ragdoll_match_pose(h->ragdoll_slot, h->position, h->orientation, h->velocity, 1.0f, false, false);
      h->ragdoll_state = HUMAN_RAGDOLL_SIMULATED;
      break;
    default: {
      // A human without an animation player has no body to hand over; it is not removed for that.
      if (!h->anim) return false;
      const int slot = ragdoll_acquire(h, 0);
      if (slot < 0) {
        // Removed like a body whose ragdoll was taken: through the world's pending list.
        if (!multi_match_active()) physics_kit().destroy_owner(h);
        return false;
      }
      h->ragdoll_slot = slot;
      h->ragdoll_state = HUMAN_RAGDOLL_SIMULATED;
      h->human_state_flags &= ~HUMAN_STATE_AIRBORNE;
      break;
    }
  }
  human_update_collision_filter(h, true);
  lie_down(h);
  // A dead human keeps its movement state, because lying_step looks for HUMAN_ACTION_DYING when
  // there is no slot and then leaves the mode alone.
  if (!h->is_dead()) h->movement_state = HUMAN_ACTION_ON_FOOT;
  human_stop_voice_line(VOICE_CUT_PRIORITY, h);
  clear_animations(h);
  return true;
}

// The pinned human's damage: the vehicle's driver is the attacker when a vehicle pins it.
void pinned_damage(human* h, object* pinning) {
  object* attacker = pinning;
  int kind = HIT_KIND_OBJECT;
  if (pinning && pinning->type == OBJECT_TYPE_VEHICLE) {
    kind = HIT_KIND_VEHICLE;
    if (human* driver = character_vehicle_services_get().vehicle_get_driver(pinning)) attacker = driver;
  }
  g_hooks.apply_damage(h, attacker, h->max_hit_points * HUMAN_PINNED_LOSS, kind, pinning);
}

// No standing spot: 10 % lost; a dead body is placed by wider searches or, rarely, cleared away.
bool no_spot_found(human* h, vector3* spot) {
  const float loss = h->max_hit_points * HUMAN_PINNED_LOSS;
  if (multi_match_active() && !multi_party_mode_active()) {
    if (h->is_local_player) multiplayer_services_get().send_self_damage(h, loss, -1);
    return false;
  }
  g_hooks.apply_damage(h, h, loss, HIT_KIND_OBJECT, nullptr);
  if (!h->is_dead()) return false;
  for (int i = 1; i < 3; ++i)
    if (human_find_standing_spot(spot, h, STANDING_SEARCH_RADII[i], nullptr)) return true;
  if (random_uint() % EXPLOSION_ONE_IN == 0) g_hooks.queue_explosion(CLEARING_EXPLOSION, CLEARING_WEAPON, h->position);
  return false;
}

// A cowering civilian curls up on the ground instead of standing.
bool curls_up(const human* h) {
  return is_npc(h) && h->team == TEAM_CIVILIAN && character_ai_services_get().npc_cowering(h);
}

// Steps 6 to 9 of the get-up: the animation chosen by how the body lies, and mode 7 kind 11.
void start_get_up(human* h) {
  h->get_up_blend = 0.0f;
  h->ragdoll_state = HUMAN_RAGDOLL_GETTING_UP;
  if (h->ragdoll_slot >= 0) {
    h->velocity = ragdoll_get_root_velocity(h->ragdoll_slot);
    h->ballistic_velocity = h->velocity;
    h->current_speed = vector3_length(h->velocity);
  }
  if (h->anim) anim_player_pose_reset(h->anim);
  h->desired_speed = -1.0f;
  h->movement_state = HUMAN_ACTION_ON_FOOT;
  h->action_sub_state = 0;
  h->human_flags[2] |= HUMAN_F2_GETTING_UP;
  vector3 head, pelvis;
  const bool face_down = human_lies_face_down(h, &head, &pelvis);
  // The heading points from pelvis to head for a body on its face, and from head to pelvis for one
  // on its back, so that one rises looking towards its feet. Only the horizontal part counts. With
  // none, the old orientation stays.
  const vector3 along = face_down ? head - pelvis : pelvis - head;
  if (vector3_length_xz(along) > 0.0f) {
    matrix33 heading;
    matrix33_from_forward(heading, vector3_normalized_safe(vector3{along.x, 0.0f, along.z}));
    h->orientation = heading;
  }
  const char* action;
  if (curls_up(h)) {
    action = face_down ? "prone facedown to fetal" : "prone faceup to fetal";
    h->face_point = h->position;
    h->move_direction = vector3{};
    human_set_crouch_request(h, true);
    if (anim_controller* c = human_anim_controller(h))
      anim_controller_set_base_state(c, CURL_UP_BLEND, BASE_STATE_FETAL, -1, -1, -1);
    h->human_flags[2] |= HUMAN_F2_FETAL_REACTS;
    h->human_flags[3] |= HUMAN_F3_KEEP_POSE;
    h->crouch_state = 2;
  } else {
    action = face_down ? "fwd getup" : "back getup";
    h->crouch_state = 0;
    h->face_point = h->position + h->orientation.forward * 10.0f;
  }
  // In a match the action plays at 1.75 times the speed, so the human is down for a shorter time.
  // getting_up_step watches this group to know when the rise is over.
  play_group_action(h, action, HUMAN_GROUP_GET_UP, HUMAN_GET_UP_PLAY_FLAGS, multi_match_active() ? 1.75f : 1.0f);
  if (h->is_local_player) g_hooks.camera_blend(GET_UP_CAMERA_BLEND);
  human_set_move_mode(h, HUMAN_MODE_RAGDOLL, HUMAN_KIND_GETTING_UP);
  if (h->move_kind != HUMAN_KIND_GETTING_UP) h->move_kind = HUMAN_KIND_GETTING_UP;
  human_update_collision_filter(h, true);
}

// Step 5 and 6 of lying: whether the body is still enough to try getting up.
bool body_is_still(human* h) {
  h->ragdoll_rest_object = OBJECT_HANDLE_NONE;
  const bool at_rest = !g_hooks.ragdoll_moving(h->ragdoll_slot);
  const float speed = vector3_length(ragdoll_get_root_velocity(h->ragdoll_slot));
  float ground = 0.0f;
  const bool terrain = terrain_height_at(h->position.x, h->position.z, false, &ground, nullptr);
  if (terrain && h->position.y - ground <= REST_HEIGHT) return at_rest || speed <= REST_SPEED;
  object_handle ring[CONTACT_RING_CAPACITY];
  const int touching = object_contact_ring(h, ring, CONTACT_RING_CAPACITY);
  for (int i = 0; i < touching; ++i) {
    const object* other = object_from_handle(ring[i]);
    // Only a touching object whose position is level with the body or lower can carry it. The
    // first such entry in the ring wins.
    if (other && other->position.y <= h->position.y) {
      h->ragdoll_rest_object = other->handle;
      break;
    }
  }
  if (at_rest) return true;
  object* rest = h->ragdoll_rest_object == OBJECT_HANDLE_NONE ? nullptr : object_from_handle(h->ragdoll_rest_object);
  if (!rest) return false;
  // Speed is measured against the carrier when that is a human_actor: a body moving at 10.5 on an
  // actor moving at 10 the same way has a relative speed of 0.5 and counts as still. For other
  // objects the base is zero, so the body's full speed counts.
  const human_actor* moving = human_actor_from_handle(rest->handle);
  const vector3 base = moving ? moving->velocity : vector3{};
  return vector3_length(ragdoll_get_root_velocity(h->ragdoll_slot) - base) <= REST_SPEED;
}

// Without a slot there is no body to follow, so a human that is not dying goes back to the plain
// stopped mode. With one, the object is moved to the pelvis first, since the stillness test and
// the search for a standing spot both use the object's position.
void lying_step(human* h) {
  if (h->ragdoll_slot < 0) {
    if (h->movement_state != HUMAN_ACTION_DYING) {
      h->movement_state = HUMAN_ACTION_ON_FOOT;
      h->action_sub_state = 0;
      h->desired_speed = 0.0f;
      human_set_move_mode(h, HUMAN_MODE_STOPPED, HUMAN_KIND_PLAIN);
    }
    return;
  }
  h->human_state_flags &= ~HUMAN_STATE_AIRBORNE;
  const vector3 pelvis = ragdoll_get_bone_position(h->ragdoll_slot, RAGDOLL_BODY_ROOT);
  // A zero pelvis position is taken as no answer. Using it would throw the human to the world
  // origin.
  if (!vector3_is_zero(pelvis)) h->set_transform(pelvis, h->orientation, false);
  h->velocity = ragdoll_get_root_velocity(h->ragdoll_slot);
  // A dead body never tries to rise. It is frozen or released once it has stopped moving and its
  // death action has ended.
  if (h->is_dead()) {
    if (g_hooks.ragdoll_moving(h->ragdoll_slot) || human_action_group_playing(h, HUMAN_GROUP_DEATH)) return;
    human_exit_ragdoll(h, true);
    return;
  }
  // Two timers lead to an attempt. The normal one also demands a still body. The retry timer,
  // armed on entry, skips that test, so a body that keeps sliding or shaking still gets its try.
  const bool retry_due = timestamp_valid(h->ragdoll_retry_timer) && timestamp_elapsed(h->ragdoll_retry_timer);
  if (!retry_due) {
    if (!timestamp_valid(h->ragdoll_timer) || !timestamp_elapsed(h->ragdoll_timer)) return;
    if (!body_is_still(h)) return;
  }
  if (human_try_get_up(h)) {
    h->ragdoll_timer = timestamp{};
    return;
  }
  // This also runs after a rise has started, since human_try_get_up answers false then too. It
  // does no harm there, because move_kind has changed and the next update no longer comes here.
  // The later retry is armed again only when unset or run out, so frequent short retries cannot
  // keep pushing it back.
  timestamp_set(h->ragdoll_timer, HUMAN_GET_UP_RETRY_MS);
  if (!timestamp_valid(h->ragdoll_retry_timer) || timestamp_elapsed(h->ragdoll_retry_timer))
    timestamp_set(h->ragdoll_retry_timer, HUMAN_GET_UP_RETRY_LATER_MS);
}

void getting_up_step(human* h) {
  h->get_up_blend += GET_UP_BLEND_RATE * h->think_time;
  if (h->get_up_blend > 1.0f) h->get_up_blend = 1.0f;
  if (h->get_up_blend < 0.0f) h->get_up_blend = 0.0f;
  if (!human_action_group_playing(h, HUMAN_GROUP_GET_UP)) human_exit_ragdoll(h, false);
}

// ---- following the ragdoll ----

constexpr float EYE_TURN = -0.1396f;  // 8 degrees down
constexpr vector3 RAGDOLL_STILL_BOX_MAX{0.5f, 1.9f, 0.5f};

// The ragdoll's root body, or BODY_NONE.
body_handle ragdoll_root(const human* h) {
  const ragdoll_slot* slot = ragdoll_slot_in_use(h->ragdoll_slot);
  return slot ? slot->bodies[RAGDOLL_BODY_ROOT] : BODY_NONE;
}

// The running ragdoll (state 1) carries the object, the pose box and the bone matrices.
void sync_running_ragdoll(human* h) {
  // When no pose is needed, the box gets a fixed upper corner and the rest is skipped, including
  // the check for a settled body at the end. Position and bones then stay as they were.
  if (!(h->human_flags[1] & HUMAN_F1_POSE_NEEDED)) {
    h->loco.pose_bbox_max = RAGDOLL_STILL_BOX_MAX;
    return;
  }
  vector3 root;
  matrix33 orientation;
  if (physkit_body_get_transform(ragdoll_root(h), &root, &orientation)) {
    // The position must be updated before the box is worked out, as the box is stored relative to
    // it: a world minimum of 10.0 with the root at 10.4 gives -0.4.
    h->position = root;
    object_mark_moved(h, true);
  }
  object_mark_dirty(h, HUMAN_RENDER_CHANGE_POSE);
  bbox box;
  if (ragdoll_bounds(h->ragdoll_slot, &box)) {
    h->loco.pose_bbox_min = box.min - h->position;
    h->loco.pose_bbox_max = box.max - h->position;
  }
  if (h->anim && h->ragdoll_slot >= 0) {
    ragdoll_write_pose(h->ragdoll_slot, h->position, h->orientation);
    if (h->info)
      for (int eye : {h->info->bones[CHARACTER_BONE_L_EYE], h->info->bones[CHARACTER_BONE_R_EYE]})
        if (matrix43* m = anim_player_bone_matrix(h->anim, eye)) matrix33_rotate_about_right(m->orientation, EYE_TURN);
    anim_player_pose_changed(h->anim);
  }
  const bool local = (h->is_local_player || h->handle == local_player_handle());
  // What follows is for settled bodies only, and in a match only for the local player's. A running
  // mission or activity also keeps the body as it is. Otherwise a dead human that is not the local
  // player is destroyed, once, and the rest leave through human_exit_ragdoll.
  if (ragdoll_is_moving(h->ragdoll_slot) || (multi_match_active() && !local)) return;
  if (script_services_get().mission_or_activity_running()) return;
  if (h->is_dead() && !local) {
    if (!h->is_being_destroyed()) object_destroy(h, &world_main(), false);
  } else {
    human_exit_ragdoll(h, h->is_dead());
  }
}

}  // namespace

HOOK_TABLE_DEFINE(human_ragdoll_hooks, g_hooks, DEFAULTS);

human_ragdoll_hooks& human_ragdoll_hooks_get() { return g_hooks; }
void human_ragdoll_hooks_reset() { g_hooks = DEFAULTS; }

// A null human counts as immune, so callers stop there. The dead and those already in a live
// ragdoll are never immune, which lets a body be knocked about again. The human's own immune field
// counts only outside a match.
bool human_is_immune_to_ragdoll(const human* h) {
  if (!h) return true;
  if (const_cast<human*>(h)->is_dead() || live_ragdoll(h)) return false;
  if (is_player(h) && multiplayer_services_get().backpack_prevents_knock_down(h)) return true;
  if (h->movement_state == HUMAN_ACTION_NO_KNOCK_DOWN) return true;
  return !multi_match_active() && h->immune;
}

// True means the knock-down was accepted, not that a slot was taken: a human in a vehicle is
// handed to the vehicle service and a simulated one only has its time extended. Outside a match
// force changes nothing. In a match it skips the immunity test, and without it only the local
// player can go down.
bool human_enter_ragdoll(human* h, bool force, int cause) {
  if (!h) return false;
  if (is_player(h)) multiplayer_services_get().backpack_knock_down(h);
  if (!multi_match_active()) {
    if (human_is_immune_to_ragdoll(h)) return false;
  } else if (!force && (!h->is_local_player || human_is_immune_to_ragdoll(h))) {
    return false;
  }
  h->ragdoll_cause = cause;
  if (h->ragdoll_state == HUMAN_RAGDOLL_SIMULATED) {
    // The timer is only ever lengthened: a body with more than HUMAN_RAGDOLL_AGAIN_MS left keeps
    // its longer time, so a second knock cannot make it rise sooner.
    if (!timestamp_valid(h->ragdoll_timer) || timestamp_time_left(h->ragdoll_timer) < HUMAN_RAGDOLL_AGAIN_MS)
      timestamp_set(h->ragdoll_timer, HUMAN_RAGDOLL_AGAIN_MS);
    return true;
  }
  if (human_get_vehicle(h)) {
    character_vehicle_services_get().human_vehicle_knock_down(h, cause);
    return true;
  }
  timestamp_set(h->ragdoll_retry_timer, HUMAN_RAGDOLL_RETRY_MS);
  // Must come before take_ragdoll, because the time depends on move_kind and ragdoll_state as they
  // were before the knock, and both are overwritten there. Afterwards a long fall could no longer
  // be told from a plain one.
  human_set_ragdoll_min_time(h);
  if (h->is_local_player) {
    g_hooks.camera_blend(GET_UP_CAMERA_BLEND);
    local_player_lets_go(h);
  }
  leave_ladder(h);
  stop_what_it_does(h);
  return take_ragdoll(h);
}

// Repeated requests merge towards the stricter values: minimum times of 1.0 and then 0.5 leave
// 1.0, and speed limits of 5 and then 3 leave 3. A limit of zero or less is ignored. The state
// becomes REQUESTED only with a slot in hand, and human_sync_ragdoll_pose starts the simulation
// later. A running ragdoll keeps its state.
void human_request_ragdoll(human* h, float min_seconds, float speed_limit, bool flag) {
  if (!h) return;
  if (min_seconds > h->ragdoll_min_duration) h->ragdoll_min_duration = min_seconds;
  if (speed_limit > 0.0f && (h->ragdoll_max_speed <= 0.0f || speed_limit < h->ragdoll_max_speed))
    h->ragdoll_max_speed = speed_limit;
  if (flag)
    h->human_flags[2] |= HUMAN_F2_RAGDOLL_REQUEST_FLAG;
  else
    h->human_flags[2] &= ~HUMAN_F2_RAGDOLL_REQUEST_FLAG;
  h->human_flags[2] &= ~HUMAN_F2_RAGDOLL_ACTIVE;
  if (h->ragdoll_state == HUMAN_RAGDOLL_REQUESTED) return;
  if (h->ragdoll_state == HUMAN_RAGDOLL_NONE && h->ragdoll_slot < 0) {
    const int slot = ragdoll_acquire(h, 0);
    if (slot >= 0) h->ragdoll_slot = slot;
  }
  if (h->ragdoll_slot >= 0 && h->ragdoll_state != HUMAN_RAGDOLL_SIMULATED) h->ragdoll_state = HUMAN_RAGDOLL_REQUESTED;
}

bool human_exit_ragdoll(human* h, bool final) {
  if (!h) return false;
  if (final) {
    // A final exit normally keeps the slot and stores the pose, so take_ragdoll can wake the body
    // again. Only an NPC flagged for release gives its slot back, and the slot number is cleared
    // with it so that nothing reads a slot it no longer owns.
    if (is_player(h) || !npc_releases_ragdoll(h)) {
      h->ragdoll_state = HUMAN_RAGDOLL_FROZEN;
      if (h->anim && h->ragdoll_slot >= 0) ragdoll_store_pose(h->ragdoll_slot, h->anim);
    } else if (ragdoll_release(h->ragdoll_slot)) {
      h->ragdoll_state = HUMAN_RAGDOLL_RELEASED;
      h->ragdoll_slot = -1;
      h->secondary_ragdoll = 0xffffffffu;
    }
    if (!(is_npc(h) && (h->human_flags[1] & HUMAN_F1_ON_LADDER)))
      human_set_move_mode(h, HUMAN_MODE_STOPPED, HUMAN_KIND_PLAIN);
    human_movement_hooks_get().path_release(h);
    return true;
  }
  if (ragdoll_release(h->ragdoll_slot) || h->ragdoll_state == HUMAN_RAGDOLL_RELEASED) {
    h->human_state_flags &= ~HUMAN_STATE_AIRBORNE;
    h->ragdoll_slot = -1;
    h->secondary_ragdoll = 0xffffffffu;
  }
  // A request that never ran has not changed the move mode, so it is dropped here before the
  // movement fields are reset.
  if (h->ragdoll_state == HUMAN_RAGDOLL_REQUESTED) {
    h->ragdoll_state = HUMAN_RAGDOLL_NONE;
    human_update_collision_filter(h, true);
    return true;
  }
  h->ragdoll_state = HUMAN_RAGDOLL_NONE;
  if (!h->is_dead()) {
    h->human_flags[2] &= ~HUMAN_F2_GETTING_UP;
    h->desired_speed = -1.0f;
    h->movement_state = HUMAN_ACTION_ON_FOOT;
    h->action_sub_state = 0;
  }
  if (!(is_npc(h) && (h->human_flags[1] & HUMAN_F1_ON_LADDER)))
    human_set_move_mode(h, HUMAN_MODE_STOPPED, HUMAN_KIND_PLAIN);
  // Catches the cases where the mode was not changed above, such as an NPC with the ladder flag.
  // State NONE with the ragdoll mode left on would keep the lying step running without a body.
  if (h->move_mode == HUMAN_MODE_RAGDOLL) {
    h->move_mode = HUMAN_MODE_STOPPED;
    h->move_kind = HUMAN_KIND_PLAIN;
  }
  if (h->is_local_player) {
    h->aim_error_yaw = 0.0f;
    h->aim_error_pitch = 0.0f;
  }
  if (is_player(h)) human_movement_hooks_get().select_pending_weapon(h);
  // Standing again: the body takes the filter of its state back (lying bodies pass through it).
  human_update_collision_filter(h, true);
  return true;
}

void human_update_ragdoll_mode(human* h) {
  if (!h) return;
  switch (h->move_kind) {
    // The first update only marks the human as lying. The work of lying_step begins with the next
    // call.
    case HUMAN_KIND_PLAIN: h->move_kind = HUMAN_KIND_RAGDOLLED; return;
    case HUMAN_KIND_RAGDOLLED: lying_step(h); return;
    case HUMAN_KIND_GETTING_UP: getting_up_step(h); return;
    default: return;
  }
}

// The first matching case wins, so the short knock-down group overrides even the player's times. A
// long fall at speed 20 gets 900 ms plus a random part of up to 800. Other humans get 2500 ms
// while getting up and about 1750 otherwise, or 2000 and about 1400 from a requested ragdoll.
void human_set_ragdoll_min_time(human* h) {
  if (!h) return;
  int32_t ms;
  if (human_action_group_playing(h, HUMAN_GROUP_SHORT_KNOCK_DOWN)) {
    ms = SHORT_KNOCK_DOWN_MS;
  } else if (is_player(h)) {
    ms = multi_match_active() ? PLAYER_MIN_MS_MATCH : PLAYER_MIN_MS;
  } else if (h->move_kind == HUMAN_KIND_LONG_FALL) {
    ms = LONG_FALL_MIN_MS + static_cast<int32_t>(random_unit_float() * LONG_FALL_MS_PER_SPEED * h->current_speed);
  } else {
    const int32_t base = h->ragdoll_state == HUMAN_RAGDOLL_REQUESTED ? GETTING_UP_REQUESTED_MS : GETTING_UP_MS;
    ms = h->move_kind == HUMAN_KIND_GETTING_UP ? base : static_cast<int32_t>(base * NPC_MIN_TIME_FACTOR);
  }
  timestamp_set(h->ragdoll_timer, ms);
}

// A cheap test comes first: unless a touching object is level with the bone or higher, nothing can
// pin the body and the box query is skipped. The query then covers a box 0.5 wide and 0.9 high,
// starting 0.25 above the bone.
object* human_find_pinning_object(human* h) {
  if (!h || h->ragdoll_slot < 0) return nullptr;
  vector3 p = ragdoll_get_bone_position(h->ragdoll_slot, RAGDOLL_BONE_PINNED);
  object* first = nullptr;
  object_handle ring[CONTACT_RING_CAPACITY];
  const int touching = object_contact_ring(h, ring, CONTACT_RING_CAPACITY);
  for (int i = 0; i < touching && !first; ++i) {
    object* other = object_from_handle(ring[i]);
    if (other && other->position.y >= p.y) first = other;
  }
  if (!first) return nullptr;
  p.y += PINNING_RAISE;
  object_handle found[PINNING_QUERY_CAPACITY];
  const int n = physics_query_aabb(p + vector3{-0.25f, 0.0f, -0.25f}, p + vector3{0.25f, 0.9f, 0.25f}, found,
                                   PINNING_QUERY_CAPACITY, COLLISION_INFO_HUMAN, nullptr, nullptr);
  float mass = 0.0f;
  for (int i = 0; i < n; ++i) {
    if (found[i] == h->handle) continue;
    object* obj = object_from_handle(found[i]);
    if (!obj) continue;
    mass += obj->get_mass();
    // Masses add up over all the objects found, so several light ones can pin together. The object
    // returned is the one that takes the sum past the limit, not the heaviest: with two objects at
    // 0.6 of the limit each, it is the second.
    if (mass > HUMAN_PINNING_MASS) return obj;
  }
  return nullptr;
}

// The body lies on its face when the pelvis bone's forward axis points below the horizon in world
// space. False can also mean that the rig or a bone was not available, and then the two outputs
// are left untouched.
bool human_lies_face_down(human* h, vector3* out_head, vector3* out_pelvis) {
  if (!h || !h->info || !h->anim) return false;
  const matrix43* pose = anim_player_get_rig(h->anim);
  const int count = anim_player_bone_count(h->anim);
  const int head = h->info->bones[CHARACTER_BONE_HEAD];
  const int pelvis = h->info->bones[CHARACTER_BONE_PELVIS];
  if (!pose || head < 0 || pelvis < 0 || head >= count || pelvis >= count) return false;
  if (out_head) *out_head = vector3_to_world(pose[head].position, h->position, h->orientation);
  if (out_pelvis) *out_pelvis = vector3_to_world(pose[pelvis].position, h->position, h->orientation);
  return vector3_rotated(pose[pelvis].orientation.forward, h->orientation).y < 0.0f;
}

// True means there is nothing to do here, because the human is not lying in a live ragdoll or has
// escaped from under a vehicle. False covers both a failed attempt and a rise that has just begun,
// so callers must look at move_kind to tell them apart.
bool human_try_get_up(human* h) {
  if (!h) return true;
  const int s = h->ragdoll_state;
  if (s == HUMAN_RAGDOLL_NONE || s == HUMAN_RAGDOLL_GETTING_UP || (s == HUMAN_RAGDOLL_REQUESTED && !active_bit(h)))
    return true;
  if (h->move_kind != HUMAN_KIND_RAGDOLLED) return true;
  if (object* pinning = human_find_pinning_object(h)) {
    if (pinning->type == OBJECT_TYPE_VEHICLE && character_vehicle_services_get().escape_from_under_vehicle(h, pinning))
      return true;
    pinned_damage(h, pinning);
    if (h->is_dead()) return false;
    // A pinned NPC stays down and tries again later. A player who survives the damage goes on to
    // look for a standing spot in spite of the object on top.
    if (is_npc(h)) return false;
  }
  vector3 spot;
  if (!human_find_standing_spot(&spot, h, STANDING_SEARCH_RADII[0], nullptr) && !no_spot_found(h, &spot)) return false;
  if (vector3_distance_squared_xz(spot, h->position) > 0.0f) {
    matrix33 facing = h->orientation;
    const vector3 towards = vector3{spot.x - h->position.x, 0.0f, spot.z - h->position.z};
    if (vector3_length_xz(towards) > 0.0f) matrix33_from_forward(facing, vector3_normalized_safe(towards));
    h->set_transform(spot, facing, true);
  } else {
    h->set_transform(spot, h->orientation, true);
  }
  // A dead body gets this far only to be moved to the spot found for it. It must not start the
  // get-up.
  if (h->is_dead()) return false;
  start_get_up(h);
  return false;
}

bool human_ragdoll_is_moving(const human* h) {
  return h && h->ragdoll_slot >= 0 && g_hooks.ragdoll_moving(h->ragdoll_slot);
}

void human_ragdoll_push(human* h, const vector3& impulse) {
  if (h && h->ragdoll_slot >= 0) ragdoll_apply_impulse(h->ragdoll_slot, impulse);
}

// The entry is counted even if the record has no human or the knock-down is refused. Force lets a
// contact knock down humans other than the local player in a match.
void human_enter_ragdoll_from_contact(human_record* record) {
  if (!record) return;
  ++record->ragdoll_entries;
  if (human* h = human_of(record)) human_enter_ragdoll(h, true, -1);
}

void human_sync_ragdoll_pose(human* h) {
  if (!h || (h->human_flags[0] & HUMAN_F0_NO_POSE)) return;
  switch (h->ragdoll_state) {
    case HUMAN_RAGDOLL_REQUESTED: {
      h->ragdoll_duration -= frame_time_step();
      // Either a slot or the granted bit starts the ragdoll. Until then the request waits while
      // its duration runs down, and dropping below zero cancels it through human_exit_ragdoll.
      const bool granted = h->ragdoll_slot >= 0 || (h->human_flags[2] & HUMAN_F2_RAGDOLL_GRANTED);
      if (!granted) {
        if (h->ragdoll_duration < 0.0f) {
          human_exit_ragdoll(h, false);
        } else if (h->is_dead()) {
          object_mark_dirty(h, HUMAN_RENDER_CHANGE_POSE);
        }
        return;
      }
      human_movement_hooks_get().enter_ragdoll(h, false);
      h->loco.ragdoll_speed_limit = 0.0f;
      h->ragdoll_state = HUMAN_RAGDOLL_SIMULATED;
      sync_running_ragdoll(h);
      return;
    }
    case HUMAN_RAGDOLL_SIMULATED: sync_running_ragdoll(h); return;
    case HUMAN_RAGDOLL_FROZEN:
      // A frozen body's pose no longer changes, so its cloth is told to wait.
      if (h->loco.cloth) h->loco.cloth_waits = true;
      return;
    default: return;
  }
}
