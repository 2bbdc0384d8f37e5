/*
 * Connects throws, animation triggers and melee to the camera, weapons and items, and books the
 * melee table's loading. Objects arrive as generic pointers and are first turned into a weapon or
 * an item; an object of the wrong kind gives a neutral answer such as false, 0 or -1. The install
 * fills the service tables first, then registers the melee table twice: as a start-up step ahead
 * of the weapons, and as a table hook for packages. Its result depends on those two registrations
 * alone.
 */
#include "game/throw_wiring.h"

#include <cstring>

#include "app/gameflow.h"
#include "app/gameplay_tables.h"
#include "app/startup.h"
#include "camera/camera_controller.h"
#include "camera/camera_shake.h"
#include "characters/anim/anim_triggers.h"
#include "characters/human.h"
#include "characters/human_throw.h"
#include "characters/melee.h"
#include "services/multiplayer_services.h"
#include "weapons/item.h"
#include "weapons/item_body.h"
#include "weapons/item_table.h"
#include "weapons/projectile.h"
#include "weapons/utility_weapons.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/object_attach.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/world.h"

namespace {

// ---- the camera ----

bool camera_frame_of(matrix33* orientation, vector3* position) {
  const camera_controller& c = camera_record();
  *orientation = c.orientation;
  *position = c.position;
  return true;
}

// Reads the same camera record as the throw's frame, but melee gets just the forward axis and the
// position.
bool camera_forward_of(vector3* forward, vector3* position) {
  const camera_controller& c = camera_record();
  *forward = c.orientation.forward;
  *position = c.position;
  return true;
}

void shake_start(const camera_shake* shake, float strength) { camera_shake_start(shake, strength); }
void shake_start_by_name(const char* name, float strength) { camera_shake_start_by_name(name, strength); }

object_handle camera_target_handle() {
  const object* target = camera_target();
  return target ? target->handle : OBJECT_HANDLE_NONE;
}

// ---- throwing ----

// The thrown weapon leaves the hand: the weapons throw it (a projectile, a planted charge or a
// carried object's free body).
object_handle launch(human* thrower, object* weapon_object, const vector3& position, const matrix33& orientation,
                     const vector3& velocity) {
  weapon* w = weapon_from_object(weapon_object);
  // Only the human who owns the weapon can launch it; a weapon that belongs to someone else gives
  // no handle. The null test on the thrower must stay ahead of the read of its handle.
  if (!w || !thrower || w->owner != thrower->handle) return OBJECT_HANDLE_NONE;
  return weapon_throw(w, position, orientation, velocity);
}

float throw_speed(const weapon_info* row) { return row ? row->start_speed : 0.0f; }
uint32_t projectile_flags(const weapon_info* row) { return row ? row->projectile_flags : 0u; }

bool reload_running(object* weapon_object) {
  const weapon* w = weapon_from_object(weapon_object);
  return w && weapon_is_reloading(w);
}

void reload_clear(object* weapon_object) {
  // Resets the timer to a default timestamp and does nothing more, unlike reload_finish, which has
  // the weapon code complete the reload.
  if (weapon* w = weapon_from_object(weapon_object)) w->reload_timer = timestamp{};
}

void reload_finish(object* weapon_object) {
  if (weapon* w = weapon_from_object(weapon_object)) weapon_finish_reload(w);
}

// A player's throw is booked: in a match the thrower loses his protection, and the party mode and
// the worn backpack are told.
void weapon_used(human* h, object* weapon_object) {
  if (!h) return;
  if (game_is_multiplayer()) h->human_flags[0] &= ~HUMAN_F0_PROTECTED;
  const weapon* w = weapon_from_object(weapon_object);
  // The match test above covers the protection flag alone. This call is made outside a match too,
  // with a null row when the object is no weapon.
  multiplayer_services_get().weapon_used(h, w ? w->winfo : nullptr);
}

// ---- triggers ----

int item_prop_type(object* obj) {
  const item* it = item_from_object(obj);
  return it ? it->prop_type : -1;
}

// Every prop of the source item's row of the type, made as an item of the row its file names.
int create_props(object* source, int type, object* destination, int tag) {
  // An object that is no item, an item without a row or a missing destination makes nothing and
  // answers 0.
  const item* it = item_from_object(source);
  if (!it || !it->info || !destination) return 0;
  int made = 0;
  for (int i = 0; i < it->info->prop_count; ++i) {
    const item_prop& prop = it->info->props[i];
    // Props of another type, and files that name no item row, leave row null and are skipped. With
    // four props, two of them of the type and one of those naming an unknown file, at most one
    // item is made.
    const item_info* row = prop.type == type ? item_info_find(prop.file) : nullptr;
    prop_block block;
    if (!row || !item_create_props_init(&block, destination->position, destination->orientation, row, 0, 0, -1.0f))
      continue;
    item* made_item =
        item_from_object(object_create(&world_main(), object_type_id("item"), &block, nullptr, OBJECT_HANDLE_NONE));
    if (!made_item) continue;
    // Marks the new item with its type, which item_prop_type reads back later; the triggers can
    // then tell it from other items.
    made_item->prop_type = type;
    object_attach_to_tag(destination, made_item, tag, -1, false, true);
    ++made;
  }
  return made;
}

int item_tag(object* obj, const char* name) { return obj ? obj->find_tag(name) : -1; }

void drop_into_world(object* obj) {
  item* it = item_from_object(obj);
  if (!it) return;
  // The owner is cleared first, so the item already belongs to nobody when its physics come back.
  item_set_owner(it, OBJECT_HANDLE_NONE, false);
  item_restore_physics(it);
}

// ---- melee ----

bool item_melee_hit(object* struck, float damage, const vector3& point, const vector3& force, object_handle attacker,
                    const weapon_info* striker) {
  item* it = item_from_object(struck);
  return it && it->take_melee_hit(damage, point, force, attacker, striker);
}

bool melee_table_step() { return melee_table_load(-1); }
// A negative package answers true without loading, because the start-up step loads with -1 itself.
// Package 3 is loaded here, and its failure becomes the hook's.
bool melee_package_load(int package) { return package < 0 || melee_table_load(package); }

// Searches the start-up steps by name so that a repeated install doesn't insert a second one. The
// text must match the name used in the insertion below.
bool melee_step_present() {
  for (int i = 0; i < startup_hook_count(STARTUP_SECOND_INIT); ++i)
    if (strcmp(startup_hook_name(STARTUP_SECOND_INIT, i), "melee table") == 0) return true;
  return false;
}

}  // namespace

bool throw_wiring_install() {
  throw_services& t = throw_services_get();
  t.launch = launch;
  t.camera_frame = camera_frame_of;
  t.throw_speed = throw_speed;
  t.projectile_flags = projectile_flags;
  t.reload_running = reload_running;
  t.reload_clear = reload_clear;
  t.reload_finish = reload_finish;
  t.weapon_used = weapon_used;
  anim_trigger_services& a = anim_trigger_services_get();
  a.item_prop_type = item_prop_type;
  a.item_create_props = create_props;
  a.item_find_tag = item_tag;
  a.item_drop_into_world = drop_into_world;
  melee_services& m = melee_services_get();
  m.camera_shake_find = camera_shake_find;
  m.camera_shake_start = shake_start;
  m.camera_shake_start_by_name = shake_start_by_name;
  m.camera_target = camera_target_handle;
  m.camera_frame = camera_forward_of;
  m.object_take_melee_hit = item_melee_hit;
  weapon_table_hooks_get().melee_move_find = melee_move_find;
  // The static makes the registration run once, however often the install is called, and keeps its
  // result for later calls.
  static const bool package_hook = gameplay_hook_add(GAMEPLAY_HOOK_TABLES_LOAD, "melee table", melee_package_load);
  // The weapon table looks up moves through melee_move_find, hence the melee step's place before
  // the weapons. If the package hook failed, the step is not inserted.
  return package_hook && (melee_step_present() ||
                          startup_hook_insert_before(STARTUP_SECOND_INIT, "weapons", "melee table", melee_table_step));
}
