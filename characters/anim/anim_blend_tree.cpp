/*
 * Turns a control input into weighted animations for one slot: the input ramps toward its target,
 * actions start or end by the ranges it crosses, and the states share the slot's weight by their
 * curves. The setters change the target, or target and current together, and
 * anim_blend_tree_evaluate does the per-frame work. Actions run before states because they may cap
 * the current input and pass on a phase and blend time through tree_pass. The length, root
 * translation and root speed queries read the stored weights and use actions alone while one
 * weighs anything.
 */
#include "characters/anim/anim_blend_tree.h"

#include <algorithm>

#include "base/frame_timer.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_image.h"
#include "characters/anim/anim_keys.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim/anim_playback.h"
#include "characters/anim/anim_tables.h"

namespace {

// Blend times and player times are divided by this to give seconds: 1200 ticks become 0.25.
constexpr float TICKS_PER_SECOND = 4800.0f;
constexpr float NO_STATE_PHASE = -1.0f;

int state_count(const blend_tree* tree) { return std::min(tree->state_count, ANIM_TREE_STATES); }
int action_count(const blend_tree* tree) { return std::min(tree->action_count, ANIM_TREE_ACTIONS); }

float clamp_input(const blend_tree* tree, float x) {
  return std::max(tree->control_input_low, std::min(tree->control_input_high, x));
}

void blend_seconds(int lib, float* in, float* out) {
  int32_t bi = 0;
  int32_t bo = 0;
  anim_get_blend_times(lib, &bi, &bo);
  *in = static_cast<float>(bi) / TICKS_PER_SECOND;
  *out = static_cast<float>(bo) / TICKS_PER_SECOND;
}

// Arms, times and starts actions. An input in the start range refills the countdown, time outside
// both ranges drains it, and reaching the end range with some left starts the action. With a
// time_variance of 0.2, a crossing that takes 0.3 seconds starts nothing.
void action_ranges_step(anim_slot& s, float dt) {
  const blend_tree* tree = s.tree;
  for (int i = 0; i < action_count(tree); ++i) {
    const blend_tree_action& a = tree->actions[i];
    anim_tree_action_entry& e = s.tree_actions[i];
    // Type 1 follows the ramped input; other types follow the target, which can jump from start
    // range to end range between two frames.
    float input = a.control_type == 1 ? s.tree_current : s.tree_target;
    if (e.flags & ANIM_TREE_ACTION_ACTIVE) {
      // The ending flag stays until the entry is deactivated, so returning to the range does not
      // revive the action.
      if (input < a.cancel_range_min || input > a.cancel_range_max) e.flags |= ANIM_TREE_ACTION_ENDING;
    } else if (input >= a.start_range_min && input <= a.start_range_max) {
      e.countdown = a.time_variance + 0.001f;
    } else if (input < a.end_range_min || input > a.end_range_max) {
      e.countdown -= dt;
    } else if (e.countdown > 0.0f) {
      e.flags = ANIM_TREE_ACTION_ACTIVE;
      e.play = -1;
    }
  }
}

void set_states_now(anim_slot& s) {
  for (int k = 0; k < state_count(s.tree); ++k)
    s.state_weights[k] = anim_blend_tree_curve(s.tree->states[k], s.tree_current);
}

void deactivate(anim_tree_action_entry& e) { e = anim_tree_action_entry{}; }

// Carries what the running actions ask of the states within one evaluation; a later action
// overwrites an earlier one's request.
struct tree_pass {
  float state_phase = NO_STATE_PHASE;
  float state_blend = 0.0f;  // r: the states' blend time while an action plays, 0 none
};

// Step 4 for one active entry.
void run_action(anim_controller* c, anim_slot& s, int i, float dt, anim_weight_sums& sums, tree_pass& pass) {
  const blend_tree_action& a = s.tree->actions[i];
  anim_tree_action_entry& e = s.tree_actions[i];
  float bi = 0.0f;
  float bo = 0.0f;
  blend_seconds(a.anim_index, &bi, &bo);
  float length = anim_get_duration(a.anim_index);
  // The length divides the progress and the starting phase below, so an animation without one
  // drops its action.
  if (length <= 0.0f) {
    deactivate(e);
    return;
  }
  float speed = 1.0f;
  if (e.play != -1) {
    speed = anim_player_get_speed(c->player, e.play);
    float now = static_cast<float>(anim_player_get_current_time(c->player, e.play)) / TICKS_PER_SECOND;
    // Looks one step ahead and never moves backward, even if the player reports an earlier time.
    e.progress = std::max(e.progress, (now + speed * dt) / length);
  }
  if (a.always_cap) s.tree_current = std::max(a.cap_ramp_min, std::min(a.cap_ramp_max, s.tree_current));
  float left = length - e.progress * length;
  // Fades out near the end or on request. With a length of 2 and a blend-out of 0.5, fading starts
  // at progress 0.75.
  if (left <= bo || (e.flags & ANIM_TREE_ACTION_ENDING)) {
    if (left < bo) s.tree_current = std::max(a.cap_ramp_min, std::min(a.cap_ramp_max, s.tree_current));
    e.weight = bo > 0.0f ? std::max(0.0f, e.weight - dt * speed / bo) : 0.0f;
    if (e.progress > 1.0f || e.weight == 0.0f) {
      deactivate(e);
      return;
    }
  } else {
    e.weight = bi > 0.0f ? std::min(1.0f, e.weight + speed * dt / bi) : 1.0f;
    // Lower entries have already run in this pass, so they begin to fade on the next evaluation,
    // while this one gains weight.
    for (int k = 0; k < i; ++k)
      if (s.tree_actions[k].flags & ANIM_TREE_ACTION_ACTIVE) s.tree_actions[k].flags |= ANIM_TREE_ACTION_ENDING;
  }
  if (e.weight <= 0.0f) return;
  float w = anim_weight_sum_add(sums, a.anim_index, e.weight * s.weight);
  if (w < 0.0f) return;
  e.play = anim_player_set_anim(c->player, a.anim_index, anim_ease_weight(w), ANIM_PLAY_LAYER1, 1.0f, 0.0f);
  // Skips the time spent crossing between the ranges: time_variance 0.2, countdown 0.15 and length
  // 1 start at phase 0.05.
  if (e.progress == 0.0f) anim_player_set_phase(c->player, e.play, (a.time_variance - e.countdown) / length);
  // An ending action no longer steers the states' phase or blend time.
  if (e.flags & ANIM_TREE_ACTION_ENDING) return;
  if (a.end_state_percent >= -0.00001f) pass.state_phase = a.end_state_percent;
  pass.state_blend = std::max(0.0f, length - bo - bi);
}

void run_states(anim_controller* c, anim_slot& s, float dt, anim_weight_sums& sums, const tree_pass& pass) {
  int plays[ANIM_TREE_STATES];
  int dominant = -1;
  float best = 0.0f;
  for (int k = 0; k < state_count(s.tree); ++k) {
    const blend_tree_state& st = s.tree->states[k];
    plays[k] = -1;
    float target = anim_blend_tree_curve(st, s.tree_current);
    float b = pass.state_blend > 0.0f ? pass.state_blend : st.blend_time;
    float& sw = s.state_weights[k];
    // Without a blend time the step is large enough to reach the target at once. With 0.2 seconds
    // and a dt of 0.05, a weight moves by at most 0.25.
    float step = b > 0.0f ? dt / b : 1.0e9f;
    sw = target > sw ? std::min(target, sw + step) : std::max(target, sw - step);
    float w = sw * s.weight;
    if (w <= 0.0f) continue;
    w = anim_weight_sum_add(sums, st.anim_index, w);
    if (w < 0.0f) continue;
    // A full-body partner takes its share: at partner weight 0.75 the state plays at a quarter.
    // The stored state weight is untouched.
    if (s.partner && (s.partner->flags & ANIM_SLOT_FULL_BODY)) w *= 1.0f - s.partner->weight;
    plays[k] = anim_player_set_anim(c->player, st.anim_index, w, s.play_flags, 1.0f, 0.0f);
    if (dominant < 0 || w > best) {
      dominant = k;
      best = w;
    }
  }
  // With nothing playing, the slot keeps its previous play and phase.
  if (dominant < 0) return;
  s.play = plays[dominant];
  if (pass.state_phase != NO_STATE_PHASE) {
    for (int k = 0; k < state_count(s.tree); ++k)
      if (plays[k] != -1) anim_player_set_phase(c->player, plays[k], pass.state_phase);
    s.tree_phase = anim_player_get_phase_offset(c->player, s.play);
    return;
  }
  // Every playing state takes the dominant one's phase offset, which keeps the blended animations
  // in step.
  s.tree_phase = anim_player_get_phase_offset(c->player, s.play);
  for (int k = 0; k < state_count(s.tree); ++k)
    if (plays[k] != -1) anim_player_set_phase_offset(c->player, plays[k], s.tree_phase);
}

anim_slot* tree_slot(int id, anim_controller* c) {
  anim_slot* s = anim_controller_get_slot(id, c);
  return s && (s->flags & ANIM_SLOT_BLEND_TREE) && s->tree ? s : nullptr;
}

void set_input_now(anim_slot& s, float x) {
  x = clamp_input(s.tree, x);
  s.tree_set_value = s.tree_target = s.tree_current = x;
  s.tree_initialised = 1;
  // The jump counts as input movement too, so it can arm or start an action.
  action_ranges_step(s, frame_time_step());
  set_states_now(s);
}

void set_input(anim_slot& s, float x) {
  if (!s.tree_initialised) {
    set_input_now(s, x);
    return;
  }
  s.tree_target = clamp_input(s.tree, x);
}

// Whether any action entry weighs more than 0.
bool actions_weigh(const anim_slot& s) {
  for (int i = 0; i < action_count(s.tree); ++i)
    if (s.tree_actions[i].weight > 0.0f) return true;
  return false;
}

vector3 whole_root_translation(int lib) {
  const anim_image* image = anim_get_image(lib);
  return image ? image->root_translation_total : vector3{};
}

float root_speed_between(int player, int play, int lib) {
  const anim_image* image = anim_get_image(lib);
  anim_track root;
  if (!image || !anim_image_root_track(*image, &root)) return 0.0f;
  vector3 v;
  if (!anim_root_velocity(root, anim_player_get_previous_time(player, play), anim_player_get_current_time(player, play),
                          &v))
    return 0.0f;
  return vector3_length(v);
}

}  // namespace

// Interpolates linearly within the first segment holding x: points 0 and 10 with values 0 and 1
// give 0.4 at x = 4. Fewer than two points give 0.
float anim_blend_tree_curve(const blend_tree_state& state, float x) {
  int count = std::min(state.control_point_count, BLEND_TREE_CONTROL_POINTS_MAX);
  for (int j = 0; j + 1 < count; ++j) {
    float r0 = state.ranges[j];
    float r1 = state.ranges[j + 1];
    if (r0 <= x && x <= r1) {
      // Two points at the same place would divide by zero.
      if (r1 == r0) return state.values[j];
      return state.values[j] + (x - r0) * (state.values[j + 1] - state.values[j]) / (r1 - r0);
    }
  }
  return 0.0f;
}

void anim_controller_tree_set_input_now(int id, anim_controller* c, float x) {
  if (anim_slot* s = tree_slot(id, c)) set_input_now(*s, x);
}

void anim_controller_tree_set_input(int id, anim_controller* c, float x) {
  if (anim_slot* s = tree_slot(id, c)) set_input(*s, x);
}

void anim_controller_tree_set_input_all(anim_controller* c, int id, float x) {
  if (!c) return;
  // Stops at the first slot not in use, so later slots are not reached.
  for (int i = 0; i < c->slot_count && (c->slots[i].flags & ANIM_SLOT_IN_USE); ++i) {
    anim_slot& s = c->slots[i];
    if ((s.flags & ANIM_SLOT_BLEND_TREE) && s.tree && anim_controller_slot_matches(i, id, c)) set_input(s, x);
  }
}

float anim_controller_tree_input(int id, const anim_controller* c) {
  anim_slot* s = tree_slot(id, const_cast<anim_controller*>(c));
  return s ? s->tree_current : 0.0f;
}

void anim_blend_tree_evaluate(anim_controller* c, anim_slot& s, anim_weight_sums& sums) {
  if (!s.tree) return;
  float dt = frame_time_step();
  // A tree that was never given an input starts at 0, clamped to its limits.
  if (!s.tree_initialised) {
    s.tree_set_value = s.tree_target = s.tree_current = clamp_input(s.tree, 0.0f);
    s.tree_initialised = 1;
  }
  float ramp = s.tree->ramp_speed * dt;
  // The min and max stop the ramp exactly on the target instead of overshooting.
  if (s.tree_current < s.tree_target)
    s.tree_current = std::min(s.tree_target, s.tree_current + ramp);
  else
    s.tree_current = std::max(s.tree_target, s.tree_current - ramp);
  action_ranges_step(s, dt);
  tree_pass pass;
  for (int i = 0; i < action_count(s.tree); ++i)
    if (s.tree_actions[i].flags & ANIM_TREE_ACTION_ACTIVE) run_action(c, s, i, dt, sums, pass);
  run_states(c, s, dt, sums, pass);
}

float anim_blend_tree_length(const anim_slot& s) {
  if (!s.tree) return 0.0f;
  float sum = 0.0f;
  // Weights are not normalised: a lone action at weight 0.5 reports half its length.
  if (actions_weigh(s)) {
    for (int i = 0; i < action_count(s.tree); ++i)
      if (s.tree_actions[i].weight > 0.0f)
        sum += s.tree_actions[i].weight * anim_get_duration(s.tree->actions[i].anim_index);
    return sum;
  }
  for (int k = 0; k < state_count(s.tree); ++k)
    sum += s.state_weights[k] * anim_get_duration(s.tree->states[k].anim_index);
  return sum;
}

int anim_blend_tree_dominant(const anim_slot& s) {
  if (!s.tree) return -1;
  int best = -1;
  // The strict comparison lets the lower index win a tie.
  for (int k = 0; k < state_count(s.tree); ++k)
    if (s.state_weights[k] > 0.0f && (best < 0 || s.state_weights[k] > s.state_weights[best])) best = k;
  return best < 0 ? -1 : s.tree->states[best].row;
}

vector3 anim_blend_tree_root_translation(const anim_slot& s) {
  vector3 sum{};
  if (!s.tree) return sum;
  if (actions_weigh(s)) {
    for (int i = 0; i < action_count(s.tree); ++i)
      if (s.tree_actions[i].weight > 0.0f)
        sum = sum + whole_root_translation(s.tree->actions[i].anim_index) * s.tree_actions[i].weight;
    return sum;
  }
  for (int k = 0; k < state_count(s.tree); ++k)
    sum = sum + whole_root_translation(s.tree->states[k].anim_index) * s.state_weights[k];
  return sum;
}

float anim_blend_tree_root_speed(const anim_controller* c, const anim_slot& s) {
  if (!s.tree) return 0.0f;
  float sum = 0.0f;
  if (actions_weigh(s)) {
    for (int i = 0; i < action_count(s.tree); ++i) {
      const anim_tree_action_entry& e = s.tree_actions[i];
      // Actions use the root velocity between the player's previous and current times, so their
      // speed varies through the animation.
      if (e.weight > 0.0f) sum += e.weight * root_speed_between(c->player, e.play, s.tree->actions[i].anim_index);
    }
    return sum;
  }
  for (int k = 0; k < state_count(s.tree); ++k) {
    int lib = s.tree->states[k].anim_index;
    float length = anim_get_duration(lib);
    // States use their average speed instead: weight 0.5 and 3 units over 1.5 seconds add 1. Very
    // short animations are left out to keep the division sound.
    if (length > 0.01f) sum += s.state_weights[k] * vector3_length(whole_root_translation(lib)) / length;
  }
  return sum;
}
