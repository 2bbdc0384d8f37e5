/*
 * Connects the characters' equipment code to the weapon and item code by filling a shared table of
 * function pointers with small adapters. An adapter that is handed a plain object narrows it to a
 * weapon or an item and, where it does the work itself, answers null, zero or false, or does
 * nothing, when the object is of another kind. Weapons and items are created through a property
 * block in the main world and returned as handles, with OBJECT_HANDLE_NONE for failure. The
 * adapters keep no state of their own, so the install at the end has to run before a service it
 * fills is used.
 */
#include "game/equipment_wiring.h"

#include "base/timestamp.h"
#include "characters/equipment_services.h"
#include "characters/human.h"
#include "weapons/charges.h"
#include "weapons/item.h"
#include "weapons/item_body.h"
#include "weapons/item_table.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/object_moved.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

// Items made for a hand or a shield carry no collision with their holder's own group.
constexpr uint32_t HELD_ITEM_FLAGS = 0;
// Weapons made for a hand: no body, active, drawn.
constexpr uint32_t HAND_WEAPON_ITEM_FLAGS = ITEM_FLAGS_CONSTRUCTED | ITEM_NO_BODY;

const weapon_info* row_of_item(const inventory_item_info* item) { return weapon_info_find_by_inventory_item(item); }

// Copies the row's fields into a view the caller provides. With no row it returns false and leaves
// the view untouched, so the view may be read only after true.
bool row_view(const weapon_info* row, weapon_row_view* out) {
  if (!row) return false;
  out->name = row->name;
  out->index = row->index;
  out->flags = row->flags;
  out->weapon_class = row->weapon_class;
  out->ammo_type = row->ammo_type;
  out->anim_group = row->anim_group;
  out->reload_delay_ms = row->reload_delay;
  out->item_3d = row->item;
  out->projectile_item = row->projectile_model;
  // An empty attachment name becomes null, so a reader of the view can test the pointer alone.
  // Otherwise the pointer leads into the row's own text, which must outlive the view.
  out->attachment_prop = row->attachment_prop[0] ? row->attachment_prop : nullptr;
  out->inventory_item = row->inventory_item;
  for (int i = 0; i < WEAPON_MELEE_MOVES; ++i) out->melee_moves[i] = row->melee_moves[i];
  return true;
}

const weapon_info* row_of(object* obj) {
  const weapon* w = weapon_from_object(obj);
  return w ? w->winfo : nullptr;
}

object_handle create_weapon(const weapon_info* row, const vector3& position, const matrix33& orientation) {
  prop_block block;
  // A weapon in a hand has no body of its own, as a turret's weapon: a body carried into the
  // holder's character body would push it about.
  const uint32_t flags = HAND_WEAPON_ITEM_FLAGS;
  // The flags go into the block only after the row's properties have been set up. If either step
  // fails, no object is created.
  if (!weapon_create_props_init(&block, position, orientation, row) ||
      !prop_block_set_value(&block, pk_flags.hash, &flags, 4))
    return OBJECT_HANDLE_NONE;
  object* made = object_create(&world_main(), object_type_id("weapon"), &block, nullptr, OBJECT_HANDLE_NONE);
  return made ? made->handle : OBJECT_HANDLE_NONE;
}

weapon_rounds rounds_of(object* obj) {
  const weapon* w = weapon_from_object(obj);
  return w ? weapon_rounds{w->magazine_rounds, w->reserve_rounds} : weapon_rounds{};
}

int32_t magazine_of(object* obj) {
  const weapon* w = weapon_from_object(obj);
  return w ? weapon_get_magazine_size(w) : 0;
}

void set_clip(object* obj, int32_t rounds) {
  if (weapon* w = weapon_from_object(obj)) weapon_set_clip_ammo(w, rounds);
}

void set_reserve(object* obj, int32_t rounds) {
  if (weapon* w = weapon_from_object(obj)) weapon_set_reserve_ammo(w, rounds);
}

void add_ammo(object* obj, int32_t rounds) {
  if (weapon* w = weapon_from_object(obj)) weapon_add_rounds(w, rounds);
}

bool has_ammo(object* obj) {
  const weapon* w = weapon_from_object(obj);
  return w && weapon_has_ammo(w);
}

// Not while the reload timer has less than twice the row's reload delay to run.
bool can_holster(object* obj) {
  const weapon* w = weapon_from_object(obj);
  // With no weapon, no row or no running reload timer there is nothing to wait for. The timer is
  // checked for validity before it is asked whether it has elapsed.
  if (!w || !w->winfo || !timestamp_valid(w->reload_timer) || timestamp_elapsed(w->reload_timer)) return true;
  // With a reload delay of 1000 ms, 2500 ms or exactly 2000 ms left allows holstering, 1500 ms
  // left refuses it, and an elapsed timer has already returned true above.
  return timestamp_time_left(w->reload_timer) >= 2 * w->winfo->reload_delay;
}

void set_held(object* obj, human* holder, bool held) {
  item* it = item_from_object(obj);
  if (!it) return;
  // The owner follows the holder argument, not the held flag: a call with held false that still
  // names a human writes that human's handle, and only a null holder writes OBJECT_HANDLE_NONE.
  it->physics_view.owner_handle = holder ? holder->handle : OBJECT_HANDLE_NONE;
  it->set_held(holder, held);
}

// Unlike create_weapon, this does not ask for ITEM_NO_BODY, so the item can still be given a body
// through create_body. A null row is refused before the block is filled.
object_handle create_item(const item_info* row, const vector3& position, const matrix33& orientation) {
  prop_block block;
  if (!row || !item_create_props_init(&block, position, orientation, row, HELD_ITEM_FLAGS, 0, -1.0f))
    return OBJECT_HANDLE_NONE;
  object* made = object_create(&world_main(), object_type_id("item"), &block, nullptr, OBJECT_HANDLE_NONE);
  return made ? made->handle : OBJECT_HANDLE_NONE;
}

uint32_t row_flags(const item_info* row) { return row ? row->item_flags : 0; }

const item_info* item_row(object* obj) {
  const item* it = item_from_object(obj);
  return it ? it->info : nullptr;
}

void set_owner(object* obj, object_handle owner) {
  if (item* it = item_from_object(obj)) item_set_owner(it, owner, false);
}

void add_flags(object* obj, uint32_t flags) {
  if (item* it = item_from_object(obj)) it->flags |= flags;
}

// Two separate flags can refuse a body: ITEM_NO_BODY on this one object, or
// ITEM_INFO_IGNORE_PHYSICS on the row, which covers each item made from it. An item without a row
// is refused too.
bool wants_body(object* obj) {
  const item* it = item_from_object(obj);
  return it && it->info && !(it->flags & ITEM_NO_BODY) && !(it->info->item_flags & ITEM_INFO_IGNORE_PHYSICS);
}

// Can be called again without making a second body, since an existing one is kept. The answer is
// read back from the item, so a failed creation gives false. It does not consult wants_body; that
// question is left to the caller.
bool create_body(object* obj) {
  item* it = item_from_object(obj);
  if (!it) return false;
  if (it->body == BODY_NONE) item_create_physics_body(it);
  return it->body != BODY_NONE;
}

void set_fade(object* obj, float fade) {
  if (item* it = item_from_object(obj)) item_set_alpha(it, fade);
}

void set_hidden(object* obj, bool hidden) {
  if (item* it = item_from_object(obj)) {
    item_set_hidden(it, hidden);
    // The mark comes after the new hidden state is set, and is made for showing as well as hiding.
    object_mark_moved_recursive(it, false);
  }
}

bool set_render_flag(object* obj, uint32_t flag, bool on) {
  return item_set_render_flag(item_from_object(obj), flag, on);
}

bool set_tint(object* obj, bool enable, uint8_t tint_a, uint8_t tint_b) {
  return item_set_tint(item_from_object(obj), enable, tint_a, tint_b);
}

// The live projectiles the human owns (thrown, fired or placed).
int projectiles_owned(const human* h) { return h ? projectiles_count_owned(h->handle, nullptr, nullptr, nullptr) : 0; }

}  // namespace

// Each assignment replaces what its slot held, so a repeated call leaves the same table.
bool equipment_wiring_install() {
  equipment_services& s = equipment_services_get();
  s.weapon_row_of_item = row_of_item;
  s.weapon_row_view_of = row_view;
  s.weapon_row_of = row_of;
  s.weapon_create = create_weapon;
  s.weapon_get_rounds = rounds_of;
  s.weapon_magazine_size = magazine_of;
  s.weapon_set_clip_ammo = set_clip;
  s.weapon_set_reserve_ammo = set_reserve;
  s.weapon_add_ammo = add_ammo;
  s.weapon_has_ammo = has_ammo;
  s.weapon_can_holster = can_holster;
  s.item_set_held = set_held;
  s.item_create = create_item;
  s.item_row_flags = row_flags;
  s.item_row_of = item_row;
  s.item_set_owner = set_owner;
  s.item_add_flags = add_flags;
  s.item_wants_body = wants_body;
  s.item_create_physics_body = create_body;
  s.item_set_fade = set_fade;
  s.item_set_hidden = set_hidden;
  s.item_set_render_flag = set_render_flag;
  s.item_set_tint = set_tint;
  s.projectile_count_owned = projectiles_owned;
  return true;
}
