/*
 * Fills the slots through which the utility weapons create, move and advance effects, the physics
 * step reports weapon contacts, and the destruction queue asks how a building moves. The effect
 * adapters work on handles and look the object up at each call, so an effect that no longer exists
 * is skipped.
 */
#include "game/utility_weapons_wiring.h"

#include "characters/human_hits.h"
#include "destruction/destruction_queue.h"
#include "destruction/zvk_mover.h"
#include "effects/object_effect.h"
#include "physics/contact_record.h"
#include "physics/projectile_contact.h"
#include "script/script_events.h"
#include "ui/hud_messages.h"
#include "weapons/item_passes.h"
#include "weapons/item_touch.h"
#include "weapons/utility_weapons.h"
#include "weapons/weapon.h"
#include "weapons/weapon_class_steps.h"
#include "world/world.h"

namespace {

object_handle effect_at(int row, const vector3& position, const matrix33& orientation, bool looping) {
  return effect_create_by_index(row, position, orientation, looping, OBJECT_HANDLE_NONE, -1, OBJECT_HANDLE_NONE, 1.0f,
                                false, 0);
}

// Any object the handle resolves to is moved, while effect_advance below needs it to be an effect.
void effect_move(object_handle effect, const vector3& position, const matrix33& orientation) {
  if (object* e = object_from_handle(effect)) e->set_transform(position, orientation, false);
}

void effect_advance(object_handle effect, float seconds) {
  if (object_effect* e = object_effect_from_handle(effect)) object_effect_update(e, seconds);
}

// A weapon's contact after the physics step: carried objects take their collision.
void weapon_contact(object* other, object* weapon_object, const contact_record& record) {
  // The hook passes the other object first, but weapon_carried_collision takes the weapon first.
  // Contacts of objects that are not weapons are ignored.
  if (weapon* w = weapon_from_object(weapon_object)) weapon_carried_collision(w, other, record);
}

// A building's motion for the repair requests: 0 fixed; -1 for anything that is not a building.
int building_motion(object* o) {
  // Type and subtype are tested before the cast, since mtype exists only on a mover: subtype 1
  // with mtype 0 gives 0, subtype 2 gives -1.
  return o && o->type == OBJECT_TYPE_MOVER && o->subtype == 1 ? static_cast<zvk_mover*>(o)->mtype : -1;
}

}  // namespace

bool utility_weapons_wiring_install() {
  utility_weapon_services& s = utility_weapon_services_get();
  s.effect_create_at = effect_at;
  s.effect_move = effect_move;
  s.effect_advance = effect_advance;
  s.push_camera_by_damage = human_push_camera_by_damage;
  weapon_services_get().weapon_handle_contact = weapon_contact;
  destruction_queue_hooks_get().motion_type = building_motion;
  return true;
}
