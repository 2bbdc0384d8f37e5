#include "world/level/level_services.h"

#include <cstring>

#include "base/message.h"
#include "world/level/level_physics_hooks.h"
#include "world/level/terrain.h"
#include "world/nav_hooks.h"
#include "world/object_classes.h"
#include "world/zone_physics.h"

namespace {

obj_zone* as_zone(object* o) {
  return o && strcmp(o->get_class_name(), "obj_zone") == 0 ? static_cast<obj_zone*>(o) : nullptr;
}

void release_body(body_handle* body) {
  if (*body != BODY_NONE) level_physics_hooks_get().body_release(*body);
  *body = BODY_NONE;
}

}  // namespace

bool obj_zone_activate(object* zone_object) {
  obj_zone* zone = as_zone(zone_object);
  if (!zone) return false;
  if (zone->terrain_attached) return true;
  zvk_terrain* terrain = terrain_find(zone->terrain_file_name);
  if (!terrain) {
    msg_set("zone object: terrain \"%s\" is not loaded", zone->terrain_file_name);
    return false;
  }
  terrain_attach(terrain, zone);
  const terrain_record* r = terrain->record;
  const level_physics_hooks& physics = level_physics_hooks_get();
  zone->ground_body = physics.terrain_body_create(r->ground_shape, r->origin, zone);
  zone->collision_body = physics.terrain_body_create(r->first_collision_model, r->origin, zone);
  int column, row;
  const vector3 inside = r->origin + vector3{1.0f, 0.0f, 1.0f};
  if (zone->ground_body != BODY_NONE && zone_cell_at(inside.x, inside.z, &column, &row))
    zone_terrain_body_set(column, row, zone->ground_body);
  zone->nav.owner = zone;
  zone->nav.handle = zone->handle;
  zone->nav.zone_index = zone->cell;
  if (!nav_hooks_get().zone_meshes_attach(&zone->nav, r->nav_meshes[0].get(), r->nav_meshes[1].get()))
    debug_printf("*** Warning: %s ***\n", thread_scratch_text());
  zone->terrain_attached = true;
  return true;
}

void obj_zone_unload(object* zone_object) {
  obj_zone* zone = as_zone(zone_object);
  if (!zone || !zone->terrain_attached) return;
  if (zvk_terrain* terrain = terrain_find(zone->terrain_file_name)) {
    const vector3 inside = terrain->record->origin + vector3{1.0f, 0.0f, 1.0f};
    int column, row;
    if (zone_cell_at(inside.x, inside.z, &column, &row) && zone_terrain_body(column, row) == zone->ground_body)
      zone_terrain_body_set(column, row, BODY_NONE);
    terrain_detach(terrain);
  }
  release_body(&zone->ground_body);
  release_body(&zone->collision_body);
  nav_hooks_get().zone_meshes_detach(&zone->nav);
  zone->terrain_attached = false;
}
