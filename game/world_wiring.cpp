/*
 * Joins the world model to the physics, navigation, destruction, animation, sound and effects code
 * by filling its hook tables. Adapters in the unnamed namespace reshape calls whose signatures
 * differ, for instance turning the world's opaque blocker pointers back into navigation records.
 * The hook tables go in first, then the class pools and the character, weapon and vehicle wiring,
 * and last the start-up steps. Each of these later stages runs only if the one before it
 * succeeded.
 */
#include "game/world_wiring.h"

#include "ai/navigation/ladder_nav.h"
#include "ai/navigation/nav_blockers.h"
#include "ai/navigation/nav_mesh.h"
#include "ai/navigation/nav_obstacles.h"
#include "app/startup.h"
#include "audio/game_sounds.h"
#include "characters/human_anim.h"
#include "characters/human_equipment.h"
#include "destruction/chunk_registry.h"
#include "destruction/destruction_classes.h"
#include "destruction/object_mover.h"
#include "destruction/zvk_mover.h"
#include "effects/explosion_table.h"
#include "game/character_wiring.h"
#include "game/vehicle_services_wiring.h"
#include "game/weapons_wiring.h"
#include "physics/body.h"
#include "physics/casts.h"
#include "physics/collision_filter.h"
#include "physics/contact_listeners.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "render/scene/render_world.h"
#include "script/script_events.h"
#include "script/script_load.h"
#include "ui/front_end_start.h"
#include "ui/input_tags.h"
#include "ui/message_box.h"
#include "weapons/weapon.h"
#include "world/effect_hooks.h"
#include "world/human_actor.h"
#include "world/inventory_items.h"
#include "world/ladder.h"
#include "world/level/level_services.h"
#include "world/level/saved_world.h"
#include "world/level/terrain.h"
#include "world/level/world_startup.h"
#include "world/nav_hooks.h"
#include "world/object_body_hooks.h"
#include "world/weapon_records.h"
#include "world/world.h"
#include "world/world_hooks.h"
#include "world/world_zone.h"

namespace {

constexpr collision_filter_info GROUND_LAYER = collision_filter_make(25, 0);

// Bodies and phantoms of destroyed objects and unloaded zones leave the physics world now; adds
// wait for the next step, which flushes them itself.
void physics_remove_flushes() {
  physics_entity_remove_flush();
  physics_phantom_remove_flush();
}

// A body without this property gets the default hit material, read at the time of the call. The
// result is narrowed to 8 bits, so materials must lie in 0..255; 256 would come back as 0.
uint8_t body_material(body_handle body, int key) {
  return static_cast<uint8_t>(physkit_entity_get_property_or(body, key, physics_default_hit_material));
}

// The ladders' ground test: a ray on the ground layer.
bool ground_ray(const vector3& from, const vector3& to) {
  // Only the cast's yes or no is used; the hit list is there because the cast needs somewhere to
  // put its hits. The filter keeps the ray to the ground layer, so other geometry does not answer
  // for the ground.
  physics_ray_request request;
  request.from = from;
  request.to = to;
  request.filter_info = GROUND_LAYER;
  physics_hit_list hits;
  return physics_ray_cast(&request, &hits);
}

// The ladders ask only of building movers.
float building_damage(object* building) { return static_cast<zvk_mover*>(building)->damage_percent; }
// The cast is unchecked, here and in building_damage, so the caller must pass an object that
// really is a zvk_mover. Any mtype other than 0 counts as moving.
bool building_moves(object* building) { return static_cast<zvk_mover*>(building)->mtype != 0; }

// The render world's re-origin follows the zone under the camera.
// missing: the terrain's box kept by a zone; the zone's bounds stand for it.
bool zone_centre(const vector3& position, vector3* centre) {
  // The centre is the midpoint of the zone's bounds on all three axes: a box from (0, 0, 0) to
  // (200, 40, 100) gives (100, 20, 50).
  const world_zone* zone = zone_from_position(&world_main(), position);
  // A position outside the zones, or in a zone whose objects are not created yet, answers false
  // and leaves the output untouched, so the caller must test the result before using the centre.
  if (zone == nullptr || zone->state != ZONE_STATE_OBJECTS_CREATED) return false;
  *centre = (zone->bounds_min + zone->bounds_max) * 0.5f;
  return true;
}

// The navigation's blockers are its own records; the world holds them as opaque pointers.
void* blocker_create(const vector3& box_min, const vector3& box_max, const matrix33& orientation,
                     const vector3& position, bool wide) {
  // The record's type is lost here, so the pointer may only go back to blocker_refresh and
  // blocker_free, which cast it to nav_blocker again.
  return nav_blocker_create(box_min, box_max, orientation, position, wide);
}
// Takes a new box and width but no orientation or position; those are given only at creation.
void blocker_refresh(void* blocker, const vector3& box_min, const vector3& box_max, bool wide) {
  nav_blocker_refresh(static_cast<nav_blocker*>(blocker), box_min, box_max, wide);
}
void blocker_free(void* blocker) { nav_blocker_free(static_cast<nav_blocker*>(blocker)); }

void install_effects() {
  // Works on a copy of the current table and installs it whole, so effect hooks set elsewhere
  // survive and only the two explosion lookups change.
  world_effect_hooks hooks = world_effect_hooks_get();
  hooks.explosion_from_name = explosion_info_from_name;
  hooks.explosion_from_id = explosion_info_from_id;
  world_effect_hooks_install(hooks);
}

// The table is held by reference here, so each assignment takes effect at once and no install call
// follows, unlike in install_effects.
void install_characters() {
  human_actor_hooks& h = human_actor_hooks_get();
  h.play_action = human_anim_play_action;
  h.set_base_state = human_anim_set_base_state;
  h.action_running = human_anim_action_running;
  h.action_is = human_anim_action_is;
  h.action_finish = human_anim_action_finish;
  h.action_frames = human_anim_action_frames;
  h.base_state_is = human_anim_base_state_is;
  h.blend_to = human_anim_blend_to;
  h.push_away = human_push_away;
  h.equip_selected = human_equip_selected;
  weapon_info_lookup_install(weapon_info_of_handle);
}

void install_later_subsystems() {
  nav_hooks& nav = nav_hooks_get();
  nav.mover_detours_rebuild = object_mover_nav_detours_rebuild;
  nav.mesh_prepare = nav_mesh_prepare;
  nav.zone_meshes_attach = nav_zone_meshes_attach;
  nav.zone_meshes_detach = nav_zone_meshes_detach;
  nav.ladder_points_fix = nav_ladder_points_fix;
  // The three blocker entries belong together: a pointer made by the first is cast by the other
  // two, so replacing one alone would mix record types.
  nav.blocker_create = blocker_create;
  nav.blocker_refresh = blocker_refresh;
  nav.blocker_free = blocker_free;
  saved_world_message_box_install(message_box_show);
}

}  // namespace

bool world_wiring_install_hooks() {
  // Starting from the defaults keeps a usable value in the entries that are not assigned below.
  world_hooks world = world_hooks_defaults();
  world.physics_flush = physics_remove_flushes;
  world.terrain_subzones_attach = terrain_subzones_attach_pass;
  world.terrain_subzones_detach = terrain_subzones_detach_pass;
  world.zone_object_activate = obj_zone_check_set_up;
  world.zone_object_unload = obj_zone_unload;
  world.world_save_begin = world_save_begin;
  world.world_save_finish = world_save_finish;
  world.mover_take_chunk = object_mover_take_chunk;
  world.mover_read_facts = object_mover_read_facts;
  world_hooks_install(world);
  // Filled by position, so the order here must follow the order of the fields in the table's
  // declaration.
  object_body_hooks_install({body_material, physkit_body_set_transform, physkit_body_get_mass, contact_records_drop});
  // The empty braces initialise the whole table, so an entry left unassigned does not hold
  // garbage.
  ladder_hooks ladder{};
  ladder.ground_below = ground_ray;
  ladder.building_damage = building_damage;
  ladder.building_moves = building_moves;
  // The climb's loop: heard everywhere for the local player, at the climber otherwise.
  ladder.foley_loop_start = [](int foley, const vector3& position, bool positioned) {
    // A null position means heard everywhere. The handle returned is what the update and stop
    // entries below take to reach the same sound.
    return game_sounds_play(foley, positioned ? &position : nullptr);
  };
  ladder.foley_loop_update = [](int handle, const vector3& position, float volume) {
    game_sounds_set_position(handle, position);
    game_sounds_set_volume(handle, volume, 0);
  };
  ladder.foley_loop_stop = [](int handle) { game_sounds_stop(handle, 0); };
  ladder.foley_play = [](int foley, const vector3& position) { game_sounds_play(foley, &position); };
  ladder_hooks_install(ladder);
  install_characters();
  install_later_subsystems();
  install_effects();
  render_world_set_zone_centre(zone_centre);
  // Stops at the first failure. The tables installed above stay installed even when this returns
  // false.
  return destruction_classes_install() && character_wiring_install_hooks() && weapons_wiring_install_hooks() &&
         vehicle_classes_wiring_install();
}

// If the hooks fail, no start-up step is added. The last call finds its place by the step name
// "gameplay tables", so that step must be registered already, and renaming it means changing the
// string here.
bool world_wiring_install() {
  // The inventory items' table reader joins the gameplay tables before they load at start-up.
  return world_wiring_install_hooks() && world_startup_register() && chunk_startup_register() &&
         startup_hook_insert_before(STARTUP_SECOND_INIT, "gameplay tables", "inventory items", inventory_items_install);
}
