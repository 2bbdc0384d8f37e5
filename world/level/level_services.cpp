#include "world/level/level_services.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/message.h"
#include "world/level/level_physics_hooks.h"
#include "world/level/terrain.h"
#include "world/level_objects/zone_object.h"
#include "world/nav_hooks.h"
#include "world/object_classes.h"
#include "world/zone_physics.h"

namespace {

obj_zone* as_zone(object* o) { return zone_object_cast(o); }

// The lowest point of the terrain: the bottom of its lowest piece, the origin's height without any.
float terrain_lowest(const terrain_record* r) {
  float lowest = r->origin.y;
  bool any = false;
  for (const terrain_patch& p : r->patches) {
    lowest = any ? std::min(lowest, p.box_min.y) : p.box_min.y;
    any = true;
  }
  return lowest;
}

// The terrain's file name: the zone's "terrain_file_name" with its extension replaced.
void terrain_name_of(const char* file_name, char* out, size_t size) {
  const char* dot = strrchr(file_name, '.');
  const size_t stem = dot ? size_t(dot - file_name) : strlen(file_name);
  // A name too long for the table finds no terrain.
  if (snprintf(out, size, "%.*s.cterrain_pc", static_cast<int>(stem), file_name) >= static_cast<int>(size))
    out[0] = '\0';
}

void release_body(body_handle* body) {
  if (*body != BODY_NONE) level_physics_hooks_get().body_release(*body);
  *body = BODY_NONE;
}

}  // namespace

bool obj_zone_terrain_set_up(object* zone_object) {
  obj_zone* zone = as_zone(zone_object);
  if (!zone) return false;
  if (zone->terrain_attached) return true;
  char name[sizeof zone->terrain_file_name];
  terrain_name_of(zone->terrain_file_name, name, sizeof name);
  zvk_terrain* terrain = terrain_find(name);
  if (!terrain) {
    msg_set("zone object: terrain \"%s\" is not loaded", name);
    return false;
  }
  terrain_attach(terrain, zone);
  terrain_record* r = terrain->record;
  const level_physics_hooks& physics = level_physics_hooks_get();
  // The ground lies from the zone's minimum corner; the other collision shapes from its position.
  zone->ground_body = physics.terrain_body_create(r->ground_shape, r->origin, zone);
  zone->collision_body = physics.terrain_body_create(r->first_collision_model, zone->position, zone);
  for (terrain_collision_entry& e : r->collision_entries) {
    if (e.model < 0 || e.body != BODY_NONE) continue;
    e.body = physics.terrain_body_create(e.model, zone->position, zone);
    if (e.body != BODY_NONE) physics.shape_reference(e.model);
  }
  int column, row;
  const vector3 inside = r->origin + vector3{1.0f, 0.0f, 1.0f};
  if (zone->ground_body != BODY_NONE && zone_cell_at(inside.x, inside.z, &column, &row))
    zone_terrain_body_set(column, row, zone->ground_body);
  zone->nav.owner = zone;
  zone->nav.handle = zone->handle;
  zone->nav.zone_index = zone->cell;
  if (!nav_hooks_get().zone_meshes_attach(&zone->nav, r->nav_meshes[0].get(), r->nav_meshes[1].get()))
    debug_printf("*** Warning: %s ***\n", thread_scratch_text());
  zone->occluder_count = static_cast<int>(r->occluder_instances.size());
  // MINIMAL: the multiplayer modes subsystem: the multiplayer game (or game-state override) whose
  // floor phantom spans the whole world; the phantom spans the zone's box.
  zone_create_floor_phantom(zone, terrain_lowest(r), false);
  zone->terrain_attached = true;
  return true;
}

bool obj_zone_check_set_up(object* zone_object) {
  const obj_zone* zone = as_zone(zone_object);
  if (!zone) {
    msg_set("not a zone object");
    return false;
  }
  if (zone->terrain_attached) return true;
  char name[sizeof zone->terrain_file_name];
  terrain_name_of(zone->terrain_file_name, name, sizeof name);
  msg_set("zone object: terrain \"%s\" is not loaded", name);
  return false;
}

void obj_zone_unload(object* zone_object) {
  obj_zone* zone = as_zone(zone_object);
  if (!zone || !zone->terrain_attached) return;
  char name[sizeof zone->terrain_file_name];
  terrain_name_of(zone->terrain_file_name, name, sizeof name);
  if (zvk_terrain* terrain = terrain_find(name)) {
    const vector3 inside = terrain->record->origin + vector3{1.0f, 0.0f, 1.0f};
    int column, row;
    if (zone_cell_at(inside.x, inside.z, &column, &row) && zone_terrain_body(column, row) == zone->ground_body)
      zone_terrain_body_set(column, row, BODY_NONE);
    terrain_detach(terrain);  // with the further bodies and their holds on the shapes
  }
  release_body(&zone->ground_body);
  release_body(&zone->collision_body);
  nav_hooks_get().zone_meshes_detach(&zone->nav);
  zone_floor_phantom_free(zone);
  zone->occluder_count = 0;
  zone->terrain_attached = false;
}
