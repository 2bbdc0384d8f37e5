#pragma once
// Footsteps, and the pain and death broadcast. Each time a foot of a locomotion animation comes
// down (its "left-foot" or "right-foot" marker) the human plays its footstep sound and the step
// effect of the surface underfoot, and a running player makes noise that non-player characters
// hear. When a human is hurt or killed the broadcast plays the matching voice line and queues the
// stimuli that let nearby non-player characters react.

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"
#include "characters/human_footstep_state.h"

class human;
class object;
struct weapon_info;

constexpr float FOOTSTEP_AUDIBLE_DISTANCE_SQ = 100.0f;  // from the local player
constexpr int32_t FOOTSTEP_NOISE_INTERVAL_MS = 500;
constexpr int32_t STEP_TIMER_RUN_MS = 130;
constexpr int32_t STEP_TIMER_MS = 180;
constexpr int32_t PAIN_BROADCAST_INTERVAL_MS = 2000;
constexpr int LOCOMOTION_SUB_STATE_IDLE = 0;
constexpr int LOCOMOTION_SUB_STATE_RUN = 2;
constexpr int LOCOMOTION_SUB_STATE_SPRINT = 3;

// The four foot markers of a locomotion cycle (frames at 30 per second, -1 when the animation has
// none), the cycle's length and the frame reached this update.
struct human_foot_markers {
  float left_down = -1.0f;
  float right_down = -1.0f;
  float left_release = -1.0f;
  float right_release = -1.0f;
  float cycle_frames = 0.0f;
  float frame = 0.0f;
  int sub_state = 0;
};

// The markers of the heavier locomotion animation (the base slot's, a blend tree's heaviest state)
// at its current frame; false when the controller plays none.
bool human_locomotion_markers(const human* h, human_foot_markers* out);
// The locomotion update's footsteps: the markers the current locomotion animation crossed.
void human_update_footsteps(human* h);
// The same from the markers of the heavier locomotion animation.
void human_footsteps_from_markers(human* h, const human_foot_markers& markers);
// A foot comes down (0 left, 1 right): its sound and step effect near the local player.
void human_step_foot(human* h, int foot);
// A loud step: a standing player out of cover makes noise at most every 500 ms.
void human_footstep_noise(human* h);
// The hurt or death reaction: voice line and stimuli.
void human_broadcast_death(human* victim, object* attacker, const weapon_info* weapon, int kind, bool silent);

// What footsteps and the broadcast ask of the subsystems above the characters.
struct footstep_hooks {
  // The markers of the heavier locomotion animation (human_locomotion_markers).
  bool (*locomotion_markers)(const human* h, human_foot_markers* out);
  // The ground's destruction material under the human, -1 for none.
  int (*ground_material)(const human* h);
  // Plays a foley sound at the human; creates an effect owned by the human at its place.
  void (*effect_create_owned)(int32_t effect, human* h);
  // The weapon's animation set, ammunition class and whether its ammunition type attacks.
  int (*weapon_anim_set)(const weapon_info* weapon);
  int (*weapon_ammo_class)(const weapon_info* weapon);
};
footstep_hooks& footstep_hooks_get();
void footstep_hooks_reset();
