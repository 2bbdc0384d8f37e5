#include "game/items_wiring.h"

#include "base/frame_timer.h"
#include "characters/equipment_services.h"
#include "characters/human.h"
#include "characters/human_hits.h"
#include "characters/human_weapons.h"
#include "characters/player_pickups.h"
#include "weapons/grinder.h"
#include "weapons/item.h"
#include "weapons/item_touch.h"
#include "weapons/projectile.h"
#include "weapons/weapon.h"
#include "world/world.h"

namespace {

// A shield's holder takes the melee hit the shield passed on (the item has already cut the force).
void holder_melee_hit(object* holder, float damage, const vector3& point, const vector3& force,
                      object_handle attacker) {
  human* h = holder ? human_from_handle(holder->handle) : nullptr;
  if (!h) return;
  object* striker = object_from_handle(attacker);
  take_melee_hit(h, striker, damage, force, point, vector3_normalized_safe(force) * -1.0f, 0, striker);
}

// A player's draw readies the weapon's sounds as its equip starts.
void draw_weapon(object* obj) {
  if (weapon* w = weapon_from_object(obj)) w->prepare_sounds();
}

bool respawns(object* obj) {
  const item* it = item_from_object(obj);
  return it && (it->flags & ITEM_RESPAWNS);
}

int rocket_count() { return projectile_services_get().rocket_count(); }

// The characters' firing steps the grinder each frame it is pressed, and once more at release.
bool grinder_spin(object* obj, bool pressed) {
  weapon* w = weapon_from_object(obj);
  return !w || grinder_update(w, pressed, frame_time_step());
}

// The characters' pick-up scan touches the items.
bool touch_test(object* character, object* obj) { return item_touch_test(character, item_from_object(obj)); }
bool touch(object* character, object* obj) { return item_touch(character, item_from_object(obj)); }

}  // namespace

bool items_wiring_install() {
  player_pickup_hooks& pickups = player_pickup_hooks_get();
  pickups.candidate = item_touch_candidate;
  pickups.touch_test = touch_test;
  pickups.touch = touch;
  pickups.untouched = item_touch_clear;
  item_services_get().holder_take_melee_hit = holder_melee_hit;
  human_weapon_services_get().grinder_spun_up = grinder_spin;
  equipment_services& e = equipment_services_get();
  e.weapon_draw = draw_weapon;
  e.item_respawns = respawns;
  e.upgrade_rocket_count = rocket_count;
  return true;
}
