/*
 * Counts the touch before looking at the owner, so contacts with items that have no weapon or row
 * are still counted.
 */
#include "weapons/weapon_touch.h"

#include "physics/thrown_items.h"
#include "weapons/utility_weapons.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"

void weapon_handle_contact(item_record* item, object* toucher) {
  ++item->touches;
  const weapon* w = weapon_from_object(item->owner);
  if (w && w->winfo && (w->winfo->flags & WEAPON_NON_INVENTORY)) weapon_carried_contact_queue(item->owner, toucher);
}
