/*
 * Decides where a human looks and which way its body faces. human_update_look turns the body
 * first, then takes the look direction in the turned frame, runs the idle glances where they apply
 * and fills the look controller with targets, speeds and a joint mask.
 * human_look_controller_for_job hands that controller out once its set-up is complete.
 * human_update_turn_in_place belongs after it, because it reads the turned mark and the yaw rate
 * left in the look record. The glances are three linked state machines for body, head and
 * direction, advanced in that order and paced by random timers.
 */
#include "characters/human_look.h"

#include <algorithm>
#include <cmath>

#include "base/frame_timer.h"
#include "base/hook_table.h"
#include "base/math_scalar.h"
#include "base/matrix.h"
#include "base/random.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_files_table.h"
#include "characters/anim/anim_names.h"
#include "characters/anim/anim_pose.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_equipment.h"
#include "characters/human_instance.h"
#include "characters/human_movement.h"
#include "characters/human_queries.h"

namespace {

// The order is fixed by index elsewhere: the first five are summed as the trunk and head yaw of a
// glance, entries 7 and 8 are read as the eyes, and the controller's joints use the same indices.
constexpr const char* LOOK_BONE_NAMES[HUMAN_LOOK_BONES] = {
    "spine", "spine1", "spine2", "neck", "head", "r-upperarmtwist1", "l-upperarmtwist1", "r-eye", "l-eye"};
constexpr float PI_F = 3.14159265f;
// For a unit direction, a forward part of 0.3 lies about 72 degrees from straight ahead.
constexpr float AHEAD_MIN_FORWARD = 0.3f;
// Cosines of unit directions: 0.99 is a change of about 8 degrees, and BLINK_DOT's 0.939 one of
// about 20 degrees.
constexpr float RESTART_DOT = 0.99f;
constexpr float BLINK_DOT = 0.939f;
constexpr float MAX_GLANCE_HEADING = 1.5707964f;
constexpr float GLANCE_HEADING_CUT = 1.8849558f;
constexpr float SWEEP_SIDE_STEP = 0.26f;
constexpr float TURN_EPSILON = 0.0005f;
constexpr float STILL_TURN_MIN = 0.3f;
constexpr float BODY_TURN_DAMPING = 10.0f;  // per second: how fast the body yaw rate follows the wanted turn
constexpr float WALK_TURN_SCALE = 0.35f;
// Four full turns a second, which at 30 frames a second is about 48 degrees in one frame.
constexpr float AIM_CHANGE_LIMIT = 8.0f * PI_F;
constexpr float SHUFFLE_RATE_MIN = 0.001f;
constexpr float PLAYER_SHUFFLE_RATE = 0.45f;
constexpr float PLAYER_SHUFFLE_CAMERA = 5.0f;
constexpr int RELEASE_MOVEMENT_MARKER = 13;
constexpr int REQUEST_SLOW_FRAME = 8;
constexpr int CAMERA_MODE_FREE_LOOK = 8;
// Beyond this yaw between the facing and a look target a character that is not aiming turns its
// body; within it only the look chain turns.
constexpr float BODY_TURN_LIMIT = 1.5707964f;
// The look controller's joint masks: the trunk with the arms, the head and the eyes.
constexpr uint32_t JOINTS_TRUNK = 0x3F;
// This set shares bit 0 with the trunk's, so the sets have to be joined with a bitwise or, not
// added.
constexpr uint32_t JOINTS_HEAD = 0x81;
constexpr uint32_t JOINTS_EYES = 0x40;
const vector3 AHEAD{0.0f, 0.0f, 1.0f};

float lod_screen_size(human* h) { return human_lod_distance(h); }
bool rig_instance(const human* h) {
  const human_instance* instance = human_instance_of(h);
  return instance && instance->rig;
}
// With this default the camera never asks for a shuffle, and the local player's depends on the
// body yaw rate alone.
float still_camera() { return 0.0f; }

constexpr human_look_services DEFAULTS{
    .screen_size = lod_screen_size, .has_render_instance = rig_instance, .camera_yaw_speed = still_camera};
human_look_services g_services = DEFAULTS;

bool is_player(const human* h) { return h->subtype == OBJECT_SUBTYPE_PLAYER; }
bool is_local_player(const human* h) { return h->is_local_player; }
float yaw_of(const vector3& v) { return std::atan2(v.x, v.z); }
float dt() { return frame_time_step(); }

int camera_mode() { return human_movement_hooks_get().camera_mode(); }
int zoom_mode(const human* h) { return is_player(h) ? human_movement_hooks_get().player_zoom_mode(h) : 0; }

// A timer that was never set counts as run out, so assigning an empty timestamp makes the next
// test fire at once.
bool running_out(const timestamp& t) { return !timestamp_valid(t) || timestamp_elapsed(t); }
void arm(timestamp& t, int min_ms, int max_ms) { timestamp_set(t, random_int_range(min_ms, max_ms)); }

bool aims(const human* h) { return (h->human_flags[1] & HUMAN_F1_AIMING) != 0; }
bool in_cover_or_ladder(const human* h) {
  return h->movement_state == HUMAN_MOVE_COVER || h->movement_state == HUMAN_MOVE_LADDER;
}
bool look_target_held(const human* h) {
  // A look point exactly at the origin cannot be told from none.
  return h->look_target != OBJECT_HANDLE_NONE || !vector3_is_zero(h->look_point);
}

// The look direction in the human's own frame, normalised (ahead when there is none).
vector3 local_look(human* h) {
  vector3 world;
  human_get_look_direction(h, &world);
  // Taken in the human's frame, so the result depends on the orientation at the time of the call
  // and goes stale when the body turns.
  vector3 local = vector3_unrotated(world, h->orientation);
  if (vector3_is_zero(local)) return AHEAD;
  vector3_normalize_safe(local);
  return local;
}

vector3 turned(vector3 v, float yaw) {
  vector3_rotate_y(v, yaw);
  return v;
}

// A direction turned by a heading and a pitch from straight ahead.
vector3 from_angles(float heading, float pitch) {
  return vector3{std::sin(heading) * std::cos(pitch), -std::sin(pitch), std::cos(heading) * std::cos(pitch)};
}

// ---- glances ----

void restart(human_look_record& l) {
  // The three states are set together, since each machine reads what the one before it left.
  l.body_state = GLANCE_BODY_RESTART;
  l.head_state = 1;
  l.direction_mode = 11;
}

void update_body_state(human_look_record& l, bool restarted, float look_rate) {
  if (l.body_state == GLANCE_BODY_RESTART) {
    // Both the rate and its limit return to the look speed, which undoes the slower values a sweep
    // sets.
    l.glance_rate = l.glance_rate_limit = look_rate;
    l.body_state = GLANCE_BODY_CHOOSE;
  }
  if (l.body_state == GLANCE_BODY_CHOOSE) {
    // After a restart the human looks; otherwise it looks or wanders with even odds. The side
    // drawn for wandering is the direction in which the sweep moves.
    if (!restarted && random_uint() % 2 == 0) {
      l.body_state = GLANCE_BODY_WANDER;
      arm(l.body_timer, 1000, 6000);
      if (random_bool())
        l.flags |= HUMAN_LOOK_GLANCE_SIDE;
      else
        l.flags &= ~HUMAN_LOOK_GLANCE_SIDE;
    } else {
      l.body_state = GLANCE_BODY_LOOK;
      arm(l.body_timer, 1000, 4000);
      // State 0 lets update_head_state begin a fresh look, and direction mode 0 then takes over
      // whatever head state results, all within the same call.
      l.head_state = 0;
      l.direction_mode = 0;
    }
    return;
  }
  // The new choice is made on the next call, as the choosing branch lies above.
  if (restarted || running_out(l.body_timer)) l.body_state = GLANCE_BODY_CHOOSE;
}

void choose_head_state(human_look_record& l) {
  const uint32_t r = random_uint();
  int next = 6;
  if (l.body_state == GLANCE_BODY_LOOK) {
    // Looking brings the sweep angle back to the middle, so the next wandering starts from the
    // look direction.
    l.glance_yaw = 0.0f;
    // State 5 tends to repeat: after it, four draws in five pick it again outright and the rest
    // still have one chance in three, about 87 % together.
    if ((l.last_head_state == 5 && random_uint() % 5 != 0) || r % 3 == 0) {
      next = 5;
      arm(l.head_timer, 500, 1000);
    } else if (r % 3 == 1) {
      next = 10;
      arm(l.head_timer, 700, 1000);
    } else {
      next = 2;
      arm(l.head_timer, 1000, 1500);
      l.direction_mode = 2;
    }
  } else if (r % 5 == 0) {
    next = 5;
  } else if (r % 5 == 1) {
    next = 10;
  }
  l.head_state = next;
  // Remembered apart from head_state, which moves on to other states before the next choice is
  // made.
  l.last_head_state = next;
}

// Runs in head state 7. The step timer asks for a new sweep step through direction mode 6, and the
// head timer decides when the state may change.
void sweep_step(human_look_record& l, const human* h) {
  if (running_out(l.step_timer)) {
    arm(l.step_timer, 400, random_uint() % 9 == 0 ? 3000 : 800);
    l.direction_mode = 6;
    // One millisecond lets the head timer run out almost at once, so the part below follows
    // shortly after each step.
    timestamp_set(l.head_timer, 1);
  }
  if (!running_out(l.head_timer)) return;
  l.glance_rate_limit = 0.6f;
  timestamp_set(l.head_timer, 1000);
  if (random_uint() % 20 == 0) {
    l.head_state = 8;
    return;
  }
  const bool right = (l.flags & HUMAN_LOOK_GLANCE_SIDE) != 0;
  // The gaze is still on the other side from the one it sweeps to, for example at a yaw of -0.3
  // while the side bit asks for positive yaw. The state then stays 7, with a slight variation,
  // until the steps have crossed the middle.
  if ((!right && l.glance_yaw > 0.0f) || (right && l.glance_yaw < 0.0f)) {
    l.glance_direction = vector3_random_in_cone(l.glance_direction, 0.99f, 1.0f);
    timestamp_set(l.head_timer, 1500);
    return;
  }
  l.head_state = 9;
  (void)h;
}

void update_head_state(human_look_record& l, const human* h, const vector3& look, bool restarted) {
  if (l.head_state == 0) {
    l.head_state = 2;
    arm(l.head_timer, 1000, 2000);
  }
  switch (l.head_state) {
    case 1: choose_head_state(l); break;
    // State 2 follows the look direction on each call, while state 4 holds the target as it is.
    // Both return to state 1, the choice, when the timer ends.
    case 2: l.glance_target = look; [[fallthrough]];
    case 4:
      if (restarted || running_out(l.head_timer)) l.head_state = 1;
      break;
    case 5:
      // The target is varied once and then held by state 4; staying in state 5 would make it
      // jitter on each call.
      l.glance_target = vector3_random_in_cone(l.glance_target, 0.995f, 1.0f);
      l.head_state = 4;
      break;
    case 6:
      // An empty step timer makes the first sweep step due on the next call.
      l.step_timer = timestamp();
      arm(l.sweep_timer, 2000, 3500);
      arm(l.head_timer, 700, 1000);
      l.head_state = 7;
      l.direction_mode = 6;
      break;
    case 7: sweep_step(l, h); break;
    case 8:
      l.glance_direction = vector3_random_in_cone(l.glance_direction, 0.98f, 1.0f);
      l.glance_rate_limit = 0.8f;
      arm(l.head_timer, 700, 1500);
      l.head_state = 7;
      break;
    case 9: {
      if (random_uint() % 4 == 0) {
        float yaw = 0.0f;
        // Adds up the yaws of the spine, neck and head as human_update_look last stored them, and
        // aims 0.26 rad (15 degrees) further to the sweep's side. This happens on about one call
        // in four until the head timer ends.
        for (int i = 0; i < 5; ++i) yaw += l.bones[i].yaw;
        yaw += (l.flags & HUMAN_LOOK_GLANCE_SIDE) ? SWEEP_SIDE_STEP : -SWEEP_SIDE_STEP;
        l.glance_target = turned(AHEAD, yaw);
      }
      if (running_out(l.head_timer)) l.head_state = 7;
      break;
    }
    case 10: {
      l.head_state = 4;
      const bool wide = random_uint() % 5 == 0;
      l.glance_direction = vector3_random_in_cone(l.glance_direction, wide ? 0.8f : 0.97f, 1.0f);
      if (wide) l.direction_mode = 11;
      const float keep = wide ? 0.1f : 0.2f;
      // Only the height is mixed: with keep at 0.2, a target height of 0.5 and a direction height
      // of 0 give 0.1. The target is then no longer of exact unit length.
      l.glance_target.y = l.glance_target.y * keep + l.glance_direction.y * (1.0f - keep);
      break;
    }
    default: break;
  }
}

void update_direction_mode(human_look_record& l, const human* h, const vector3& look, bool restarted, float look_rate) {
  // Mode 0 means taking the head state's number as the mode, so the two machines share their
  // numbering and must be changed together. Numbers without a case here, such as 4, leave the
  // direction as it is.
  if (l.direction_mode == 0) l.direction_mode = l.head_state;
  switch (l.direction_mode) {
    case 1:
    case 2: {
      // The gaze follows only part of the look: 60 degrees to the side become 48, and 20 degrees
      // up become 8.
      float heading = 0.8f * yaw_of(look);
      const float pitch = 0.4f * -std::asin(std::clamp(look.y, -1.0f, 1.0f));
      if (std::fabs(heading) > GLANCE_HEADING_CUT) {
        l.glance_direction = l.glance_target = AHEAD;
      } else {
        heading = std::clamp(heading, -MAX_GLANCE_HEADING, MAX_GLANCE_HEADING);
        l.glance_direction = from_angles(heading, pitch);
      }
      if (l.glance_rate < look_rate) l.glance_rate += 0.1f * dt();
      break;
    }
    case 6: {
      // Mode 6 takes one step and passes to mode 7, which waits. Without this change a step would
      // be taken on each call.
      l.direction_mode = 7;
      l.step_factor = 1.0f;
      l.glance_rate = random_float_range(0.01f, 0.05f);
      if (random_uint() % 15 == 0) {
        l.step_factor = 3.0f;
        l.glance_rate = random_float_range(0.03f, 0.1f);
      }
      const float side = (l.flags & HUMAN_LOOK_GLANCE_SIDE) ? 1.0f : -1.0f;
      // A step is 0.1 to 0.4 rad, or 0.3 to 1.2 rad for the one in fifteen with a factor of 3. The
      // angle is kept within the limit on both sides.
      l.glance_yaw += side * random_float_range(0.1f, 0.4f) * l.step_factor;
      if (std::fabs(l.glance_yaw) >= HUMAN_LOOK_GLANCE_YAW_LIMIT) {
        l.glance_yaw = std::clamp(l.glance_yaw, -HUMAN_LOOK_GLANCE_YAW_LIMIT, HUMAN_LOOK_GLANCE_YAW_LIMIT);
        // At the limit the sweep turns back with even odds; otherwise it stays there until a later
        // step draws the change.
        if (random_bool()) l.flags ^= HUMAN_LOOK_GLANCE_SIDE;
      }
      l.glance_direction = turned(look, l.glance_yaw);
      if (random_uint() % 4 == 0) vector3_rotate_x(l.glance_direction, random_float_range(-0.1f, 0.1f));
      [[fallthrough]];
    }
    case 7:
      // The end of the sweep sends the head back to choosing, while mode 4 holds the last
      // direction.
      if (restarted || running_out(l.sweep_timer)) {
        l.head_state = 1;
        l.direction_mode = 4;
      }
      break;
    case 11: {
      const vector3 forward = vector3_unrotated(h->orientation.forward, h->orientation);
      // The old direction has to be saved before it is overwritten, as the rate below depends on
      // the difference.
      const vector3 old = l.glance_direction;
      // The weights come to 60 % glance target, 32 % look direction and 8 % straight ahead.
      l.glance_direction = vector3_normalized_safe(l.glance_target * 0.6f + (look * 0.8f + forward * 0.2f) * 0.4f);
      // A larger swing is made faster: no change gives 0.01, and a dot product of 0.5 gives 0.11.
      l.glance_rate = restarted ? 1.0f : (1.0f - vector3_dot(l.glance_direction, old)) * 0.2f + 0.01f;
      l.direction_mode = 4;
      break;
    }
    case 10: l.direction_mode = 4; break;
    default: break;
  }
}

// ---- body turn ----

bool body_turn_blocked(const human* h) {
  // The cast is unchecked, so the human passed in has to be a human_actor.
  if (static_cast<const human_actor*>(h)->anim.holds_heading) return true;
  if (h->status.turret != OBJECT_HANDLE_NONE && h->movement_state == HUMAN_ACTION_TURRET) return true;
  if (h->movement_state == HUMAN_ACTION_JUMP_START || h->movement_state == HUMAN_ACTION_AIRBORNE) return true;
  return (h->human_state_flags & (HUMAN_STATE_SCRIPTED_JUMP | HUMAN_STATE_MELEE_STANCE)) != 0;
}

bool request_pending(const human* h) {
  const int kind = h->heading_request.kind;
  // An action group of -1 marks an empty request, whatever the kind says.
  return h->heading_request.action_group != -1 && (kind == 1 || kind == 2);
}

// The direction the body turns to, in world space; false for none.
bool turn_target(human* h, float* factor, vector3* out) {
  *factor = h->movement_state == HUMAN_ACTION_JUMP_START ? 3.0f : 1.0f;
  // The sources are tried in order of rank: a pending request, a player's look direction, the move
  // direction of a human that is not aiming, and last the look direction.
  if (request_pending(h)) {
    // The turn is quick up to the action's frame 8 and nearly stops after it, with factors of 1.7
    // and 0.2. A negative frame counts as early.
    const int frame = anim_controller_get_frame(h->heading_request.action_group, human_anim_controller(h));
    *factor = frame >= 0 && frame >= REQUEST_SLOW_FRAME ? 0.2f : 1.7f;
    *out = h->heading_request.direction;
    // A request without a direction means no turn at all; the lower sources are not tried.
    return !vector3_is_zero(*out);
  }
  vector3 look;
  human_get_look_direction(h, &look);
  look.y = 0.0f;
  if (is_player(h)) {
    *factor = 0.4f;
    *out = look;
    return !vector3_is_zero(look);
  }
  const vector3 move{h->move_direction.x, 0.0f, h->move_direction.z};
  if (!vector3_is_zero(move) && !aims(h)) {
    *out = move;
    return true;
  }
  if (vector3_is_zero(look)) return false;
  const float yaw = angle_difference(yaw_of(look), yaw_of(h->orientation.forward));
  // An aiming human turns its body for any angle, another one only past 90 degrees.
  if (!aims(h) && std::fabs(yaw) <= BODY_TURN_LIMIT) return false;
  *out = look;
  return true;
}

bool standing_still(const human* h) {
  return h->movement_state == HUMAN_ACTION_ON_FOOT && h->action_sub_state == HUMAN_SUB_STILL &&
         vector3_is_zero(h->move_direction);
}

// ---- turn in place ----

void take_over_heading_request(human* h) {
  human_heading_request& request = h->heading_request;
  if (request.action_group == -1) return;
  anim_controller* c = human_anim_controller(h);
  // The request waits while its action still has a slot and the marker has not come. At the marker
  // it is copied to the look record as the active one; if the slot has gone, it is dropped without
  // a copy.
  if (anim_controller_find_slot(request.action_group, c) >= 0) {
    if (!anim_controller_marker_triggered(request.action_group, c, anim_standard_marker(RELEASE_MOVEMENT_MARKER)))
      return;
    h->look.active_request_group = request.action_group;
    h->look.active_request_kind = request.kind;
    h->look.active_request_direction = request.direction;
  }
  request.action_group = -1;
  request.kind = 2;
  request.heading_offset = 0.0f;
  h->human_flags[1] &= ~HUMAN_F1_THROW_TURN;
}

const char* shuffle_name(const human* h, bool left) {
  const bool ready = !running_out(h->status.timers[HUMAN_STATUS_ALERT_TIMER]);
  // Crouching outranks the alert timer, so there is no ready form of the crouched shuffle.
  if (h->crouch_state == 1) return left ? "crouch shuffle left" : "crouch shuffle right";
  if (ready) return left ? "stand ready shuffle left" : "stand ready shuffle right";
  return left ? "stand shuffle left" : "stand shuffle right";
}

void start_shuffle(human* h) {
  // For a still human this holds the remaining angle rather than a rate, as human_update_body_turn
  // stores it. Its sign picks the side.
  const float rate = h->look.body_yaw_rate;
  if (std::fabs(rate) <= SHUFFLE_RATE_MIN || h->crouch_state == 2) return;
  bool left = rate < 0.0f;
  if (is_local_player(h)) {
    const float camera = g_services.camera_yaw_speed();
    const bool want_left = camera < -PLAYER_SHUFFLE_CAMERA || rate < -PLAYER_SHUFFLE_RATE;
    const bool want_right = camera > PLAYER_SHUFFLE_CAMERA || rate > PLAYER_SHUFFLE_RATE;
    if (!want_left && !want_right) return;
    // If both sides are wanted at once, because camera and body disagree, left wins.
    left = want_left;
  }
  anim_controller* c = human_anim_controller(h);
  const int action = anim_action_from_name(shuffle_name(h, left));
  // A missing controller or an unknown action name leaves the human without a shuffle.
  if (!c || action < 0) return;
  anim_play_action(c, action, left ? HUMAN_GROUP_SHUFFLE_LEFT : HUMAN_GROUP_SHUFFLE_RIGHT, 0, 1.0f, 1.0f);
}

void bind_controller(human_look_record& l, int player) {
  anim_look_controller& c = l.controller;
  // The controller starts from its defaults, so nothing solved for an earlier animation player
  // carries over.
  c = anim_look_controller{};
  c.player = player;
  for (int i = 0; i < HUMAN_LOOK_BONES; ++i) c.joints[i].bone = l.bones[i].bone;
  c.joints[0].second_bone = l.bones[0].parent;
  c.flags = ANIM_LOOK_RESET;
}

}  // namespace

HOOK_TABLE_DEFINE(human_look_services, g_services, DEFAULTS);

human_look_services& human_look_services_get() { return g_services; }
void human_look_services_reset() { g_services = DEFAULTS; }

void human_look_bind_player(human* h, int player) {
  if (!h) return;
  human_look_record& l = h->look;
  const int pelvis = player >= 0 ? anim_player_find_bone(player, "pelvis") : -1;
  for (int i = 0; i < HUMAN_LOOK_BONES; ++i) {
    human_look_bone& b = l.bones[i];
    b.bone = player >= 0 ? anim_player_find_bone(player, LOOK_BONE_NAMES[i]) : -1;
    b.parent = b.bone >= 0 ? anim_player_get_bone_parent(player, b.bone) : -1;
    // A bone found without a parent hangs on the pelvis. With a negative player all indices stay
    // -1.
    if (b.bone >= 0 && b.parent < 0) b.parent = pelvis;
    b.yaw = 0.0f;
  }
  l.spinebend = player >= 0 ? anim_player_find_bone(player, "spinebend") : -1;
  // Comes last, as it copies the bone and parent indices found above.
  bind_controller(l, player);
}

void human_look_init(human* h) {
  if (!h) return;
  h->look = human_look_record{};
  const anim_controller* c = human_anim_controller(h);
  human_look_bind_player(h, c ? c->player : -1);
  // The flags are set after the record has been reset. The active bit keeps human_update_look from
  // starting over on each call.
  h->look.flags = HUMAN_LOOK_ACTIVE | (is_player(h) ? HUMAN_LOOK_PLAYER : 0u);
}

void human_clear_look_target(human* h) {
  if (h) human_set_look_target(vector3{}, h, false, 0.0f);
}

void human_update_glances(human* h, const vector3& look_in) {
  if (!h) return;
  human_look_record& l = h->look;
  ++l.glance_runs;
  // This is the speed of the previous update, because human_update_look works out the new one
  // after the glances.
  const float look_rate = l.aim_blend_speed;
  if (aims(h) || in_cover_or_ladder(h)) {
    // Aiming, cover and ladders leave no room for glances: target and direction follow the look
    // exactly. The states are left at their start, so glancing begins anew afterwards.
    l.glance_target = l.glance_direction = look_in;
    l.glance_rate = l.glance_rate_limit = look_rate;
    restart(l);
    l.body_state = GLANCE_BODY_RESTART;
    return;
  }
  // A look too far to the side or behind counts as straight ahead, so glances stay within reach of
  // the head.
  const vector3 look = look_in.z < AHEAD_MIN_FORWARD ? AHEAD : look_in;
  // A moved look direction, a fast body turn, sprinting or a running hold timer interrupts the
  // glance.
  const bool restarted = vector3_dot(look, l.last_look_direction) < RESTART_DOT || std::fabs(l.body_yaw_rate) > 0.5f ||
                         h->action_sub_state == HUMAN_SUB_SPRINT || !running_out(l.hold_timer);
  // During a restart one call passes through all the states: the body picks looking, the head
  // takes the look direction as its target, and the direction mode follows it with reduced angles.
  if (restarted)
    restart(l);
  else
    l.hold_timer = timestamp();
  l.last_look_direction = look;
  const vector3 kept = l.glance_target;
  update_body_state(l, restarted, look_rate);
  update_head_state(l, h, look, restarted);
  // Compares the target before and after this call's head step; a jump of more than about 20
  // degrees asks for a blink.
  if (vector3_dot(l.glance_target, kept) < BLINK_DOT) l.flags |= HUMAN_LOOK_BLINK;
  update_direction_mode(l, h, look, restarted, look_rate);
}

// The result 0 switches the look controller off in human_update_look; other values are only stored
// there. The tests depend on their order, as seated and aiming humans are settled before cover is
// considered.
uint32_t human_choose_aim_mask(human* h) {
  if (!h || h->is_dead() || h->ragdoll_state == 1 || h->ragdoll_state == 2 || human_is_ragdolled(h)) return 0;
  const bool seated = h->movement_state == HUMAN_ACTION_SEATED || h->movement_state == HUMAN_ACTION_SEATED_2;
  const anim_controller* c = human_anim_controller(h);
  const int base = c && c->base_slot ? c->base_slot->action : -1;
  if (seated && base != 11) return aims(h) ? 32u : 1u;
  if (aims(h)) return base == 11 ? 9u : 32u;
  if (base == 11) return 128u;
  if (!human_is_in_cover(h)) return 1u;
  if (base == 10 && human_action_group_playing(h, HUMAN_GROUP_HELD_ACTION)) return 0u;
  return 32u;
}

float human_aim_blend_speed(human* h) {
  if (camera_mode() == CAMERA_MODE_FREE_LOOK && is_player(h)) return 100.0f;
  const anim_controller* c = human_anim_controller(h);
  if (c && c->base_slot && c->base_slot->weight < 1.0f) {
    const float w = c->base_slot->weight;
    // Faster in the middle of a blend: a weight of 0.5 gives 2.1, and a weight near 0 or 1 gives
    // about 1.1.
    return 1.1f + 2.0f * std::min(w, 1.0f - w);
  }
  if (zoom_mode(h) == 2) return 1.4f;
  if (h->crouch_state != 0) {
    if (h->current_speed > 0.001f || (h->move_kind >= 20 && h->move_kind <= 23)) return 1.1f;
    const int base = c && c->base_slot ? c->base_slot->action : -1;
    if (h->team == 3 && (base == 6 || base == 24 || base == 18)) return 0.45f;
    return 0.6f;
  }
  const int base = c && c->base_slot ? c->base_slot->action : -1;
  return base == 15 || base == 9 ? 0.7f : 1.1f;
}

void human_update_look(human* h) {
  if (!h) return;
  const anim_controller* current = human_anim_controller(h);
  if (!(h->look.flags & HUMAN_LOOK_ACTIVE)) human_look_init(h);
  // A changed animation player makes the stored bone indices invalid, so they are looked up again
  // before use.
  if (current && current->player != h->look.controller.player) human_look_bind_player(h, current->player);
  human_look_record& l = h->look;
  // The set-up bit stays off until this update is finished, which keeps
  // human_look_controller_for_job from handing out a half-filled controller.
  l.flags &= ~(HUMAN_LOOK_POSE_SET_UP | HUMAN_LOOK_BLINK);
  // Has to run before local_look, since it changes the orientation in which the look direction is
  // expressed.
  human_update_body_turn(h);
  const uint32_t frame = frame_timer_get().frame_count;
  // The size is measured once a frame, however often this runs.
  if (l.screen_size_frame != frame) {
    l.screen_size = g_services.screen_size(h);
    l.screen_size_frame = frame;
  }
  l.look_direction = local_look(h);
  // Larger values mean less detail: past the limit an idle human just looks ahead. Aiming, cover
  // and ladders pass regardless of size.
  if (l.screen_size <= HUMAN_LOOK_GLANCE_SCREEN_LIMIT || aims(h) || in_cover_or_ladder(h)) {
    if (g_services.has_render_instance(h)) human_update_glances(h, l.look_direction);
  } else {
    l.glance_target = l.glance_direction = AHEAD;
  }
  l.flags = (l.flags & ~HUMAN_LOOK_FAR) | (l.screen_size > HUMAN_LOOK_FAR_SCREEN_LIMIT ? HUMAN_LOOK_FAR : 0u);
  const anim_controller* c = human_anim_controller(h);
  const bool partial = c && c->base_slot && c->base_slot->weight != 1.0f;
  l.flags = (l.flags & ~HUMAN_LOOK_AIM_WEIGHT) | (partial || human_is_ragdolled(h) ? HUMAN_LOOK_AIM_WEIGHT : 0u);
  l.aim_blend_speed = human_aim_blend_speed(h);
  const bool held = look_target_held(h);
  l.flags &=
      ~(HUMAN_LOOK_HEAD_BITS | HUMAN_LOOK_FREE_LOOK | HUMAN_LOOK_FINE_AIM | HUMAN_LOOK_AIMING | HUMAN_LOOK_HEAVY_AIM);
  if (held) l.flags |= HUMAN_LOOK_HEAD_BITS;
  if (is_player(h) && camera_mode() == CAMERA_MODE_FREE_LOOK) l.flags |= HUMAN_LOOK_FREE_LOOK;
  if (zoom_mode(h) == 2) l.flags |= HUMAN_LOOK_FINE_AIM;
  l.aim_mask = human_choose_aim_mask(h);
  if (aims(h)) l.flags |= HUMAN_LOOK_AIMING;
  l.flags |= HUMAN_LOOK_POSE_SET_UP;
  // The controller: an aiming or looking human turns its trunk, head and eyes to the look
  // direction; an idle one its head and eyes to the glance.
  anim_look_controller& look = l.controller;
  const bool full = held || aims(h);
  look.target = full ? l.look_direction : l.glance_direction;
  look.second_target = full ? l.look_direction : l.glance_target;
  look.speed = l.aim_blend_speed;
  look.second_speed = l.aim_blend_speed;
  look.turn_input = l.body_yaw_rate;
  look.joint_mask =
      l.aim_mask == 0 ? 0u : (full ? JOINTS_TRUNK | JOINTS_HEAD | JOINTS_EYES : JOINTS_HEAD | JOINTS_EYES);
  if (l.aim_mask == 0)
    look.flags |= ANIM_LOOK_DISABLED;
  else
    look.flags &= ~ANIM_LOOK_DISABLED;
  // These copies are what the glance states read on the next update.
  for (int i = 0; i < HUMAN_LOOK_BONES; ++i) l.bones[i].yaw = look.joints[i].yaw;
}

anim_look_controller* human_look_controller_for_job(human* h) {
  if (!h || !(h->look.flags & HUMAN_LOOK_POSE_SET_UP) || h->look.controller.player < 0) return nullptr;
  // The pointer leads into the human's own record, so it holds only as long as the human does, and
  // the next update rewrites what it shows.
  return &h->look.controller;
}

void human_apply_body_yaw(human* h, float yaw) {
  if (!h) return;
  const float own = h->loco.root_motion_turn;
  // The animation's own turn is added from 0.01 rad upward. It moves the body but is left out of
  // the recorded change and rate below.
  const float total = yaw + (std::fabs(own) >= 0.01f ? own : 0.0f);
  if (total != 0.0f) {
    vector3_rotate_y(h->orientation.right, total);
    vector3_rotate_y(h->orientation.up, total);
    vector3_rotate_y(h->orientation.forward, total);
    // Repeated small rotations gather rounding errors, which this removes.
    matrix33_orthonormalize_safe(h->orientation);
  }
  human_look_record& l = h->look;
  l.body_yaw_change = yaw;
  const float seconds = dt();
  l.body_yaw_rate =
      seconds > 0.0f ? std::clamp(yaw / seconds, -HUMAN_LOOK_YAW_RATE_LIMIT, HUMAN_LOOK_YAW_RATE_LIMIT) : 0.0f;
}

void human_update_body_turn(human* h) {
  if (!h) return;
  human_look_record& l = h->look;
  // Cleared before the early returns, so a frame without a turn cannot show the mark of an earlier
  // one.
  l.turned = 0;
  l.body_yaw_change = 0.0f;
  if (!g_services.has_render_instance(h) || body_turn_blocked(h)) {
    l.body_yaw_rate = 0.0f;
    return;
  }
  float factor = 1.0f;
  vector3 target;
  if (!turn_target(h, &factor, &target)) {
    l.body_yaw_rate = 0.0f;
    return;
  }
  float angle = angle_difference(yaw_of(target) + 0.0f, yaw_of(h->orientation.forward));
  const float seconds = dt();
  // A sudden swing of the aim (a cut of the camera) is not followed as a turn rate.
  const float change = angle_difference(yaw_of(target), yaw_of(l.last_aim_direction));
  // The first direction after an empty one is no jump. The result matters only for a still human,
  // whose rate is then 0 so that no shuffle starts.
  const bool jumped =
      seconds > 0.0f && !vector3_is_zero(l.last_aim_direction) && std::fabs(change) / seconds > AIM_CHANGE_LIMIT;
  l.last_aim_direction = target;
  // Modes 1 and 2 force the side of the turn: in mode 1 an angle of -1.0 becomes 5.28, the long
  // way round. Mode 3 keeps the angle within its limits.
  if (l.turn_mode == 1 && angle < 0.0f) angle += 2.0f * PI_F;
  if (l.turn_mode == 2 && angle > 0.0f) angle -= 2.0f * PI_F;
  if (l.turn_mode == 3) angle = std::clamp(angle, l.turn_limit_min, l.turn_limit_max);
  l.last_turn_angle = angle;
  if (std::fabs(angle) < TURN_EPSILON) {
    l.body_yaw_rate = 0.0f;
    return;
  }
  // Below 0.3 rad, about 17 degrees, a still human's body is left as it is unless a request is
  // pending.
  if (standing_still(h) && !request_pending(h) && std::fabs(angle) < STILL_TURN_MIN) {
    // The shuffles turn a still human: the wanted turn is kept as the rate they read.
    l.body_yaw_rate = jumped ? 0.0f : angle;
    return;
  }
  float max_step = l.turn_speed * HUMAN_LOOK_TURN_RATE * factor * seconds;
  if (h->action_sub_state == HUMAN_SUB_WALK && !request_pending(h)) max_step *= WALK_TURN_SCALE;
  const anim_controller* c = human_anim_controller(h);
  // During a blend of the base slot a single step stays within 0.45 rad.
  if (c && c->base_slot && c->base_slot->weight < 1.0f) max_step = std::min(max_step, 0.45f);
  float step = std::clamp(angle, -max_step, max_step);
  // The body's yaw rate is eased towards the wanted one, so that a large turn takes several frames
  // instead of snapping round in one; the step never passes the target.
  if (seconds > 0.0f) {
    // The share of the gap closed depends on elapsed time: about 28 % at 30 frames a second, 63 %
    // in 0.1 s. From rest, a step of 0.5 rad in 0.1 s is thus cut to about 0.32.
    const float ease = 1.0f - std::exp(-seconds * BODY_TURN_DAMPING);
    const float rate = l.body_yaw_rate + (step / seconds - l.body_yaw_rate) * ease;
    // The clamp also covers an old rate of the opposite sign, which would first turn the body away
    // from the target; the step is then 0.
    step = angle > 0.0f ? std::clamp(rate * seconds, 0.0f, step) : std::clamp(rate * seconds, step, 0.0f);
  }
  human_apply_body_yaw(h, step);
  l.turned = 1;
}

void human_update_turn_in_place(human* h) {
  if (!h) return;
  // Done before the early return, so a request is released even when no look was set up.
  take_over_heading_request(h);
  human_look_record& l = h->look;
  if (!(l.flags & HUMAN_LOOK_POSE_SET_UP) || (h->human_flags[1] & HUMAN_F1_NO_SHUFFLE)) return;
  // missing: the steering of the local player's shuffle to end facing the camera (no turn
  // correction is handed to the controller).
  const bool still = standing_still(h) && !(h->human_flags[2] & HUMAN_F2_HELD_STILL);
  // A body that turned itself this frame needs no shuffle, and one already playing is not started
  // again.
  if (still && !l.turned && !human_is_turn_shuffling(h)) start_shuffle(h);
  if (!still && human_is_turn_shuffling(h)) human_stop_turn_shuffles(h, 3, false);
  for (int i = 0; i < 2; ++i) {
    const anim_look_joint& eye = l.controller.joints[7 + i];
    // The follow value starts at a pitch of -0.05 and grows from 0 without a jump: a pitch of 0.15
    // gives 0.2 * 1.8 = 0.36.
    l.eye_follow[i] = eye.pitch > -0.05f ? (eye.pitch + 0.05f) * 1.8f : 0.0f;
  }
}
