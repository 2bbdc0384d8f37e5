/*
 * Carries out a holder's requests by changing the weapon's own state: its trigger, refire credit,
 * owner, body and touch timer. The drop starts the touch timer that the pickup test later reads,
 * so those two must keep using the same timer.
 */
#include "weapons/weapon_holding.h"

#include <algorithm>

#include "weapons/item.h"
#include "weapons/item_body.h"
#include "weapons/weapon.h"
#include "weapons/weapon_fire.h"
#include "weapons/weapon_table.h"
#include "world/world.h"

void weapon_trigger_let_go(weapon* w) {
  if (!w || !w->winfo || !(w->state_flags & WEAPON_TRIGGER_HELD)) return;
  if (w->winfo->trigger_type == WEAPON_TRIGGER_AUTOMATIC && (w->winfo->flags & WEAPON_LOOPING_EFFECTS) &&
      w->shots_fired > 0)
    weapon_stop_looping_effects(w, false);
  weapon_set_trigger(w, false);
}

void weapon_refire_after_raise(weapon* w) {
  // Taking the larger value means a credit already above the refire delay is not cut back.
  if (w && w->winfo) w->refire_accumulator = std::max(w->refire_accumulator, weapon_holder_refire_delay(w));
}

bool weapon_reload_wanted(const weapon* w) {
  if (!w || !w->winfo || weapon_is_reloading(w) || w->magazine_rounds >= weapon_get_magazine_size(w)) return false;
  return w->reserve_rounds > 0 || weapon_has_unlimited_ammo(w) || weapon_ammo_is_free(w);
}

void weapon_drop_from_holder(weapon* w, const object* holder, bool place, bool keep) {
  if (!w) return;
  if (!keep) {
    object_destroy(w, &world_main(), false);
    return;
  }
  // The holder is let go before the position is set and the body is made, so the body is created
  // for an item that already lies at its drop place.
  w->set_held(nullptr, false);
  w->physics_view.owner_handle = OBJECT_HANDLE_NONE;
  if (place && holder) w->position = holder->position + vector3{0.0f, WEAPON_DROP_RAISE, 0.0f};
  item_set_owner(w, OBJECT_HANDLE_NONE, false);
  item_set_hidden(w, false);
  item_create_physics_body(w);
  item_set_alpha(w, 1.0f);
  timestamp_set(w->touch_timer, WEAPON_DROP_BLOCK_MS);
}

bool weapon_pickup_allowed(const weapon* w) {
  // A timer that was never set counts as run out; a null weapon is refused.
  return w && (!timestamp_valid(w->touch_timer) || timestamp_elapsed(w->touch_timer));
}
