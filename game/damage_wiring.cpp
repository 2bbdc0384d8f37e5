#include "game/damage_wiring.h"

#include "ai/npc_awareness.h"
#include "audio/audiolib.h"
#include "audio/foley_loops.h"
#include "audio/voice_lines.h"
#include "characters/human.h"
#include "characters/human_damage.h"
#include "characters/human_equipment.h"
#include "characters/human_footsteps.h"
#include "characters/human_voice.h"
#include "characters/stimuli.h"
#include "effects/object_effect.h"
#include "weapons/grinder.h"
#include "weapons/projectile.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/explosion_info.h"

namespace {

float weapon_sound_radius(const weapon_info* weapon) { return weapon ? weapon->sound_radius : 0.0f; }

float audible_distance(int sound) {
  float distance = 0.0f;
  return audiolib_foley_get_distances(sound, &distance) == 0 ? distance : 0.0f;
}

// The "FlinchRadius" of the explosion of a projectile's weapon; 0 for no projectile or explosion.
float projectile_flinch_radius(object* obj) {
  const projectile* p = projectile_from_object(obj);
  return p && p->winfo && p->winfo->explosion ? p->winfo->explosion->flinch_radius : 0.0f;
}

void install_stimuli() {
  stimulus_hooks& s = stimulus_hooks_get();
  s.hear_pain = ai_awareness_hear_pain;
  s.hear_disturbance = ai_awareness_hear_disturbance;
  s.notice_object = ai_awareness_notice_object;
  s.hear_footsteps = ai_awareness_hear_footsteps;
  s.attitude_to = ai_awareness_attitude_to;
  s.hear_gunfire = ai_awareness_hear_gunfire;
  s.hear_bullet_impact = ai_awareness_hear_bullet_impact;
  s.hear_building_damage = ai_awareness_hear_building_damage;
  s.hear_building_collapse = ai_awareness_hear_building_collapse;
  s.hear_building_stress = ai_awareness_hear_building_stress;
  s.hear_vehicle_damage = ai_awareness_hear_vehicle_damage;
  s.note_object = ai_awareness_note_object;
  s.set_danger_object = ai_set_danger_object;
  s.request_replan = ai_planner_request_replan;
  s.hear_charge_placed = ai_awareness_hear_charge_placed;
  s.weapon_sound_radius = weapon_sound_radius;
  s.sound_audible_distance = audible_distance;
  s.projectile_flinch_radius = projectile_flinch_radius;
}

int32_t weapon_index(const weapon_info* weapon) { return weapon ? weapon->index : -1; }
const char* weapon_class_name(const weapon_info* weapon) {
  if (!weapon || weapon->weapon_class < 0 || weapon->weapon_class >= WEAPON_CLASS_COUNT) return nullptr;
  return WEAPON_CLASS_NAMES[weapon->weapon_class];
}
const char* weapon_name(const weapon_info* weapon) { return weapon ? weapon->name : nullptr; }

// A dying human's grinder stops its spin-up and running effects.
void stop_grinder_effects(human* h) {
  weapon* w = h ? weapon_from_object(human_get_weapon(h)) : nullptr;
  if (w && w->winfo && w->winfo->weapon_class == WEAPON_CLASS_GRINDER) grinder_stop_effects(w);
}

void install_damage() {
  human_damage_hooks& d = human_damage_hooks_get();
  d.npc_ai_on_damaged = npc_ai_on_damaged;
  d.weapon_info_index = weapon_index;
  d.weapon_class_name = weapon_class_name;
  d.weapon_name = weapon_name;
  d.weapon_stop_grinder_effects = stop_grinder_effects;
}

int foley_play(int id, const vector3& position) { return audio_sound_play(id, position, 1.0f); }
void foley_stop(int sound) { audio_sound_stop(sound, 0); }

void install_voice() {
  voice_hooks& v = voice_hooks_get();
  v.line_find = voice_line_find;
  v.line_entry = voice_line_entry_of;
  v.persona_has_line = voice_persona_find_line;
  v.persona_status = voice_persona_status;
  v.line_reset_repeat = voice_line_reset_repeat;
  v.line_can_play = voice_line_can_play;
  v.line_is_radio = voice_line_is_radio;
  v.line_play = voice_line_play;
  v.foley_get_state = audiolib_foley_get_state;
  v.foley_stop = foley_stop;
  v.foley_resume = audiolib_foley_resume;
  v.foley_set_position = audio_sound_set_position;
  v.foley_find = audio_foley_id;
  v.foley_play_3d = foley_play;
  v.foley_set_volume = audiolib_foley_set_volume;
}

void step_sound(int foley, const human* h) { audiolib_foley_play_3d(foley, h->position); }
void step_effect(int32_t effect, human* h) {
  effect_create_by_index(effect, h->position, h->orientation, false, h->handle, -1, h->handle, 1.0f, false, 0);
}
int weapon_anim_set(const weapon_info* weapon) { return weapon ? weapon->anim_group : -1; }
int weapon_ammo_class(const weapon_info* weapon) { return weapon ? weapon->ammo_type : -1; }

void install_footsteps() {
  footstep_hooks& f = footstep_hooks_get();
  f.foley_play_at = step_sound;
  f.effect_create_owned = step_effect;
  f.weapon_anim_set = weapon_anim_set;
  f.weapon_ammo_class = weapon_ammo_class;
}

}  // namespace

void damage_wiring_install_hooks() {
  install_stimuli();
  install_damage();
  install_voice();
  install_footsteps();
}

bool damage_wiring_install() {
  damage_wiring_install_hooks();
  return true;
}
