#include "world/level/level_services.h"

#include <cstring>

#include "base/message.h"
#include "physics/collision_filter.h"
#include "physics/rigid_body.h"
#include "world/level/terrain.h"
#include "world/object_classes.h"
#include "world/zone_physics.h"

namespace {

obj_zone* as_zone(object* o) {
  return o && strcmp(o->get_class_name(), "obj_zone") == 0 ? static_cast<obj_zone*>(o) : nullptr;
}

// A fixed body of a registry shape at the terrain's origin, owned by the zone object.
body_handle terrain_body(int shape, const vector3& origin, object* owner) {
  if (shape < 0) return BODY_NONE;
  physkit_body_create_info info;
  physkit_body_init_defaults(&info);
  info.filter_info = collision_filter_make(2, 1);
  info.position = origin;
  info.orientation = matrix33{};
  info.owner = owner;
  info.shape_kind = PHYSKIT_SHAPE_KIND_REGISTRY_7;
  info.shape_index = shape;
  info.motion_type = 7;
  info.quality_type = 1;
  return physkit_rigid_body_create(info);
}

void release_body(body_handle* body) {
  if (*body != BODY_NONE) physkit_rigid_body_release(*body);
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
  zone->ground_body = terrain_body(r->ground_shape, r->origin, zone);
  zone->collision_body = terrain_body(r->first_collision_model, r->origin, zone);
  int column, row;
  const vector3 inside = r->origin + vector3{1.0f, 0.0f, 1.0f};
  if (zone->ground_body != BODY_NONE && zone_cell_at(inside.x, inside.z, &column, &row))
    zone_terrain_body_set(column, row, zone->ground_body);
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
  zone->terrain_attached = false;
}
