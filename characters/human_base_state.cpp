/*
 * Chooses the base animation state a human shows and hands it to the animation controller. The
 * movement state selects a branch (on foot, jump, fall, cover, turret); on foot, posture, speed,
 * aim and heading are packed into locomotion flags, which the armed table turns into a state name,
 * blend time and group. The update then adjusts the choice, applies it only when it differs from
 * the base slot, aligns the foot phase and runs the controller. Choosing also writes to the human:
 * the flags and strafing direction stored there steer the strafe yaw later in the same update and
 * the next frame's band.
 */
#include "characters/human_base_state.h"

#include <algorithm>
#include <cmath>

#include "base/hook_table.h"
#include "characters/ai_services.h"
#include "characters/anim/anim_blend_tree.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_files_table.h"
#include "characters/anim/anim_keys.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim/anim_names.h"
#include "characters/anim/anim_playback.h"
#include "characters/equipment_services.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_equipment.h"
#include "characters/human_movement.h"
#include "characters/human_pose_schedule.h"
#include "characters/human_queries.h"
#include "characters/human_vehicle.h"
#include "characters/player.h"
#include "characters/player_steering.h"
#include "characters/world_state_services.h"
#include "physics/human_proxy_state.h"
#include "world/object.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

// The weapon's animation set is bare hands until the game installs the weapons' answer. No weapon
// of set 3 names a target whose sight could be tested, so the no-ammunition pose is never taken.
int bare_hands(const human*) { return -1; }
bool no_no_ammo_pose(const human*) { return false; }
// The body's forward axis (the game gives the local player its camera's direction and an aiming
// character its aim).
vector3 body_forward(const human* h) { return h->orientation.forward; }

// The animation group of the human's weapon from its row (-1 without a weapon).
int weapon_row_anim_group(const human* h) {
  object* weapon = human_get_weapon(h);
  const weapon_info* row = weapon ? equipment_services_get().weapon_row_of(weapon) : nullptr;
  weapon_row_view view;
  // The view is read only after the query reports success; a weapon without a row or view counts
  // as no weapon, -1.
  if (!row || !equipment_services_get().weapon_row_view_of(row, &view)) return -1;
  return view.anim_group;
}

constexpr human_base_state_hooks DEFAULTS{.weapon_set = bare_hands,
                                          .no_ammo_pose = no_no_ammo_pose,
                                          .facing_direction = body_forward,
                                          .weapon_anim_group = weapon_row_anim_group};
// The live table. Code below asks through it and not through DEFAULTS, so a replaced entry takes
// effect at the next call.
human_base_state_hooks g_hooks = DEFAULTS;

// Blend times in seconds. The choice starts from the default or the posture change time, and a
// branch replaces it only where it has its own.
constexpr float BLEND_DEFAULT = 0.4f;
constexpr float BLEND_POSTURE_CHANGE = 0.2f;
constexpr float BLEND_JUMP_START = 0.035f;
constexpr float BLEND_ARMED_CROUCHED = 0.3f;
constexpr float BLEND_ARMED_UPRIGHT = 0.25f;
constexpr float BLEND_PLAYER_RUN = 0.1f;
constexpr float BLEND_AIRBORNE_MAX = 0.15f;
constexpr float BLEND_COVER_NPC = 0.3f;
constexpr float BLEND_COVER_SIDESTEP = 0.15f;
constexpr float BLEND_COVER_PLAYER_MOVE = 0.2f;
constexpr float FAST_DESIRED_SPEED = 3.0f;
constexpr float JOG_SPEED_MAX = 5.75f;
constexpr float PLAYER_TREE_SPEED = 5.0f;  // m/s at the locomotion tree's full input
constexpr float LOW_CONTROL = 0.2f;
constexpr float LOW_CONTROL_2 = 0.4f;
constexpr int TEAM_LOW_CONTROL = 1;
constexpr float HALF_TURN = 3.1415927f;
constexpr float QUARTER_TURN = 1.5707964f;
constexpr float DEGREES_PER_RADIAN = 57.29578f;
constexpr int STANDARD_MARKER_LEFT_FOOT = 2;  // "left-foot"

// Base states by number (the animation state table's).
enum base_state_id : int {
  STATE_STAND = 1,
  STATE_WALK = 24,
  STATE_JOG = 25,
  STATE_RUN = 27,
  STATE_SPRINT = 29,
  STATE_STAND_READY = 72,
  STATE_WALK_READY = 79,
  STATE_RUN_NO_AMMO = 99,
  STATE_PRONE = 103,
  STATE_CRAWL = 104,
  STATE_CROUCH = 106,
  STATE_CROUCH_WALK = 107,
  STATE_CROUCH_RUN = 121,
  STATE_CALM_FALL = 149,
  STATE_CALM_FALL_RUN = 150,
  STATE_WORRIED_FALL = 151,
  STATE_WORRIED_FALL_RUN = 152,
  STATE_PANIC_FALL = 153,
  STATE_BUILDING_JUMP_AIR = 154,
  STATE_MELEE_FALL = 155,
  STATE_STAND_JUMP_START = 156,
  STATE_RUN_JUMP_START = 157,
  STATE_BACK_LIEDOWN = 164,
  STATE_VEHICLE_DIVE_EXIT = 188,
  STATE_TURRET_MIDDLE = 207,
  STATE_LOW_CONTROL_STAND = 316,
  STATE_LOW_CONTROL_STAND_2 = 317,
};

bool is_player(const human* h) { return human_is_player(h); }

// ---- the armed decision table ----

struct armed_choice {
  // The table's answer. The -1 defaults of blend and group mean "no opinion":
  // human_armed_base_state then leaves the caller's values as they are.
  const char* name = nullptr;
  float blend = -1.0f;
  int group = -1;
};

// human_compute_locomotion_flags sets at most one direction bit, so the order of these tests
// matters only for flags built by another caller. Both back bits give the same name here; the
// ready states of walking and running tell them apart.
const char* by_side(uint32_t f, const char* left, const char* right, const char* back, const char* ahead) {
  if (f & LOCO_LEFT) return left;
  if (f & LOCO_RIGHT) return right;
  if (f & (LOCO_BACK | LOCO_BACKPEDAL)) return back;
  return ahead;
}

const char* aiming_moving(uint32_t f) { return by_side(f, "run aim left", "run aim right", "run aim back", "run aim"); }

const char* fine_aiming_moving(uint32_t f) {
  return by_side(f, "fine aim walk left", "fine aim walk right", "fine aim walk back", "fine aim walk");
}

// Crouched choice. Several bits can be set at once, so the tests run by priority: fine aiming,
// aiming, lowered, ready, then the plain states.
void armed_crouched(uint32_t f, armed_choice* out) {
  out->blend = BLEND_ARMED_CROUCHED;
  bool walking = f & LOCO_WALKING, running = f & LOCO_RUNNING;
  if (!walking && !running) {
    if (f & LOCO_FINE_AIMING)
      out->name = "fine aim crouch";
    else if (f & LOCO_AIMING)
      out->name = "crouch aim";
    else if (f & LOCO_LOWERED)
      out->name = "down ready crouch";
    else if (!(f & LOCO_READY))
      out->name = (f & LOCO_NO_AMMO) ? "crouch no ammo" : "crouch";
    else
      out->name = "crouch ready";
    // A still crouch leaves the group at -1, so the caller's group stays.
    return;
  }
  // Walking is the group for every moving crouch; just the lowered run and the plain crouch run
  // replace it below. Running without ammunition therefore stays in the walk group.
  out->group = BASE_GROUP_WALK;
  if (f & LOCO_FINE_AIMING) {
    out->name = by_side(f, "fine aim crouch walk left", "fine aim crouch walk right", "fine aim crouch walk back",
                        "fine aim crouch walk");
  } else if (f & LOCO_AIMING) {
    out->name = by_side(f, "crouch wlk aim left", "crouch wlk aim right", "crouch wlk aim back", "crouch wlk aim fwd");
  } else if (f & LOCO_LOWERED) {
    // Both movement bits can be set, when a walking human has a desired speed above 3 m/s. Walking
    // wins here, while the plain crouch below tests running first.
    out->name = walking ? "down ready crouch walk" : "down ready crouch run";
    if (!walking) out->group = BASE_GROUP_RUN;
  } else if (f & LOCO_READY) {
    out->name = by_side(f, "crouch wlk rdy left", "crouch wlk rdy right", "crouch wlk rdy back", "crouch wlk rdy fwd");
  } else if (running) {
    if (f & LOCO_NO_AMMO) {
      out->name = "crouch walk no ammo";
    } else {
      out->name = "crouch run";
      out->group = BASE_GROUP_RUN;
    }
  } else {
    out->name = by_side(f, "crouch walk left", "crouch walk right", "crouch walk back", "crouch walk");
  }
}

// Walking upright: the same priority as crouched. The aiming names are shared with armed_running
// and contain "run", but the group set here still marks them as walking; "run no ammo" is borrowed
// in the same way.
void armed_walking(uint32_t f, armed_choice* out) {
  out->blend = BLEND_ARMED_UPRIGHT;
  out->group = BASE_GROUP_WALK;
  if (f & LOCO_FINE_AIMING)
    out->name = fine_aiming_moving(f);
  else if (f & LOCO_AIMING)
    out->name = aiming_moving(f);
  else if (f & LOCO_LOWERED)
    out->name = "down ready walk";
  else if (!(f & LOCO_READY))
    out->name = by_side(f, "walk left", "walk right", "walk back", (f & LOCO_NO_AMMO) ? "run no ammo" : "walk");
  else if (f & LOCO_LEFT)
    out->name = "walk ready left";
  else if (f & LOCO_RIGHT)
    out->name = "walk ready right";
  else if (f & LOCO_BACK)
    out->name = "walk ready back";
  else if (f & LOCO_BACKPEDAL)
    out->name = "walk ready backpedal";
  else
    out->name = "walk ready";
}

// Running upright differs from walking in its group, and in its lowered, ready and plain names.
// The blend is the same 0.25 s.
void armed_running(uint32_t f, armed_choice* out) {
  out->blend = BLEND_ARMED_UPRIGHT;
  out->group = BASE_GROUP_RUN;
  if (f & LOCO_FINE_AIMING)
    out->name = fine_aiming_moving(f);
  else if (f & LOCO_AIMING)
    out->name = aiming_moving(f);
  else if (f & LOCO_LOWERED)
    out->name = "down ready run";
  else if (f & LOCO_READY) {
    // Players walk backwards with LOCO_BACKPEDAL and other characters with LOCO_BACK, so the two
    // bits lead to different states here.
    if (f & LOCO_LEFT)
      out->name = "run ready left";
    else if (f & LOCO_RIGHT)
      out->name = "run ready right";
    else if (f & LOCO_BACKPEDAL)
      out->name = "run ready backpedal";
    else if (f & LOCO_BACK)
      out->name = "run ready back";
    else
      out->name = "run ready";
  } else if (f & LOCO_LEFT)
    out->name = "run left";
  else if (f & LOCO_RIGHT)
    out->name = "run right";
  else if (f & LOCO_BACK)
    out->name = "run back";
  else if (f & LOCO_BACKPEDAL)
    out->name = "run backpedal";
  else
    out->name = (f & LOCO_NO_AMMO) ? "run no ammo" : "run";
}

// Picks a seat's state. Without the ready bit the direction is ignored, so a human at ease in a
// seat has one pose.
const char* seated(uint32_t f, const char* not_ready, const char* left, const char* right, const char* back,
                   const char* ahead) {
  if (!(f & LOCO_READY)) return not_ready;
  if (f & LOCO_LEFT) return left;
  if (f & LOCO_RIGHT) return right;
  if (f & LOCO_BACK) return back;
  return ahead;
}

// Seats come before every aiming bit, so a seated human never gets a standing state from this
// function. No blend or group is set on this path, and the caller's stay.
const char* armed_still(uint32_t f) {
  if (f & LOCO_DRIVING)
    return seated(f, "driving forward", "drive ready l", "drive ready r", "drive ready l", "drive ready");
  if (f & LOCO_RIDING)
    return seated(f, "riding ready", "ride ready left", "ride ready right", "ride ready back", "ride ready");
  if (f & LOCO_RIDING_LEFT)
    return seated(f, "riding l ready", "ride l ready left", "ride l ready right", "ride l ready back", "ride l ready");
  if (f & LOCO_STANDING_READY) return "stand ready";
  if (f & LOCO_FINE_AIMING) return "fine aim";
  if (f & LOCO_AIMING) return "stand aim";
  if (f & LOCO_LOWERED) return "down ready";
  if (!(f & LOCO_READY)) return (f & LOCO_NO_AMMO) ? "stand no ammo" : "stand";
  if (f & LOCO_LEFT) return "stand ready left";
  if (f & LOCO_RIGHT) return "stand ready right";
  // There is no ready state for standing with the target behind, so the back bits end here with
  // the forward one.
  return "stand ready";
}

// Posture outranks movement, and walking outranks running when both bits are set. Prone ignores
// aim, ready and ammunition: it knows only moving or still, and keeps the caller's blend.
armed_choice armed_choose(uint32_t f) {
  armed_choice out;
  if (f & LOCO_PRONE) {
    bool moving = f & (LOCO_WALKING | LOCO_RUNNING);
    out.name = moving ? "crawl" : "prone";
    if (moving) out.group = BASE_GROUP_WALK;
  } else if (f & LOCO_CROUCHED) {
    armed_crouched(f, &out);
  } else if (f & LOCO_WALKING) {
    armed_walking(f, &out);
  } else if (f & LOCO_RUNNING) {
    armed_running(f, &out);
  } else {
    out.name = armed_still(f);
  }
  return out;
}

// ---- the choice ----

int unarmed_state(const human* h, uint32_t flags) {
  bool ready = flags & LOCO_READY;
  int sub = h->action_sub_state;
  // Posture decides first, so the ready bit counts only for standing and walking upright. The
  // unarmed choice sets neither blend nor group.
  if (h->posture == 2) return sub == 0 ? STATE_PRONE : STATE_CRAWL;
  if (h->posture == 1) return sub == 0 ? STATE_CROUCH : sub == 1 ? STATE_CROUCH_WALK : STATE_CROUCH_RUN;
  switch (sub) {
    case HUMAN_SUB_STILL: return ready ? STATE_STAND_READY : STATE_STAND;
    case HUMAN_SUB_WALK: return ready ? STATE_WALK_READY : STATE_WALK;
    case HUMAN_SUB_RUN: return STATE_RUN;
    // Every sub-state other than still, walk and run sprints.
    default: return STATE_SPRINT;
  }
}

int on_foot_state(human* h, int weapon_set, float* blend, int* group) {
  // -1 tells apply_state to keep the state that plays. Returning here also leaves the locomotion
  // flags and strafing direction of the last computation on the human.
  if (h->human_flags[2] & HUMAN_F2_NO_BASE_STATE) return -1;
  // Computed before the unarmed branch although that needs only the ready bit: the call stores the
  // flags and strafing direction that human_update_strafe_yaw and the next band choice read.
  uint32_t flags = human_compute_locomotion_flags(h, h->movement_state, h->action_sub_state);
  if (weapon_set < 0) return unarmed_state(h, flags);
  // An armed sprint has no state of its own in the table and uses the run state, with the blend
  // and group passed in.
  if (h->action_sub_state == HUMAN_SUB_SPRINT) return (flags & LOCO_NO_AMMO) ? STATE_RUN_NO_AMMO : STATE_RUN;
  int state = -1;
  // Seat mode 0 removes the driving bit, so the on-foot path cannot end in a driving pose.
  human_armed_base_state(0, flags, &state, blend, group);
  // Only the plain stand is replaced; ready, aiming and moving states stay. A control ratio of
  // 0.15 gives state 316, 0.3 gives 317, and 0.4 or more keeps 1.
  if (state == STATE_STAND && !is_player(h) && h->team == TEAM_LOW_CONTROL) {
    float control = character_world_state_services_get().district_control_ratio(h);
    if (control < LOW_CONTROL)
      state = STATE_LOW_CONTROL_STAND;
    else if (control < LOW_CONTROL_2)
      state = STATE_LOW_CONTROL_STAND_2;
  }
  return state;
}

// The jump animation of the base slot is within 0.6 s of its end.
bool jump_ending(const human* h) {
  anim_controller* c = human_anim_controller(h);
  if (!c || !c->base_slot) return false;
  const int action = c->base_slot->action;
  // Without this test the remaining time of an unrelated state, such as a short walk cycle, would
  // be taken for the end of a jump.
  if (action != STATE_STAND_JUMP_START && action != STATE_RUN_JUMP_START && action != STATE_BUILDING_JUMP_AIR)
    return false;
  const float left = anim_get_length(ANIM_ID_BASE_SLOT, c) - anim_player_get_time_played(c->player, c->base_slot->play);
  return left < JUMP_STRAFE_END_SECONDS;
}

int jump_state(human* h, float* blend) {
  // Clears the plain-jump flag as a side effect of choosing: on the ground, unless the jump came
  // from a take-off, or when the jump state is nearly over.
  if ((h->on_ground && !(h->human_flags[1] & HUMAN_F1_JUMP_BY_TAKE_OFF)) || jump_ending(h))
    h->human_flags[2] &= ~HUMAN_F2_PLAIN_JUMP;
  // The take-off jump returns before the blend is set and so keeps the caller's; the other two
  // start within 0.035 s.
  if (h->human_flags[1] & HUMAN_F1_JUMP_BY_TAKE_OFF) return STATE_BUILDING_JUMP_AIR;
  *blend = BLEND_JUMP_START;
  return h->action_sub_state >= HUMAN_SUB_RUN ? STATE_RUN_JUMP_START : STATE_STAND_JUMP_START;
}

// A melee weapon's action layer (Hammer 9, Gutter 15) while the human waits for ground.
bool melee_falling(const human* h) {
  // The action layer alone is not enough: the melee fall applies only while the human still waits
  // for ground.
  if (!(h->human_flags[2] & HUMAN_F2_WAIT_FOR_GROUND)) return false;
  const anim_controller* c = human_anim_controller(h);
  return c && (c->anim_group == 9 || c->anim_group == 15);
}

// The move kind gives the stage of the fall. A jump from a take-off keeps its air state through
// launch, rising and past-safe, but yields to the panic fall and the long fall. Sub-states from
// run upwards pick the running variant where there is one.
int fall_state(const human* h) {
  bool from_building = h->human_flags[1] & HUMAN_F1_JUMP_BY_TAKE_OFF;
  bool ran = h->action_sub_state >= HUMAN_SUB_RUN;
  switch (h->move_kind) {
    case HUMAN_KIND_LAUNCH:
    case HUMAN_KIND_RISING:
      if (from_building) return STATE_BUILDING_JUMP_AIR;
      if (melee_falling(h)) return STATE_MELEE_FALL;
      return ran ? STATE_CALM_FALL_RUN : STATE_CALM_FALL;
    case HUMAN_KIND_PAST_SAFE:
      if (from_building) return STATE_BUILDING_JUMP_AIR;
      return ran ? STATE_WORRIED_FALL_RUN : STATE_WORRIED_FALL;
    case HUMAN_KIND_PAST_FATAL: return STATE_PANIC_FALL;
    case HUMAN_KIND_LONG_FALL: return STATE_VEHICLE_DIVE_EXIT;
    // The landing kind does not get here from human_choose_base_state, which sends it to the
    // on-foot choice first.
    default: return STATE_CALM_FALL;
  }
}

// The cover table for a still human (sub-state 0): the state with its shoot state.
void cover_still(int kind, bool crouched, bool aiming, bool set_3, int* state, int* shoot) {
  // A kind without a row leaves both outputs untouched, so cover_state's -1 stays and neither the
  // state nor the shoot state changes. Example: kind 17, upright, not aiming, weapon set 3 gives
  // state 36 and shoot state 442; with another set the shoot state is 443.
  if (!crouched) {
    switch (kind) {
      case 16:
      case 17:
        *state = aiming ? 40 : 36;
        *shoot = kind == 17 && set_3 ? 442 : 443;
        break;
      case 18:
      case 19:
        *state = aiming ? 43 : 32;
        *shoot = kind == 19 && set_3 ? 436 : 437;
        break;
      case 20: *state = 37, *shoot = 440; break;
      case 21: *state = 33, *shoot = 434; break;
      case 24: *state = 39, *shoot = 442; break;
      case 25: *state = 35, *shoot = 436; break;
      default: break;
    }
    return;
  }
  // Crouched rows differ in the shoot state by aiming and not by weapon set: kind 19 gives 46 with
  // 448 when not aiming, and 47 with 445 when aiming.
  switch (kind) {
    case 16:
    case 17:
      *state = aiming ? 56 : 55;
      *shoot = kind == 17 && !aiming ? 452 : 444;
      break;
    case 18:
    case 19:
      *state = aiming ? 47 : 46;
      *shoot = kind == 19 && !aiming ? 448 : 445;
      break;
    case 20: *state = 57, *shoot = 452; break;
    case 21: *state = 48, *shoot = 448; break;
    case 22: *state = 60, *shoot = 459; break;
    case 23: *state = 51, *shoot = 457; break;
    case 24: *state = 59, *shoot = 454; break;
    case 25: *state = 50, *shoot = 450; break;
    case 26: *state = 70, *shoot = 461; break;
    case 27: *state = 68, *shoot = 460; break;
    default: break;
  }
}

// A still human firing from low cover: the burst states while the burst timer runs (the blind
// shoot state with weapon set 3); after it the crouched table with the blind shoot states.
void cover_still_burst(int kind, bool aiming, bool set_3, bool bursting, int* state, int* shoot) {
  // Kinds 16 and 17 are the right side, 18 and 19 the left. Only these four have burst states; the
  // others use the crouched table even while the burst timer runs.
  const bool right = kind == 16 || kind == 17, left = kind == 18 || kind == 19;
  if (bursting && (right || left)) {
    *state = right ? 66 : 64;
    *shoot = right ? (set_3 ? 454 : 459) : (set_3 ? 450 : 457);
    return;
  }
  // The table must fill the outputs first, because the lines after it replace only the shoot
  // state. Kind 17, not aiming, with set 3 gets 55 and 452 here, and then 454.
  cover_still(kind, true, aiming, set_3, state, shoot);
  if (set_3 && right) *shoot = 454;
  if (set_3 && left) *shoot = 450;
  // Kinds 22 and 23 swap their shoot state for every weapon set: 459 becomes 455, and 457 becomes
  // 451.
  if (kind == 22) *shoot = 455;
  if (kind == 23) *shoot = 451;
}

// A moving human in cover (sub-states 1 and 2).
void cover_moving(int kind, bool crouched, bool aiming, bool side, int fire, int* state, int* shoot) {
  // Both fire bits can be set together; the burst is tested first and wins. Kinds without a row of
  // their own take 65 and 456.
  if (fire & COVER_FIRE_BURST) {
    switch (kind) {
      case 16: *state = 67, *shoot = 458; break;
      case 22: *state = 60, *shoot = 459; break;
      case 23: *state = 51, *shoot = 457; break;
      default: *state = 65, *shoot = 456; break;
    }
    return;
  }
  if (fire & COVER_FIRE_SECOND_BURST) {
    const bool right = kind == 16 || kind == 26;
    *state = right ? 71 : 69;
    *shoot = right ? 463 : 462;
    return;
  }
  // Kind 16 has its own states and every other kind shares the second set. The side bit matters
  // only while aiming: kind 16 upright gives 38 at rest, 41 aiming and 42 aiming to the side.
  if (!crouched) {
    if (kind == 16) {
      *state = aiming ? (side ? 42 : 41) : 38;
      *shoot = 443;
    } else {
      *state = aiming ? (side ? 45 : 44) : 34;
      *shoot = aiming ? (side ? 439 : 438) : -1;
    }
  } else if (kind == 16) {
    *state = aiming ? (side ? 63 : 62) : 58;
    *shoot = 459;
  } else {
    *state = aiming ? (side ? 54 : 53) : 49;
    *shoot = 457;
  }
}

// The cover table: the state with its shoot state, by move kind, posture and the aiming and side
// bits; in low cover the fire timers choose the firing-burst variants.
int cover_state(human* h, int weapon_set, float* blend) {
  const int kind = h->move_kind;
  const bool aiming = h->human_flags[2] & HUMAN_F2_COVER_AIMING;
  const bool side = h->human_flags[2] & HUMAN_F2_COVER_SIDE;
  const bool low = h->human_flags[2] & HUMAN_F2_COVER_CROUCH;
  // Outside low cover the timers are not read and this is 0, so cover_moving cannot choose a burst
  // state there.
  const int fire = low ? human_cover_fire_timers(h) : 0;
  // Kinds 22, 23, 26 and 27 have rows only in the crouched half of the still table, so they count
  // as crouched whatever the posture says.
  const bool crouched = low || h->posture == 1 || kind == 22 || kind == 23 || kind == 26 || kind == 27;
  const bool set_3 = weapon_set == 3;
  int state = -1, shoot = -1;
  // The low-cover flag is tested and not `crouched`: a human that merely crouches uses the plain
  // table without the burst and blind shoot changes.
  if (h->action_sub_state == 0 && low)
    cover_still_burst(kind, aiming, set_3, fire & COVER_FIRE_BURST, &state, &shoot);
  else if (h->action_sub_state == 0)
    cover_still(kind, crouched, aiming, set_3, &state, &shoot);
  else
    cover_moving(kind, crouched, aiming, side, fire, &state, &shoot);
  // -1 means no shoot state for this pose; the one chosen earlier then stays on the human.
  if (shoot != -1) h->cover_shoot_state = shoot;
  // Kinds 24 to 27 come first, so they blend in 0.2 s for every human. A player in a kind that
  // matches no branch keeps the caller's blend.
  if (kind >= 24 && kind <= 27)
    *blend = BLEND_COVER_PLAYER_MOVE;
  else if (!is_player(h))
    *blend = BLEND_COVER_NPC;
  else if (kind == 20 || kind == 21)
    *blend = BLEND_COVER_SIDESTEP;
  return state;
}

bool group_plays(const anim_controller* c, int group) { return c && anim_controller_find_slot(group, c) >= 0; }

// A melee weapon's animation group.
bool melee_group(int group) { return group == 2 || group == 9 || group == 15; }

// Flag 0x4: a non-player character with a ranged weapon, alert, that does not aim and plays no
// aim override of its weapon set.
bool lowered_ready(human* h) {
  // The weapon set is asked first: with the default answer of -1 the result is false. A melee
  // weapon has no lowered pose either.
  if (is_player(h) || g_hooks.weapon_set(h) < 0 || melee_group(g_hooks.weapon_anim_group(h))) return false;
  if (!h->is_alert() || character_ai_services_get().npc_aims(h)) return false;
  const anim_controller* c = human_anim_controller(h);
  // A running aim override means the weapon is being raised by another layer, so the lowered pose
  // must not be chosen under it.
  return !group_plays(c, BASE_GROUP_AIM_OVERRIDE) && !group_plays(c, BASE_GROUP_AIM_OVERRIDE_2);
}

// Flag 0x10: the action keep-alive timer runs on an aiming action layer.
bool aiming_layer(const human* h) {
  const anim_controller* c = human_anim_controller(h);
  // The group stays on the controller after the action, so it counts as aiming only while the
  // keep-alive timer runs.
  if (!c || !human_action_timer_running(h)) return false;
  switch (c->anim_group) {
    case 1:
    case 4:
    case 16:
    case 17:
    case 19:
    case 20:
    case 25: return true;
    default: return false;
  }
}

// The move direction the strafing band compares with the facing.
vector3 strafe_move_direction(const human* h) {
  // Someone in a vehicle moves where the vehicle points. If the handle no longer leads to an
  // object, the human's own direction is used.
  if (h->vehicle_handle != OBJECT_HANDLE_NONE) {
    if (const object* vehicle = object_from_handle(h->vehicle_handle)) return vehicle->orientation.forward;
  }
  return h->move_direction;
}

// Signed angle in radians from one heading to the other, seen on the ground: height is ignored and
// the vectors need no unit length. Positive is to the right: from (0, 0, 1) to (1, 0, 0) the right
// axis is (1, 0, 0), and atan2(1, 0) gives a quarter turn.
float ground_heading_difference(const vector3& from, const vector3& to) {
  float right_x = from.z, right_z = -from.x;
  return std::atan2(to.x * right_x + to.z * right_z, to.x * from.x + to.z * from.z);
}

}  // namespace

HOOK_TABLE_DEFINE(human_base_state_hooks, g_hooks, DEFAULTS);

human_base_state_hooks& human_base_state_hooks_get() { return g_hooks; }
void human_base_state_hooks_reset() { g_hooks = DEFAULTS; }

// Seat mode 0 drops the driving bit, mode 1 all three seat bits, and other modes keep them. Blend
// and group are written only when the table names them, so callers must set them beforehand; a
// still upright choice leaves both as they were. Each output may be null.
void human_armed_base_state(int seat_mode, uint32_t flags, int* out_state, float* out_blend, int* out_group) {
  if (seat_mode == 0) flags &= ~LOCO_DRIVING;
  if (seat_mode == 1) flags &= ~(LOCO_DRIVING | LOCO_RIDING | LOCO_RIDING_LEFT);
  armed_choice choice = armed_choose(flags);
  if (out_state) *out_state = choice.name ? anim_state_from_name(choice.name) : -1;
  if (out_blend && choice.blend >= 0.0f) *out_blend = choice.blend;
  if (out_group && choice.group != -1) *out_group = choice.group;
}

// Sorts the angle between facing and movement into a band, negative to the left. With `holds`, the
// limit of the previous band moves inwards by the hold angle: with side limit S and hold H, left
// is entered below -S but kept down to -(S - H). A heading that wavers about a limit then does not
// switch the animation back and forth.
int human_strafe_band(const vector3& facing, const vector3& move, bool crouched, bool holds, int previous) {
  float a = ground_heading_difference(facing, move) * DEGREES_PER_RADIAN;
  // The crouched limit applies to the left side only; the right side uses the upright limit in
  // both postures.
  float back = crouched ? STRAFE_BACK_CROUCHED_DEGREES : STRAFE_BACK_DEGREES;
  float side = STRAFE_SIDE_DEGREES;
  float back_high = STRAFE_BACK_DEGREES;
  if (holds && previous == STRAFE_BACK) {
    back_high -= STRAFE_HOLD_DEGREES;
    back -= STRAFE_HOLD_DEGREES;
  }
  // Back is tested before the sides, because an angle beyond the back limit is beyond the side
  // limit as well.
  if (a < -back || a > back_high) return STRAFE_BACK;
  float left = holds && previous == STRAFE_LEFT ? side - STRAFE_HOLD_DEGREES : side;
  float right = holds && previous == STRAFE_RIGHT ? side - STRAFE_HOLD_DEGREES : side;
  if (a < -left) return STRAFE_LEFT;
  if (a > right) return STRAFE_RIGHT;
  return STRAFE_FORWARD;
}

// Packs the human's situation into the bits the armed table reads. It is more than a query: it
// replaces the strafing direction and the stored flags, and the old direction feeds the hold, so
// an extra call can affect the next band.
uint32_t human_compute_locomotion_flags(human* h, int state, int sub_state) {
  if (!h) return 0;
  uint32_t flags = 0;
  if (h->posture == 2) flags |= LOCO_PRONE;
  if (h->posture == 1) flags |= LOCO_CROUCHED;
  const timestamp& alert = h->status.timers[HUMAN_STATUS_ALERT_TIMER];
  // Ready lasts as long as the alert timer runs; a timer that was never set does not count as
  // running.
  if (timestamp_valid(alert) && !timestamp_elapsed(alert)) flags |= LOCO_READY;
  if (lowered_ready(h)) flags |= LOCO_LOWERED;
  if (aiming_layer(h)) flags |= LOCO_AIMING;
  if (is_player(h)) {
    int zoom = human_movement_hooks_get().player_zoom_mode(h);
    if (zoom == 2 || zoom == 3) flags |= LOCO_FINE_AIMING;
  }
  if (g_hooks.no_ammo_pose(h)) flags |= LOCO_NO_AMMO;
  if (sub_state == HUMAN_SUB_WALK) flags |= LOCO_WALKING;
  // The desired speed can set the running bit by itself: a human whose sub-state is still but who
  // wants 3.5 m/s already gets a running state.
  if (sub_state == HUMAN_SUB_RUN || sub_state == HUMAN_SUB_SPRINT || h->desired_speed > FAST_DESIRED_SPEED)
    flags |= LOCO_RUNNING;
  vector3 facing = g_hooks.facing_direction(h);
  vector3 move = strafe_move_direction(h);
  // Without a move direction the facing stands in for it, which gives an angle of 0 and the
  // forward band.
  if (vector3_is_zero(move)) move = facing;
  // Players pass no hold, so their band follows the angle at once; other characters keep theirs
  // near a limit.
  int band = human_strafe_band(facing, move, h->posture == 1, !is_player(h), h->strafe_direction);
  h->strafe_direction = band;
  if (band == STRAFE_LEFT) flags |= LOCO_LEFT;
  if (band == STRAFE_RIGHT) flags |= LOCO_RIGHT;
  if (band == STRAFE_BACK) flags |= is_player(h) ? LOCO_BACKPEDAL : LOCO_BACK;
  if (sub_state == HUMAN_SUB_STILL && state == 9) flags |= LOCO_DRIVING;
  if (sub_state == HUMAN_SUB_STILL && state == 8)
    flags |= human_vehicle_seat_on_left_side(h) ? LOCO_RIDING_LEFT : LOCO_RIDING;
  h->locomotion_flags = flags;
  return flags;
}

// Gives the state for the present movement, or -1 for "keep what plays", which is also the answer
// for a null human and for movement states without a case. The blend starts at 0.2 s when the
// posture differs from the one last applied and at 0.4 s otherwise. Either output may be null.
int human_choose_base_state(human* h, int* extra_group, float* blend_seconds) {
  float blend = h && h->posture != h->previous_posture ? BLEND_POSTURE_CHANGE : BLEND_DEFAULT;
  int group = -1, state = -1;
  if (h && h->movement_state == HUMAN_ACTION_TURRET) {
    // A human whose vehicle handle is set gets no turret state from here; the present one stays.
    state = h->vehicle_handle != OBJECT_HANDLE_NONE ? -1 : STATE_TURRET_MIDDLE;
  } else if (h) {
    int weapon_set = g_hooks.weapon_set(h);
    switch (h->movement_state) {
      case 0:
      case 6:
      case 7:
      case 15: state = on_foot_state(h, weapon_set, &blend, &group); break;
      case HUMAN_ACTION_JUMP_START:
        state = jump_state(h, &blend);
        group = BASE_GROUP_FALL_JUMP;
        break;
      case HUMAN_ACTION_AIRBORNE:
        // A landing human already takes the on-foot state, so walking or running resumes while the
        // movement state is still airborne. It also leaves the fall group.
        if (h->move_kind == HUMAN_KIND_LANDING) {
          state = on_foot_state(h, weapon_set, &blend, &group);
        } else {
          state = fall_state(h);
          group = BASE_GROUP_FALL_JUMP;
        }
        break;
      case 4: state = STATE_BACK_LIEDOWN; break;
      case HUMAN_ACTION_COVER: state = cover_state(h, weapon_set, &blend); break;
      default: break;
    }
  }
  if (extra_group) *extra_group = group;
  if (blend_seconds) *blend_seconds = blend;
  return state;
}

namespace {

bool timer_runs(const timestamp& t) { return timestamp_valid(t) && !timestamp_elapsed(t); }

// A player's base state over the choice: the run state for weapon set 24 and the stand states,
// the blend at least what is left of the dash.
void player_adjusts(human* h, int* state, float* blend, int group) {
  // Weapon set 24 takes the run state whatever was chosen. A standing player takes it too: when
  // the base slot is a blend tree, player_after_choice feeds it the real speed, and standing is
  // its input 0.
  if (g_hooks.weapon_set(h) == 24 || *state == STATE_STAND || *state == STATE_STAND_READY) {
    *state = STATE_RUN;
    *blend = BLEND_PLAYER_RUN;
  }
  // The cast holds only because the caller has checked that this human is a player.
  const player* p = static_cast<const player*>(h);
  // The timer counts milliseconds and the blend seconds: 250 ms left of the dash raise a blend of
  // 0.1 s to 0.25 s. Sprinting and the fall and jump group keep their own time.
  if (*state != STATE_SPRINT && group != BASE_GROUP_FALL_JUMP && timer_runs(p->dash_timer))
    *blend = std::max(*blend, static_cast<float>(timestamp_time_left(p->dash_timer)) / 1000.0f);
}

// The jump and fall states hand the jump's strafing direction to their animation.
bool hands_on_strafing(int state) {
  return state == STATE_STAND_JUMP_START || state == STATE_RUN_JUMP_START || state == STATE_CALM_FALL ||
         state == STATE_CALM_FALL_RUN;
}

// Sets the chosen state (an ambient prop's through the base animation); true when it changed.
bool apply_state(human* h, anim_controller* c, int state, int prop_anim, float blend, int group) {
  if (prop_anim >= 0) {
    // Setting the same animation again each frame would restart its blend, so an unchanged choice
    // returns early. A prop is compared by animation and a state by action.
    if (c->base_slot && c->base_slot->anim == prop_anim) return false;
    anim_controller_set_base_anim(c, blend, prop_anim, group, -1, -1);
  } else {
    if (state == -1 || (c->base_slot && c->base_slot->action == state)) return false;
    anim_controller_set_base_state(c, blend, state, group, -1, -1);
  }
  // Recorded only when something was applied. Until then the posture still counts as changed, and
  // the short posture blend remains on offer.
  h->previous_posture = h->posture;
  // An override of the rifle group gives way to the weapon's own group.
  const int weapon_group = std::max(0, g_hooks.weapon_anim_group(h));
  // Without a weapon the group is -1, which the maximum above turns into 0, so the rifle override
  // falls back to group 0.
  if (c->anim_group == ACTION_LAYER_RIFLE && weapon_group != ACTION_LAYER_RIFLE) c->anim_group = weapon_group;
  return true;
}

// A player's step after the choice: the turn-in-place record and the speed parameters.
void player_after_choice(human* h, anim_controller* c) {
  const player* p = static_cast<const player*>(h);
  // During a dash the turn-in-place record is not touched and keeps its last values.
  if (c->base_slot && !timer_runs(p->dash_timer)) {
    const bool busy = human_action_timer_running(h) && !group_plays(c, BASE_GROUP_AIM_OVERRIDE) &&
                      !group_plays(c, BASE_GROUP_AIM_OVERRIDE_2);
    h->turn_in_place_count = busy ? 3 : 0;
    h->turn_in_place_angle =
        busy ? ground_heading_difference(h->orientation.forward, g_hooks.facing_direction(h)) : 0.0f;
  }
  // In movement states 6 and 7 the first parameter comes from player_action_speed, and writing it
  // here would undo that.
  if (h->movement_state != 6 && h->movement_state != 7) h->anim_speed_params[0] = h->desired_speed / PLAYER_TREE_SPEED;
  // A share of the tree's full input: 2.5 m/s gives 0.5. Speeds above 5 m/s go beyond 1, as
  // nothing clamps them here.
  h->anim_speed_params[1] = vector3_length(h->move_velocity) / PLAYER_TREE_SPEED;
  // The locomotion tree follows the move velocity.
  if (c->base_slot && (c->base_slot->flags & ANIM_SLOT_BLEND_TREE))
    anim_controller_tree_set_input(ANIM_ID_BASE_SLOT, c, h->anim_speed_params[1]);
}

// A player moving under an action of states 6 and 7 sets the speed parameter from its reference.
void player_action_speed(human* h) {
  if (h->movement_state != 6 && h->movement_state != 7) return;
  const float reference = player_get_move_speeds(static_cast<const player*>(h)).maximum;
  // With a reference of 0 the division is skipped and the parameter keeps its last value.
  if (reference > 0.0f) h->anim_speed_params[0] = h->desired_speed / reference;
}

// Where the clip's "left-foot" marker falls in its cycle, [0, 1); -1 without one.
float left_foot_share(int anim) {
  const int marker = anim_standard_marker(STANDARD_MARKER_LEFT_FOOT);
  const float ticks = anim_get_duration(anim) * static_cast<float>(ANIM_TICKS_PER_SECOND);
  const int32_t at = marker < 0 ? -1 : anim_marker_time(marker, anim, 0);
  // A marker at tick 30 of a 120-tick clip gives 0.25. A clip of no length also returns -1, and
  // callers rely on that before they divide by its ticks.
  return at < 0 || ticks <= 0.0f ? -1.0f : static_cast<float>(at) / ticks;
}

}  // namespace

// Starts the new state's clip at the phase where its left foot matches that of the state fading
// out, so the legs do not cross during the blend. Returns false and holds nothing when either
// slot, the synchronised play or a marker is lacking.
bool human_hold_matching_base_phase(anim_controller* c) {
  const anim_slot* from = c ? c->secondary_slot : nullptr;
  const anim_slot* to = c ? c->base_slot : nullptr;
  if (!from || !to || from->weight <= 0.0f || from->play < 0) return false;
  if (!anim_player_is_synchronised(c->player, from->play)) return false;
  // The new state's play starts with the controller's update; its clip comes from its row.
  const anim_action_info* row = anim_action_info_get(to->anim);
  const int old_anim = anim_player_get_anim(c->player, from->play);
  const int new_anim = row ? row->anim_index : -1;
  // The same clip on both sides needs no conversion between markers.
  if (old_anim < 0 || new_anim < 0 || old_anim == new_anim) return false;
  const float old_marker = left_foot_share(old_anim);
  const float new_marker = left_foot_share(new_anim);
  const float old_ticks = anim_get_duration(old_anim) * static_cast<float>(ANIM_TICKS_PER_SECOND);
  // Also guards the division below: a clip without length has already given a share of -1.
  if (old_marker < 0.0f || new_marker < 0.0f) return false;
  const float old_phase = static_cast<float>(anim_player_get_current_time(c->player, from->play)) / old_ticks;
  // Carries the distance from the old marker over to the new one. Phase 0.9 with markers 0.25 and
  // 0.75 gives 1.4, wrapped to 0.4; a negative -0.4 wraps to 0.6, because floor rounds down to -1.
  float phase = old_phase - old_marker + new_marker;
  phase -= std::floor(phase);
  anim_controller_hold_base_phase(c, phase);
  return true;
}

namespace {

// The ambient prop's animation for the chosen on-foot state (-1 none).
int ambient_prop_anim(const human* h, int state) {
  int stand = -1, walk = -1;
  // -1 sends apply_state back to the numbered state; this covers a human without a prop and states
  // that are neither standing, walking nor jogging.
  if (!character_world_state_services_get().ambient_prop_states(h, &stand, &walk)) return -1;
  if (state == STATE_STAND || state == STATE_STAND_READY) return stand;
  if (state == STATE_WALK || state == STATE_WALK_READY || state == STATE_JOG) return walk;
  return -1;
}

}  // namespace

int human_jump_strafe_direction(const human* h) {
  if (!h || !is_player(h)) return JUMP_STRAFE_FORWARD;
  // Measured from the body to the facing direction, so a player who looks 90 degrees to the right
  // of the body gets the right direction. The limits themselves belong to the inner band: exactly
  // 45 is still forward, exactly 135 still right.
  const float a = ground_heading_difference(h->orientation.forward, g_hooks.facing_direction(h)) * DEGREES_PER_RADIAN;
  if (a > 135.0f || a < -135.0f) return JUMP_STRAFE_BACK;
  if (a > 45.0f) return JUMP_STRAFE_RIGHT;
  if (a < -45.0f) return JUMP_STRAFE_LEFT;
  return JUMP_STRAFE_FORWARD;
}

int human_cover_fire_timers(const human* h) {
  // missing: the AI's fire timers in cover; only players run the cover's fire timers.
  if (!h || !is_player(h)) return 0;
  const player_cover_state& cover = static_cast<const player*>(h)->cover;
  // Both bits may be set at once; the cover table decides which one wins.
  return (timer_runs(cover.shot_timer) ? COVER_FIRE_BURST : 0) |
         (timer_runs(cover.aim_timer) ? COVER_FIRE_SECOND_BURST : 0);
}

void human_fade_hit_reaction(human* h) {
  anim_controller* c = h ? human_anim_controller(h) : nullptr;
  // Only a moving human cuts the reaction short; one that stands still lets it play out.
  if (!c || vector3_is_zero(h->move_direction) || !group_plays(c, HUMAN_GROUP_HIT_REACTION)) return;
  // missing: the path action's reaction phases; every reaction fades at once.
  const anim_slot* s = anim_controller_get_slot(HUMAN_GROUP_HIT_REACTION, c);
  // A fade under way is left alone, since asking again each frame would keep restarting it.
  if (s && !anim_player_is_fading_out(c->player, s->play))
    anim_fade_out_action(HUMAN_GROUP_HIT_REACTION, c, REACTION_FADE_FRAMES);
}

void human_update_base_state(human* h) {
  // A dead human keeps its last base state, and its controller is not updated from here.
  if (!h || h->is_dead()) return;
  int group = -1;
  float blend = 0.0f;
  if (is_player(h)) player_action_speed(h);
  int state = human_choose_base_state(h, &group, &blend);
  if (is_player(h)) player_adjusts(h, &state, &blend, group);
  // Applied after the player's changes, so what is left of a dash cannot stretch a blend beyond
  // 0.15 s in the air.
  if (h->move_mode == HUMAN_MODE_AIRBORNE) blend = std::min(blend, BLEND_AIRBORNE_MAX);
  // Characters of teams 0 and 2 that are not alert jog instead of running, and their wanted speed
  // is cut to match: 7 m/s becomes 5.75. The blend and group of the earlier choice stay.
  if (!is_player(h) && (h->team == 0 || h->team == 2) && h->action_sub_state > HUMAN_SUB_WALK && !h->is_alert()) {
    state = STATE_JOG;
    h->desired_speed = std::min(h->desired_speed, JOG_SPEED_MAX);
  }
  anim_controller* c = human_anim_controller(h);
  if (c) apply_state(h, c, state, ambient_prop_anim(h, state), blend, group);
  if (hands_on_strafing(state)) {
    h->jump_strafe_direction = human_jump_strafe_direction(h);
    if (c && c->base_slot && c->base_slot->action == state && (c->base_slot->flags & ANIM_SLOT_BLEND_TREE))
      anim_controller_tree_set_input(ANIM_ID_BASE_SLOT, c, static_cast<float>(h->jump_strafe_direction));
  }
  // Follows apply_state because it reads the base slot that may just have been replaced.
  if (is_player(h) && c) player_after_choice(h, c);
  // Has to stand between applying the state and updating the controller: the new clip starts in
  // that update and takes the held phase with it.
  human_hold_matching_base_phase(c);
  human_update_strafe_yaw(h);
  if (c && !(h->human_flags[0] & HUMAN_F0_NO_ANIM_UPDATE)) anim_controller_update(c);
}

void human_update_strafe_yaw(human* h) {
  // In a turret or vehicle the yaw is left as it is, not reset.
  if (!h || h->movement_state == HUMAN_ACTION_TURRET || h->vehicle_handle != OBJECT_HANDLE_NONE) return;
  int state = h->movement_state;
  // States 1 and 2 pass this test but return further down, so they keep the yaw they had; other
  // states outside cover reset it.
  if (state != 0 && state != 1 && state != 2 && state != HUMAN_ACTION_COVER) {
    h->strafe_yaw = 0.0f;
    return;
  }
  if (state == HUMAN_ACTION_COVER) {
    // missing: the cover links; only the quarter turn of the sidestep kind 21 is known.
    if (is_player(h)) h->strafe_yaw = h->move_kind == 21 ? QUARTER_TURN : 0.0f;
    return;
  }
  if (state != 0 || (h->human_flags[2] & HUMAN_F2_KEEP_STRAFE_YAW)) return;
  // The flags come from this frame's choice, which is why the update calls this function after
  // choosing.
  bool backward = (h->locomotion_flags & (LOCO_BACK | LOCO_BACKPEDAL)) != 0;
  if (is_player(h) && (h->locomotion_flags & LOCO_FINE_AIMING)) backward = false;
  // A backward clip needs the body turned half round against the movement. Moving 170 degrees to
  // the right of the facing gives 350 degrees, the same heading as -10, so the body still looks
  // ahead. The sum is not wrapped.
  float yaw = backward ? HALF_TURN : 0.0f;
  // Only players add the movement's angle; for other characters the yaw is either 0 or a half
  // turn.
  if (is_player(h) && !vector3_is_zero(h->move_direction))
    yaw += ground_heading_difference(g_hooks.facing_direction(h), h->move_direction);
  h->strafe_yaw = yaw;
}

// The order counts: the reaction starts to fade before the controller's update, and the pose is
// scheduled last, after the base state has been settled.
void human_think_tail(human* h) {
  if (!h) return;
  human_fade_hit_reaction(h);
  human_update_base_state(h);
  // The look pose is set up with the pose job it feeds (human_schedule_pose).
  human_schedule_pose(h);
}
