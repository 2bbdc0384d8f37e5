/*
 * Plants a human's feet from the foot markers of its animation, and announces hits and deaths
 * through voice lines and stimuli. Each update tries a scripted override first, then the
 * locomotion animation. A marker passed since the last update makes a step, which plays a sound
 * and a ground effect near the local player and, at a run or sprint, may queue a noise stimulus.
 * foot_state and previous_frame carry the cycle between updates. Ground, effect, weapon and
 * locomotion marker lookups go through a replaceable hook table.
 */
#include "characters/human_footsteps.h"

#include <cmath>

#include "app/gameflow.h"
#include "base/hook_table.h"
#include "characters/ai_services.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_files_table.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim/anim_playback.h"
#include "characters/character_table.h"
#include "characters/footsteps.h"
#include "characters/human.h"
#include "characters/human_anim.h"
#include "characters/human_voice.h"
#include "characters/npc.h"
#include "characters/stimuli.h"
#include "characters/teams.h"
#include "physics/casts.h"
#include "physics/collision_filter.h"
#include "services/audio_services.h"
#include "world/object.h"
#include "world/world.h"

namespace {

// ---- hooks ----

// The standard markers of a foot's cycle.
// The action group of scripted animations that set the feet down by their own markers.
constexpr int FOOTSTEP_OVERRIDE_GROUP = 1024;
constexpr int MARKER_LEFT_FOOT = 2, MARKER_RIGHT_FOOT = 3, MARKER_LEFT_RELEASE = 4, MARKER_RIGHT_RELEASE = 5;

// The frame (at 30 per second) of the animation's first marker of that standard name, -1 none.
float marker_frame(int anim, int which) {
  // A marker the animation lacks yields -1, which crossed() treats as never reached.
  const int marker = anim_standard_marker(which);
  const int32_t ticks = marker < 0 ? -1 : anim_marker_time(marker, anim, 0);
  return ticks < 0 ? -1.0f : static_cast<float>(ticks) / ANIM_TICKS_PER_FRAME30;
}

// The ground under the human: a ray from 1 above to 2 below; material 1 or 255 counts as none.
int ray_ground_material(const human* h) {
  physics_ray_request r;
  r.from = h->position + vector3{0.0f, 1.0f, 0.0f};
  r.to = h->position - vector3{0.0f, 2.0f, 0.0f};
  r.filter_info = COLLISION_INFO_TERRAIN_HEIGHT_RAY;
  physics_hit_list hits;
  if (!physics_ray_cast(&r, &hits)) return -1;
  const int material = hits[0].material_id_a;
  return material == 0xff ? -1 : material;
}
void no_effect(int32_t, human*) {}
int no_set(const weapon_info*) { return -1; }

// The weapon entries answer -1, which matches none of the animation sets or the ammo class tested
// below, so with these defaults no death scream or electric line is chosen.
constexpr footstep_hooks DEFAULT_HOOKS{.locomotion_markers = human_locomotion_markers,
                                       .ground_material = ray_ground_material,
                                       .effect_create_owned = no_effect,
                                       .weapon_anim_set = no_set,
                                       .weapon_ammo_class = no_set};
footstep_hooks g_hooks = DEFAULT_HOOKS;

constexpr int ANIM_SET_DEATH_SCREAM_A = 11;
constexpr int ANIM_SET_DEATH_SCREAM_B = 9;
constexpr int ANIM_SET_ELECTRIC = 10;
constexpr int AMMO_CLASS_BLUNT = 3;
constexpr int PAIN_LINE_KIND = 3;
constexpr int MOVE_MODE_NO_STEPS_A = 4;
constexpr int MOVE_MODE_NO_STEPS_B = 5;

bool is_player(const object* obj) {
  return obj && obj->type == OBJECT_TYPE_HUMAN && obj->subtype == OBJECT_SUBTYPE_PLAYER;
}

// Whether the marker at `t` lies in (from, to] of a cycle of `length` frames (to may have wrapped).
bool crossed(float t, float from, float to, float length) {
  // The interval is open at its start, so a marker lying on the previous frame is not counted
  // twice. Going from 28 to 2 in a 30-frame cycle catches markers at 29 and 1, but not at 28 or 3.
  // A negative from means that no frame has been sampled yet.
  if (t < 0.0f || from < 0.0f) return false;
  if (to >= from) return t > from && t <= to;
  return t > from || (t <= to && length > 0.0f);
}

bool loud(int sub_state) { return sub_state == LOCOMOTION_SUB_STATE_RUN || sub_state == LOCOMOTION_SUB_STATE_SPRINT; }

void step(human* h, int foot, int sub_state) {
  timestamp_set(h->footsteps.step_timer, sub_state == LOCOMOTION_SUB_STATE_RUN ? STEP_TIMER_RUN_MS : STEP_TIMER_MS);
  human_step_foot(h, foot);
  if (loud(sub_state)) human_footstep_noise(h);
}

// An override of the footstep group playing an animation with foot markers: the marker reached
// this frame steps that foot (only a running step is loud). False when no such override plays.
bool override_steps(human* h) {
  const anim_controller* c = human_anim_controller(h);
  const int index = c ? anim_controller_find_slot(FOOTSTEP_OVERRIDE_GROUP, c) : -1;
  if (index < 0) return false;
  const int anim = anim_player_get_anim(c->player, c->slots[index].play);
  if (anim < 0 || (marker_frame(anim, MARKER_LEFT_FOOT) < 0.0f && marker_frame(anim, MARKER_RIGHT_FOOT) < 0.0f))
    return false;
  const int sub_state = h->action_sub_state;
  for (int foot : {1, 0}) {
    if (!anim_controller_marker_triggered(FOOTSTEP_OVERRIDE_GROUP, c,
                                          anim_standard_marker(foot ? MARKER_RIGHT_FOOT : MARKER_LEFT_FOOT)))
      continue;
    h->footsteps.foot_state = foot ? FOOT_RIGHT_DOWN : FOOT_LEFT_DOWN;
    human_step_foot(h, foot);
    if (loud(sub_state)) human_footstep_noise(h);
    break;
  }
  // True even when no marker was reached, so the locomotion animation adds no steps of its own
  // while the override plays.
  return true;
}

}  // namespace

HOOK_TABLE_DEFINE(footstep_hooks, g_hooks, DEFAULT_HOOKS);

bool human_locomotion_markers(const human* h, human_foot_markers* out) {
  const anim_controller* c = h ? human_anim_controller(h) : nullptr;
  if (!c || !c->base_slot || c->base_slot->play == -1 || !out) return false;
  // A blend tree's slot plays its heaviest state.
  const int play = c->base_slot->play;
  const int anim = anim_player_get_anim(c->player, play);
  if (anim < 0) return false;
  // Markers, cycle length and current time are all brought to frames at 30 per second so that they
  // can be compared. A missing marker stays -1 and the call still succeeds.
  out->left_down = marker_frame(anim, MARKER_LEFT_FOOT);
  out->right_down = marker_frame(anim, MARKER_RIGHT_FOOT);
  out->left_release = marker_frame(anim, MARKER_LEFT_RELEASE);
  out->right_release = marker_frame(anim, MARKER_RIGHT_RELEASE);
  out->cycle_frames = anim_get_duration(anim) * 30.0f;
  out->frame = static_cast<float>(anim_player_get_current_time(c->player, play)) / ANIM_TICKS_PER_FRAME30;
  out->sub_state = h->action_sub_state;
  return true;
}

footstep_hooks& footstep_hooks_get() { return g_hooks; }
void footstep_hooks_reset() { g_hooks = DEFAULT_HOOKS; }

void human_update_footsteps(human* h) {
  if (!h || h->is_dead() || h->move_mode == MOVE_MODE_NO_STEPS_A || h->move_mode == MOVE_MODE_NO_STEPS_B) return;
  if (override_steps(h)) return;
  human_foot_markers markers;
  if (!g_hooks.locomotion_markers(h, &markers)) return;
  human_footsteps_from_markers(h, markers);
}

void human_footsteps_from_markers(human* h, const human_foot_markers& m) {
  if (!h) return;
  const float previous = h->footsteps.previous_frame;
  // Stored before the returns below, so that the first update after standing idle compares with a
  // recent frame.
  h->footsteps.previous_frame = m.frame;
  if (m.left_down < 0.0f || m.sub_state == LOCOMOTION_SUB_STATE_IDLE) {
    h->footsteps.foot_state = FOOT_NOT_STEPPING;
    return;
  }
  const int32_t was = h->footsteps.foot_state;
  h->footsteps.foot_state = FOOT_BETWEEN_STEPS;
  // With the right foot down at frame 10, moving from 8 to 11 steps it once; the foot_state test
  // stops a second step before the foot was released. Straight out of FOOT_NOT_STEPPING the right
  // marker is passed over, while the left one may step at once. If both markers fall into one
  // update, the right one wins.
  if (crossed(m.right_down, previous, m.frame, m.cycle_frames) && was != FOOT_RIGHT_DOWN && was != FOOT_NOT_STEPPING) {
    step(h, 1, m.sub_state);
    h->footsteps.foot_state = FOOT_RIGHT_DOWN;
    return;
  }
  if (crossed(m.left_down, previous, m.frame, m.cycle_frames) && was != FOOT_LEFT_DOWN) {
    step(h, 0, m.sub_state);
    h->footsteps.foot_state = FOOT_LEFT_DOWN;
    return;
  }
  // Between the markers the planted foot stays planted until its release.
  if ((was == FOOT_RIGHT_DOWN && !crossed(m.right_release, previous, m.frame, m.cycle_frames)) ||
      (was == FOOT_LEFT_DOWN && !crossed(m.left_release, previous, m.frame, m.cycle_frames)))
    h->footsteps.foot_state = was;
}

void human_step_foot(human* h, int foot) {
  if (!h) return;
  object* local = object_from_handle(local_player_handle());
  // Without a local player in reach there is neither sound nor effect. The noise stimulus is
  // queued separately and does not depend on this distance.
  if (!local || vector3_distance_squared(local->position, h->position) > FOOTSTEP_AUDIBLE_DISTANCE_SQ) return;
  const footstep_set* set = h->info ? h->info->footsteps : nullptr;
  if (!set) return;
  const int foley = h->running ? set->run_foley : set->walk_foley;
  if (foley != -1) audio_services_get().foley_play_at(foley, h);
  // The sound has been started by now, so ground without a material loses only the effect.
  const int material = g_hooks.ground_material(h);
  if (material < 0) return;
  const int32_t effect = footstep_step_effect(set, material, foot, 0, h->running ? FOOTSTEP_RUNNING : FOOTSTEP_WALKING);
  if (effect >= 0) g_hooks.effect_create_owned(effect, h);
}

// Only a player in posture 0 and out of cover makes noise. An unset timer counts as ready; after
// that, steps within the interval queue nothing, however many feet land.
void human_footstep_noise(human* h) {
  if (!is_player(h) || h->posture != 0 || h->movement_state == HUMAN_ACTION_STATE_COVER) return;
  timestamp& timer = h->footsteps.noise_timer;
  if (timestamp_valid(timer) && !timestamp_elapsed(timer)) return;
  timestamp_set(timer, FOOTSTEP_NOISE_INTERVAL_MS);
  npc_sound_info_footsteps stimulus;
  stimulus.source = h->handle;
  npc_sound_info_footsteps_queue(stimulus);
}

// Handles living and dead victims alike: is_dead() picks the path, so a death must be applied to
// the victim before this call. A silent hit without an attacker takes the ordinary path.
void human_broadcast_death(human* victim, object* attacker, const weapon_info* weapon, int kind, bool silent) {
  if (!victim) return;
  // 1. A silent kill only tells those nearby.
  if (silent && attacker) {
    npc_sound_info_silent_death_queue(npc_sound_info_silent_death(victim, attacker, weapon));
    return;
  }
  const int anim_set = weapon ? g_hooks.weapon_anim_set(weapon) : -1;
  // 2. A death: the death line and stimulus.
  if (victim->is_dead()) {
    const bool scream =
        (anim_set == ANIM_SET_DEATH_SCREAM_A || anim_set == ANIM_SET_DEATH_SCREAM_B) && kind != HUMAN_HIT_MELEE;
    const int line = scream ? VOICE_LINE_DEATH_SCREAM : VOICE_LINE_DEATH;
    // When the death line does not start, the victim's voice sound is stopped, so that a line
    // begun earlier does not go on after death.
    if (human_play_voice_line(line, victim, nullptr, nullptr, -1, true, true) != VOICE_STARTED)
      human_stop_voice_sound(victim);
    if (attacker) npc_sound_info_death_queue(npc_sound_info_death(victim, attacker, weapon));
    return;
  }
  // 3. A living victim says its pain line (not the local player of single player).
  if (!(victim->is_local_player && !game_is_multiplayer())) {
    // The first match wins. A missing weapon is caught by the first test, so the later ones work
    // with a real one. A bullet that reaches the turret test gives -1, hence no line, even when an
    // ally fired it.
    int line = VOICE_LINE_PAIN;
    if (!weapon || kind == HUMAN_HIT_MELEE || g_hooks.weapon_ammo_class(weapon) == AMMO_CLASS_BLUNT)
      line = VOICE_LINE_BLUNT;
    else if (anim_set == ANIM_SET_ELECTRIC)
      line = VOICE_LINE_ELECTRIC;
    else if (kind == HUMAN_HIT_BULLET && victim->status.turret != OBJECT_HANDLE_NONE)
      line = -1;
    else if (!is_player(victim) && attacker && attacker != victim && objects_are_allied(attacker, victim) &&
             character_ai_services_get().weapon_ammo_is_attack_type(weapon))
      line = VOICE_LINE_ALLY_FIRE_TAKE_HIT;
    if (line >= 0) human_play_voice_line(line, victim, nullptr, nullptr, PAIN_LINE_KIND, false, false);
  }
  // 4. At most one pain stimulus in 2000 ms.
  timestamp& timer = victim->damage_records.pain_broadcast_timer;
  // An unset timer counts as ready. Without an attacker nothing is queued and the timer is left
  // alone. A second hit after 500 ms can still bring a voice line, but no new stimulus.
  if (attacker && (!timestamp_valid(timer) || timestamp_elapsed(timer))) {
    npc_sound_info_pain_queue(npc_sound_info_pain(victim, attacker, weapon));
    timestamp_set(timer, PAIN_BROADCAST_INTERVAL_MS);
  }
}
