// Climbing: the per-character ladder code that the character update calls.
#include <cmath>

#include "app/match_state.h"
#include "base/frame_timer.h"
#include "base/math_scalar.h"
#include "world/camera_hooks.h"
#include "world/human_actor.h"
#include "world/ladder.h"
#include "world/world.h"

namespace {

// The characters' side of a climber: its animation controller, pushes and equips.
const human_actor_hooks& actor() { return human_actor_hooks_get(); }

constexpr float PI_F = 3.14159265f;
constexpr float STICK_DEAD = 0.05f;
// The share of the gap closed in one frame. Divided by the frame step it gives a velocity that
// covers a fifth of the distance, whatever the frame rate.
constexpr float PULL_GAIN = 0.2f;
constexpr float BLEND_SECONDS = 0.3f;
constexpr float MOUNT_BLEND_SECONDS = 0.2f;
// A character that is not a player may stay on a disabled ladder during the first 30 frames of a
// ladder action.
constexpr int NPC_GRACE_FRAMES = 30;
constexpr int SLIDE_RUNG_MIN = 8;
// The idle pair also serves as state: climb reads which one is set to choose the next side, and
// human_ladder_jump_off plays a jump only from one of them.
constexpr const char* IDLE_LEFT = "ladder idle left";
constexpr const char* IDLE_RIGHT = "ladder idle right";
constexpr const char* SLIDE_STATE = "ladder slide";
// The climbing sounds' foley ids, from the characters' start-up.
int32_t g_loop_foley = -1;
int32_t g_release_foley = -1;
// The people at the foot of the ladder are pushed away: the ladder's local box grown by 1 m, up to 0.9 m.
constexpr float PUSH_GROW = 1.0f;
constexpr float PUSH_TOP = 0.9f;
// Added to the half extents of the queried box, which treats each character as a box aligned with
// the query, however it is turned.
const vector3 HUMAN_HALF{0.33f, 0.9f, 0.33f};

// Never returns zero or less, because the velocities below divide by it.
float dt() {
  float step = frame_time_step();
  return step > 0.0f ? step : FRAME_TIME_START;
}

void action(human_actor* h, const char* name) { actor().play_action(h, name, ANIM_LAYER_LADDER); }
void base_state(human_actor* h, const char* name) { actor().set_base_state(h, name, BLEND_SECONDS); }

void foley_stop(human_actor* h) {
  ladder_hooks_get().foley_loop_stop(h->ladder.foley);
  // Forgetting the handle keeps a later stop from reaching the same loop again.
  h->ladder.foley = -1;
}

matrix33 turned_about_up(const matrix33& m, float angle) {
  matrix33 turn;
  matrix33_from_axis_angle(turn, m.up, angle);
  matrix33 out;
  out.right = vector3_rotated(m.right, turn);
  // The axis of the turn is the up vector itself, so it is copied rather than rotated and picks up
  // no rounding.
  out.up = m.up;
  out.forward = vector3_rotated(m.forward, turn);
  return out;
}

// Heading about the vertical axis of a forward vector.
float yaw_of(const vector3& forward) { return std::atan2(forward.x, forward.z); }

float wrap_angle(float a) {
  while (a > PI_F) a -= 2.0f * PI_F;
  while (a <= -PI_F) a += 2.0f * PI_F;
  return a;
}

void mount_bottom(human_actor* h, ladder* l) {
  float b = l->position.y;
  // Whole rungs above the base. Standing at base height gives int(0.5) = 0.
  int k = static_cast<int>(4.0f * (h->position.y - b + 0.125f));
  static const char* const enter_actions[3] = {"ladder enter a", "ladder enter b", "ladder enter c"};
  // Picks the entry by how far the start lies from the rung pattern of three that is counted from
  // the top. With 20 rungs and k = 0, 14 % 3 = 2 selects the third action. On a ladder too short
  // for this the remainder can be negative, and then no action plays.
  int pick = (l->rungs - k - LADDER_BOTTOM_RUNG) % 3;
  if (pick >= 0) action(h, enter_actions[pick]);
  vector3 target = l->position - l->orientation.forward * 0.59f + l->orientation.up * (k * LADDER_RUNG_HEIGHT);
  actor().blend_to(h, target, l->orientation, MOUNT_BLEND_SECONDS);
  base_state(h, IDLE_LEFT);
}

void mount_top(human_actor* h, ladder* l) {
  // A disabled ladder can still be mounted at the top, but the character jumps down instead of
  // entering the slide.
  if (l->enabled) {
    action(h, "ladder enter top");
    ladder_foley_start(h);
  } else {
    action(h, h->running ? "jump from building" : "jump down");
  }
  // Set in advance: once the entry action ends, the update finds this base state and goes on in
  // slide.
  base_state(h, SLIDE_STATE);
  h->ladder.net_action = LADDER_CODE_DOWN;
  h->ladder.net_rung = static_cast<uint8_t>(l->rungs);
  // The entry starts at the top on the ladder's forward side, facing opposite to its forward
  // direction; turn_toward later brings the climber round.
  vector3 target = l->position + l->orientation.forward * 0.48f - l->orientation.right * 0.05f +
                   l->orientation.up * ladder_height(l);
  actor().blend_to(h, target, turned_about_up(l->orientation, PI_F), MOUNT_BLEND_SECONDS);
}

// Chooses one of five grabs from the side offset x, the height u above the base and c, which shows
// whether the character looks along the ladder's right axis. At x = 0.4 and u = 1 the first side
// grab is taken; at x = 0.1 it needs c above 0.707, a heading within about 45 degrees of that
// axis.
void mount_from_air(human_actor* h, ladder* l) {
  const matrix33& m = l->orientation;
  // Raised by 0.15 m for the front grabs; the two side grabs subtract the same amount again and so
  // aim at the hanging height itself.
  vector3 target = ladder_hanging_point(l, ladder_grab_rung(l, h->position.y)) + m.up * 0.15f;
  vector3 offset = h->position - l->position;
  float x = vector3_dot(offset, m.right);
  float u = vector3_dot(offset, m.up);
  float c = vector3_dot(m.right, h->orientation.forward);
  matrix33 facing = m;
  const char* name = "ladder grab air front";
  vector3 shift = -m.forward * 0.153f;
  if (x > 0.3f && u < -0.3f) {
    name = "ladder grab air front right";
    shift = m.right * 0.458f - m.forward * 0.056f;
    facing = turned_about_up(m, -PI_F / 4.0f);
  } else if (x < -0.3f && u < -0.3f) {
    name = "ladder grab air front left";
    shift = -m.right * 0.437f - m.forward * 0.056f;
    facing = turned_about_up(m, PI_F / 4.0f);
  } else if (x > 0.3f || (x >= -0.3f && c > 0.707f)) {
    // Position outranks heading: beyond 0.3 m to either side c is not decisive, and it settles the
    // grab only for a character roughly in front.
    name = "ladder grab air left";
    shift = m.right * 0.5f - m.up * 0.15f;
  } else if (x < -0.3f || c < -0.707f) {
    name = "ladder grab air right";
    shift = -m.right * 0.5f - m.up * 0.15f;
  }
  action(h, name);
  actor().blend_to(h, target + shift, facing, MOUNT_BLEND_SECONDS);
  base_state(h, IDLE_LEFT);
}

void push_bystanders(human_actor* h, ladder* l) {
  vector3 min, max;
  l->get_local_bbox(&min, &max);
  vector3 lo = min - vector3{PUSH_GROW, PUSH_GROW, PUSH_GROW};
  // The top is fixed at 0.9 m instead of growing with the ladder, so the box spans -1 to 0.9 m
  // vertically around the base and leaves people higher up alone.
  vector3 hi{max.x + PUSH_GROW, PUSH_TOP, max.z + PUSH_GROW};
  vector3 centre = vector3_to_world((lo + hi) * 0.5f, l->position, l->orientation);
  human_actor* found[HUMANS_IN_BOX_MAX];
  int count = humans_in_box(centre, (hi - lo) * 0.5f, l->orientation, found, HUMANS_IN_BOX_MAX);
  for (int i = 0; i < count; ++i)
    if (found[i] != h) actor().push_away(found[i], h->position);
}

// Another climber on the same ladder less than 1.6 m above makes the local player jump off.
bool crowded_from_above(human_actor* h, const ladder* l) {
  // The climber count includes the player, so a count of one means nobody else is on the ladder
  // and the walk over the characters can be skipped.
  if (!multi_match_active() || !h->is_local_player || l->users <= 1) return false;
  for (int i = 0; i < human_count(); ++i) {
    const human_actor* other = human_at(i);
    if (other == h || !other->ladder.on_ladder || other->ladder.ladder != h->ladder.ladder) continue;
    float above = other->position.y - h->position.y;
    if (above > 0.0f && above < LADDER_MATCH_CLEARANCE) return true;
  }
  return false;
}

void turn_toward(human_actor* h, const ladder* l) {
  if (h->anim.holds_heading) return;
  // Wrapped so that the turn goes the shorter way: a difference of 3.5 rad becomes about -2.78.
  float delta = wrap_angle(yaw_of(l->orientation.forward) - yaw_of(h->orientation.forward));
  // One full turn per second at most, which is 12 degrees in a step of 1/30 s.
  float limit = 2.0f * PI_F * dt();
  delta = fmaxf(-limit, fminf(limit, delta));
  matrix33 turn;
  matrix33_rotation_y(turn, delta);
  h->orientation.right = vector3_rotated(h->orientation.right, turn);
  h->orientation.forward = vector3_rotated(h->orientation.forward, turn);
}

void pull_horizontally(human_actor* h, const vector3& point) {
  // At a step of 1/30 s a gap of 0.3 m gives 1.8 m/s, or 0.06 m in this frame. The vertical speed
  // is left to the caller.
  vector3 gap = (point - h->position) * (PULL_GAIN / dt());
  h->velocity.x = gap.x;
  h->velocity.z = gap.z;
}

// Step 5: a ladder action runs; only its own motion this frame.
void during_action(human_actor* h, ladder* l) {
  vector3 hang = ladder_hanging_point(l, ladder_rung_at(l, h->position.y));
  if (actor().action_is(h, "ladder slide stop")) {
    // The slide stop settles vertically only, closing a quarter of the remaining height each
    // frame.
    h->velocity = {0.0f, (hang.y - h->position.y) * 0.25f / dt(), 0.0f};
  } else if (actor().action_is(h, "ladder climb left") || actor().action_is(h, "ladder climb right")) {
    // While a climb action plays only the horizontal drift is corrected, so the vertical speed
    // stays as it was.
    pull_horizontally(h, hang);
  }
  // Carries the current fall speed over, so a slide that follows the action continues from it
  // instead of from rest.
  h->ladder.slide_speed = -h->velocity.y;
}

float approach(float value, float target, float step) {
  if (value < target) return fminf(target, value + step);
  return fmaxf(target, value - step);
}

// The slide's speed target from the stop rung (a negative target: the slide ends here).
float slide_target(human_actor* h, ladder* l) {
  float v = h->ladder.slide_speed;
  float at = ladder_rung_position(l, h->position.y);
  // The stop rung is chosen once and then held while the slide brakes; slide clears it whenever
  // the stick is pushed down again.
  if (h->ladder.stop_rung < 0) {
    int r = ladder_grab_rung(l, h->position.y);
    // The distance needed to slow to 0.625 m/s at 20 m/s per second, v * v - 0.625 * 0.625 over 2
    // * 20. At 5 m/s that is about 0.62 m. If the chosen rung is nearer, the stop moves three
    // rungs down, which adds 0.75 m and is enough even at full slide speed.
    float braking = v > 0.625f ? (v * v - 0.390625f) / 40.0f : 0.0f;
    if (braking > (at - static_cast<float>(r)) * LADDER_RUNG_HEIGHT) r -= 3;
    h->ladder.stop_rung = r;
  }
  float d = (at - static_cast<float>(h->ladder.stop_rung)) * LADDER_RUNG_HEIGHT;
  // At a step of 1/30 s the scale is 1 and the targets step down through 2.5, 1.25 and 0.625 m/s
  // as the rung comes closer; within 0.05 m the slide is over.
  float scale = (1.0f / 30.0f) / dt();
  if (d > 0.25f) return 2.5f * scale;
  if (d > 0.125f) return 1.25f * scale;
  if (d > 0.05f) return 0.625f * scale;
  return -1.0f;
}

void slide(human_actor* h, ladder* l, float stick) {
  float target = LADDER_SLIDE_SPEED;
  // slide_start forces full speed in the first sliding frame even if the stick was already
  // released; after that only a held stick does.
  if (h->ladder.slide_start || stick < -STICK_DEAD) {
    h->ladder.stop_rung = -1;
    h->ladder.net_action = LADDER_CODE_DOWN;
  } else {
    target = slide_target(h, l);
    if (target < 0.0f) {
      action(h, "ladder slide stop");
      // Leaves the slide state, so that once the stop action has played the next updates go to
      // climb.
      base_state(h, IDLE_LEFT);
      h->ladder.slide_speed = 0.0f;
      foley_stop(h);
      h->velocity = {};
      return;
    }
  }
  h->ladder.slide_start = false;
  // Speed changes by at most 20 m/s per second, about 0.67 m/s in a step of 1/30 s; a quarter of a
  // second takes it from rest to full speed.
  h->ladder.slide_speed = approach(h->ladder.slide_speed, target, 20.0f * dt());
  ladder_hooks_get().foley_loop_update(h->ladder.foley, h->position, h->ladder.slide_speed / LADDER_SLIDE_SPEED);
  if (h->position.y < l->position.y + 0.05f || h->on_ground) {
    // The ray starts above the feet so that a foot slightly inside the ground still finds it, and
    // ends 0.3 m below them.
    vector3 from = h->position + h->orientation.up * 0.2f;
    if (ladder_hooks_get().ground_below(from, h->position - h->orientation.up * 0.3f)) {
      action(h, "ladder exit bottom");
      base_state(h, "stand");
      h->ladder.slide_speed = 0.0f;
      // The character stays attached while the exit action plays; human_ladder_update detaches it
      // once the action has ended.
      h->ladder.leaving = true;
      foley_stop(h);
      ladder_hooks_get().foley_play(g_release_foley, h->position);
    } else {
      // The base state here is the slide, not an idle, so this plays no jump: it detaches the
      // character and leaves it to fall.
      human_ladder_jump_off(h);
    }
    return;
  }
  pull_horizontally(h, ladder_sliding_line(l));
  h->velocity.y = -h->ladder.slide_speed;
}

// Runs when no ladder action plays and the character is not sliding. The stick starts one action,
// which the following updates then wait out; inside the dead zone the climber is merely drawn to
// its hanging point.
void climb(human_actor* h, ladder* l, float stick) {
  int r = ladder_rung_at(l, h->position.y);
  h->velocity = (ladder_hanging_point(l, r) - h->position) * (PULL_GAIN / dt());
  bool from_left = actor().base_state_is(h, IDLE_LEFT);
  if (stick > STICK_DEAD) {
    h->ladder.net_action = LADDER_CODE_UP;
    if (r < l->rungs) {
      action(h, from_left ? "ladder climb left" : "ladder climb right");
      // Switches to the other idle so that the next rung is climbed with the other side.
      base_state(h, from_left ? IDLE_RIGHT : IDLE_LEFT);
    } else {
      action(h, from_left ? "ladder exit top left" : "ladder exit top right");
      base_state(h, "stand");
      h->ladder.leaving = true;
    }
  } else if (stick < -STICK_DEAD) {
    h->ladder.net_action = LADDER_CODE_DOWN;
    if (r < SLIDE_RUNG_MIN) {
      // The pull speed stands for the distance still to go: at a step of 1/30 s, -0.5 m/s means
      // the hanging point is over 0.08 m below. Closer than that no action plays, and leaving then
      // detaches the character in the next update.
      if (h->velocity.y < -0.5f) action(h, "ladder exit bottom");
      base_state(h, "stand");
      h->ladder.leaving = true;
    } else {
      action(h, from_left ? "ladder slide start left" : "ladder slide start right");
      // The start action may overwrite this from its own motion through during_action before the
      // slide begins.
      h->ladder.slide_speed = 0.0f;
      base_state(h, SLIDE_STATE);
      h->ladder.slide_start = true;
      h->ladder.stop_rung = -1;
      ladder_foley_start(h);
    }
  } else {
    h->ladder.net_action = LADDER_CODE_STILL;
  }
  h->ladder.net_rung = static_cast<uint8_t>(r);
}

// A building that moves, or a parent that no longer resolves, disables the ladder.
void check_parent(ladder* l) {
  // A ladder without a parent is never disabled here. The check only switches off; switching on
  // again comes from the building event.
  if (l->parent_handle == OBJECT_HANDLE_NONE) return;
  object* parent = object_from_handle(l->parent_handle);
  if (!parent ||
      (parent->type == OBJECT_TYPE_MOVER && parent->subtype == 1 && ladder_hooks_get().building_moves(parent)))
    l->set_enabled(false);
}

}  // namespace

void ladder_foleys_set(int32_t loop, int32_t release) {
  g_loop_foley = loop;
  g_release_foley = release;
}

void ladder_foley_start(human_actor* h) {
  // Stopping first keeps one loop per climber; otherwise the old handle would be overwritten and
  // its loop could no longer be stopped.
  foley_stop(h);
  h->ladder.foley = ladder_hooks_get().foley_loop_start(g_loop_foley, h->position, !h->is_local_player);
}

int humans_in_box(const vector3& centre, const vector3& half_extents, const matrix33& orientation, human_actor** out,
                  int max_out) {
  int count = 0;
  // The limit of five holds even for a larger buffer. Characters are taken in registration order,
  // not by distance.
  if (max_out > HUMANS_IN_BOX_MAX) max_out = HUMANS_IN_BOX_MAX;
  for (int i = 0; i < human_count() && count < max_out; ++i) {
    human_actor* other = human_at(i);
    // Brought into the box's own axes, so three plain comparisons decide the overlap; boxes that
    // just touch count.
    vector3 local = vector3_unrotated(human_centre(other) - centre, orientation);
    if (fabsf(local.x) <= half_extents.x + HUMAN_HALF.x && fabsf(local.y) <= half_extents.y + HUMAN_HALF.y &&
        fabsf(local.z) <= half_extents.z + HUMAN_HALF.z)
      out[count++] = other;
  }
  return count;
}

// Sets up the climber's state, then picks one of three entries by height. Each mount needs its own
// human_ladder_detach, the only place that lowers the user count; mounting again without one would
// count the climber twice.
void human_ladder_mount(human_actor* h, ladder* l) {
  if (!h || !l || actor().action_running(h, ANIM_LAYER_BLOCKING)) return;
  if (h->is_local_player) camera_hooks_get().view_apply("normal");
  human_ladder_state& s = h->ladder;
  s.on_ladder = true;
  s.leaving = s.slide_start = false;
  s.stop_rung = -1;
  s.ladder = l->handle;
  h->movement_state = HUMAN_MOVE_LADDER;
  base_state(h, "stand");
  ++h->collision_updates;
  if (h->weapon_held && l->enabled) {
    h->weapon_held = false;
    // Remembered so that the detach draws the weapon again. On a disabled ladder the weapon stays
    // in hand.
    s.reequip = true;
  }
  s.net_action = LADDER_CODE_STILL;
  s.net_rung = static_cast<uint8_t>(ladder_rung_at(l, h->position.y));
  float b = l->position.y;
  float top = b + ladder_height(l);
  // With 20 rungs the ladder is 5 m high: on the ground at the base is a bottom entry, 4.8 m up a
  // top entry, and 3 m up, or 1 m up while airborne, a grab from the air.
  if (h->position.y < b + ladder_height(l) * 0.5f && h->on_ground)
    mount_bottom(h, l);
  else if (fabsf(top - h->position.y) < LADDER_TOP_MOUNT_RANGE)
    mount_top(h, l);
  else
    mount_from_air(h, l);
  ++l->users;
  push_bystanders(h, l);
}

void human_ladder_update(human_actor* h, float stick) {
  ladder* l = ladder_from_handle(h->ladder.ladder);
  timestamp_set(h->ladder.on_ladder_timer, 300);
  // Before the enabled test below, so that a building which starts to move releases the climber in
  // the same frame.
  if (l) check_parent(l);
  // An exit has finished when leaving is set and its action no longer runs; the ladder then counts
  // as gone for this character.
  bool lost = h->ladder.leaving && !actor().action_running(h, ANIM_LAYER_LADDER);
  ladder* climbing = lost ? nullptr : l;
  bool npc_grace = !h->is_player && actor().action_running(h, ANIM_LAYER_LADDER) &&
                   actor().action_frames(h, ANIM_LAYER_LADDER) < NPC_GRACE_FRAMES;
  if (!climbing || (!climbing->enabled && !npc_grace)) {
    if (actor().action_running(h, ANIM_LAYER_LADDER)) actor().action_finish(h);  // blended out over 0.1 s
    human_ladder_detach(h);
    // Has to follow the detach, which sets the movement state to none.
    if (l && !h->is_player) h->movement_state = HUMAN_MOVE_FALLING;
    return;
  }
  // The ladder cannot be null from here on, as the branch above has returned for that case.
  if (crowded_from_above(h, l)) {
    human_ladder_jump_off(h);
    timestamp_set(h->ladder.dismount_timer, 500);
    return;
  }
  turn_toward(h, l);
  // A running action comes before the base state, because climb and slide already set the state
  // that is to follow while their action has just begun.
  if (actor().action_running(h, ANIM_LAYER_LADDER))
    during_action(h, l);
  else if (actor().base_state_is(h, SLIDE_STATE))
    slide(h, l, stick);
  else
    climb(h, l, stick);
}

void human_ladder_detach(human_actor* h) {
  if (h->is_player && !h->is_local_player) timestamp_set(h->ladder.reattach_timer, 150);
  // Needs the handle that is cleared below. The test against zero covers a ladder whose count was
  // reset by a property read while someone was on it.
  if (ladder* l = ladder_from_handle(h->ladder.ladder); l && l->users > 0) --l->users;
  h->ladder.on_ladder = false;
  h->code_set_velocity = false;
  h->velocity = {};
  h->ladder.ladder = OBJECT_HANDLE_NONE;
  h->movement_state = HUMAN_MOVE_NONE;
  ++h->collision_updates;
  if (h->ladder.reequip) {
    h->ladder.reequip = false;
    actor().equip_selected(h);
  }
  foley_stop(h);
}

bool human_ladder_jump_off(human_actor* h) {
  // Refuses without detaching, so the character remains on the ladder until the action ends.
  if (actor().action_running(h, ANIM_LAYER_LADDER)) return false;
  bool jumped = false;
  if (actor().base_state_is(h, IDLE_LEFT)) {
    action(h, "ladder jump left");
    jumped = true;
  } else if (actor().base_state_is(h, IDLE_RIGHT)) {
    action(h, "ladder jump right");
    jumped = true;
  }
  // Detaches in any case, so a false result from here means that no jump was played, not that the
  // character is still climbing.
  human_ladder_detach(h);
  actor().equip_selected(h);
  return jumped;
}

bool human_ladder_jump_allowed(const human_actor* h) {
  if (!h || !h->ladder.on_ladder || h->ladder.leaving || !ladder_from_handle(h->ladder.ladder)) return false;
  return !actor().action_running(h, ANIM_LAYER_LADDER);
}

int human_ladder_rung(const human_actor* h, object_handle ladder_handle) {
  const ladder* l = h ? ladder_from_handle(ladder_handle) : nullptr;
  return l ? ladder_rung_at(l, h->position.y) : 0;
}
