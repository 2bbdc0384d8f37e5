/*
 * Fills three hook tables, for stimuli, human damage and footsteps, with small functions that read
 * weapon, projectile and effect data for the character code. They keep no state, and the weapon
 * lookups accept null and answer with a neutral value: 0 for a radius, -1 for an index, null for a
 * name. The three groups don't depend on each other, so their install order is free.
 */
#include "game/damage_wiring.h"

#include "characters/human.h"
#include "characters/human_damage.h"
#include "characters/human_equipment.h"
#include "characters/human_footsteps.h"
#include "characters/human_queries.h"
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

// The "FlinchRadius" of the explosion of a projectile's weapon; 0 for no projectile or explosion.
float projectile_flinch_radius(object* obj) {
  // Each link is tested before the next is followed, since a projectile may lack a weapon row and
  // a row may lack an explosion.
  const projectile* p = projectile_from_object(obj);
  return p && p->winfo && p->winfo->explosion ? p->winfo->explosion->flinch_radius : 0.0f;
}

bool uses_vehicle(human* h, object* vehicle) { return human_uses_vehicle(h, vehicle); }

void install_stimuli() {
  stimulus_hooks& s = stimulus_hooks_get();
  s.weapon_sound_radius = weapon_sound_radius;
  s.projectile_flinch_radius = projectile_flinch_radius;
  s.human_uses_vehicle = uses_vehicle;
}

int32_t weapon_index(const weapon_info* weapon) { return weapon ? weapon->index : -1; }
const char* weapon_class_name(const weapon_info* weapon) {
  // Both bounds are checked before the name array is indexed, so the highest class accepted is
  // WEAPON_CLASS_COUNT - 1.
  if (!weapon || weapon->weapon_class < 0 || weapon->weapon_class >= WEAPON_CLASS_COUNT) return nullptr;
  return WEAPON_CLASS_NAMES[weapon->weapon_class];
}
const char* weapon_name(const weapon_info* weapon) { return weapon ? weapon->name : nullptr; }

// A dying human's grinder stops its spin-up and running effects.
void stop_grinder_effects(human* h) {
  // The class test keeps the grinder call away from other weapons; empty hands or a null human
  // also end here.
  weapon* w = h ? weapon_from_object(human_get_weapon(h)) : nullptr;
  if (w && w->winfo && w->winfo->weapon_class == WEAPON_CLASS_GRINDER) grinder_stop_effects(w);
}

void install_damage() {
  human_damage_hooks& d = human_damage_hooks_get();
  d.weapon_info_index = weapon_index;
  d.weapon_class_name = weapon_class_name;
  d.weapon_name = weapon_name;
  d.weapon_stop_grinder_effects = stop_grinder_effects;
}

// The human is read without a null test, so the caller must pass a valid one. The effect is placed
// at the human's position and orientation at the time of the call.
void step_effect(int32_t effect, human* h) {
  effect_create_by_index(effect, h->position, h->orientation, false, h->handle, -1, h->handle, 1.0f, false, 0);
}
int weapon_anim_set(const weapon_info* weapon) { return weapon ? weapon->anim_group : -1; }
int weapon_ammo_class(const weapon_info* weapon) { return weapon ? weapon->ammo_type : -1; }

void install_footsteps() {
  footstep_hooks& f = footstep_hooks_get();
  f.effect_create_owned = step_effect;
  f.weapon_anim_set = weapon_anim_set;
  f.weapon_ammo_class = weapon_ammo_class;
}

}  // namespace

void damage_wiring_install_hooks() {
  install_stimuli();
  install_damage();
  install_footsteps();
}

bool damage_wiring_install() {
  damage_wiring_install_hooks();
  return true;
}
