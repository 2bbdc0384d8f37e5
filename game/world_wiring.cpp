#include "game/world_wiring.h"

#include "app/startup.h"
#include "destruction/chunk_registry.h"
#include "destruction/destruction_classes.h"
#include "destruction/general_mover.h"
#include "destruction/object_mover.h"
#include "destruction/zvk_mover.h"
#include "physics/body.h"
#include "physics/casts.h"
#include "physics/collision_filter.h"
#include "physics/contact_record.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "render/scene/render_world.h"
#include "world/ladder.h"
#include "world/level/level_services.h"
#include "world/level/saved_world.h"
#include "world/level/terrain.h"
#include "world/level/world_startup.h"
#include "world/object_body_hooks.h"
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

uint8_t body_material(body_handle body, int key) {
  return static_cast<uint8_t>(physkit_entity_get_property_or(body, key, physics_default_hit_material));
}

// The ladders' ground test: a ray on the ground layer.
bool ground_ray(const vector3& from, const vector3& to) {
  physics_ray_request request;
  request.from = from;
  request.to = to;
  request.filter_info = GROUND_LAYER;
  physics_hit_list hits;
  return physics_ray_cast(&request, &hits);
}

// The ladders ask only of building movers.
float building_damage(object* building) { return static_cast<zvk_mover*>(building)->damage_percent; }
bool building_moves(object* building) { return static_cast<zvk_mover*>(building)->mtype != 0; }

// The render world's re-origin follows the zone under the camera.
// MINIMAL: the zone's bounds stand for its terrain's until zones keep their terrain's box.
bool zone_centre(const vector3& position, vector3* centre) {
  const world_zone* zone = zone_from_position(&world_main(), position);
  if (zone == nullptr || zone->state != ZONE_STATE_OBJECTS_CREATED) return false;
  *centre = (zone->bounds_min + zone->bounds_max) * 0.5f;
  return true;
}

}  // namespace

bool world_wiring_install_hooks() {
  world_hooks world = world_hooks_defaults();
  world.physics_flush = physics_remove_flushes;
  world.terrain_subzones_attach = terrain_subzones_attach_pass;
  world.terrain_subzones_detach = terrain_subzones_detach_pass;
  world.zone_object_activate = obj_zone_activate;
  world.zone_object_unload = obj_zone_unload;
  world.world_save_begin = world_save_begin;
  world.world_save_finish = world_save_finish;
  world.mover_take_chunk = object_mover_take_chunk;
  world.mover_read_facts = object_mover_read_facts;
  world_hooks_install(world);
  object_body_hooks_install({body_material, physkit_body_set_transform, physkit_body_get_mass, contact_records_drop});
  ladder_hooks_install({ground_ray, building_damage, building_moves});
  render_world_set_zone_centre(zone_centre);
  return destruction_classes_install();
}

bool world_wiring_install() {
  return world_wiring_install_hooks() && world_startup_register() && chunk_startup_register() &&
         startup_hook_insert_before(STARTUP_SECOND_INIT, "characters", "general movers", general_mover_passes_register);
}
