#include "world/level_objects/zone_object.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/hook_table.h"
#include "base/message.h"
#include "world/level_objects/level_object_frame.h"
#include "world/object_names.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"
#include "world/world_zone.h"
#include "world/zone_grid.h"

namespace {

bool no_terrain_steps(object*) {
  msg_set("zone object: no terrain module is installed");
  return false;
}
uint64_t no_phantom(const vector3&, const vector3&) { return 0; }
void no_phantom_move(uint64_t, const vector3&, const vector3&) {}
void no_phantom_release(uint64_t) {}
// Stand-in for tests without the physics layer; the game installs the physics world's box.
void unbounded_world(vector3* min, vector3* max) {
  *min = {-1.0e5f, -1.0e4f, -1.0e5f};
  *max = {1.0e5f, 1.0e4f, 1.0e5f};
}

// Without the level and the physics layer (tests of this folder) a zone object has no terrain and
// no phantom; the game installs both.
constexpr zone_object_hooks DEFAULT_HOOKS = {no_terrain_steps, no_phantom, no_phantom_move, no_phantom_release,
                                             unbounded_world};
zone_object_hooks g_hooks = DEFAULT_HOOKS;

void on_release(obj_zone* zone) { zone_floor_phantom_free(zone); }

constexpr level_object_class_info CLASS_INFO = {"obj_zone", ZONE_OBJECT_TYPE, ZONE_OBJECT_CAPACITY,
                                                LEVEL_OBJECT_KIND_PLACED};
level_object_pool<obj_zone, ZONE_OBJECT_CAPACITY> g_pool("obj_zone", on_release);

object* pool_alloc() { return g_pool.alloc(); }
int pool_used() { return g_pool.used(); }

struct floor_phantom_entry {
  uint64_t phantom = 0;
  bool in_use = false;
};
floor_phantom_entry g_floor[ZONE_FLOOR_PHANTOMS];

}  // namespace

HOOK_TABLE_DEFINE(zone_object_hooks, g_hooks, DEFAULT_HOOKS);

zone_object_hooks& zone_object_hooks_get() { return g_hooks; }
void zone_object_hooks_reset() { g_hooks = DEFAULT_HOOKS; }

// By class name: only the zone object answers it (tools and benches place one outside the pool).
obj_zone* zone_object_cast(object* o) {
  return o && strcmp(o->get_class_name(), "obj_zone") == 0 ? static_cast<obj_zone*>(o) : nullptr;
}

bool zone_object_class_install() {
  return level_object_class_register(CLASS_INFO, pool_alloc, pool_used,
                                     level_object_pool<obj_zone, ZONE_OBJECT_CAPACITY>::BYTES);
}

int zone_objects_used() { return g_pool.used(); }

void obj_zone::release() { g_pool.release(this); }

void obj_zone::get_local_bbox(vector3* min, vector3* max) {
  *min = {-ZONE_HALF_SIZE, -ZONE_HALF_HEIGHT, -ZONE_HALF_SIZE};
  *max = {ZONE_HALF_SIZE, ZONE_HALF_HEIGHT, ZONE_HALF_SIZE};
}

void obj_zone::get_world_bbox(vector3* min, vector3* max) {
  get_local_bbox(min, max);
  *min = *min + position;
  *max = *max + position;
}

bool obj_zone::serialize_prop_block(prop_block* block, bool read) {
  if (!object::serialize_prop_block(block, read)) return false;
  if (!read) return true;
  cell = zone_cell_byte_at(position);
  flags_c |= OBJECT_C_NEVER_COLLECTED;
  ambient_spawn[0] = '\0';
  level_object_read_string(block, pk_ambient_spawn, ambient_spawn, sizeof ambient_spawn);
  if (!level_object_read_string(block, pk_spawn_resource, spawn_resource, sizeof spawn_resource) || !spawn_resource[0])
    strcpy(spawn_resource, "default");
  level_object_read_string(block, pk_terrain_file_name, terrain_file_name, sizeof terrain_file_name);
  object_set_name(this, terrain_file_name);  // the name table keeps the first 46 characters
  level_object_read_float(block, pk_wind_min_speed, &wind_min_speed);
  level_object_read_float(block, pk_wind_max_speed, &wind_max_speed);
  // Without its terrain loaded the zone still reads: it just has no ground, meshes or phantom (the
  // world's zone update says so once the zone's objects are made).
  if (!g_hooks.terrain_set_up(this)) msg_clear();
  return true;
}

bool obj_zone::stream_in_out(bool in) {
  // The ambient population's navpoint index follows the loaded zones on its own (it adds a zone's
  // regions once its objects are made), so streaming in has nothing to tell it.
  return object::stream_in_out(in);
}

bool obj_zone::take_hit(object_handle, float, const vector3*, const vector3*, object_handle, int, int) { return false; }

uint8_t obj_zone::get_surface_material(const vector3& point, body_handle body) {
  if (!surface.bits || body == BODY_NONE || body != ground_body) return object::get_hit_material(0, 0, body);
  vector3 min, max;
  get_world_bbox(&min, &max);
  // Rounded to the nearest metre and held to the map, so a point outside reads the edge texel.
  const auto texel = [](float metres) {
    const float clamped = std::clamp(std::round(metres), 0.0f, 510.0f);
    return std::isfinite(clamped) ? static_cast<int>(clamped) : 0;
  };
  const int column = texel(point.x - min.x);
  const int row = texel(point.z - min.z);
  const int index = row * ZONE_SURFACE_SIDE + column;
  const int value = (surface.bits[index / 4] >> ((index % 4) * 2)) & 3;
  return surface.materials[value];
}

int zone_create_floor_phantom(obj_zone* zone, float lowest, bool whole_world) {
  if (!zone) return -1;
  vector3 world_min, world_max, min, max;
  g_hooks.world_box(&world_min, &world_max);
  if (whole_world) {
    min = world_min + vector3{1.0f, 0.0f, 1.0f};
    max = world_max - vector3{1.0f, 0.0f, 1.0f};
  } else {
    zone->get_world_bbox(&min, &max);
  }
  min.y = world_min.y + 1.0f;
  max.y = lowest - 10.0f;
  for (int i = 0; i < ZONE_FLOOR_PHANTOMS; ++i) {
    floor_phantom_entry& e = g_floor[i];
    if (e.in_use) continue;
    if (e.phantom)
      g_hooks.floor_phantom_move(e.phantom, min, max);
    else
      e.phantom = g_hooks.floor_phantom_create(min, max);
    e.in_use = true;
    zone->floor_phantom_slot = i;
    return i;
  }
  zone->floor_phantom_slot = -1;
  return -1;
}

uint64_t zone_floor_phantom(int slot) { return slot >= 0 && slot < ZONE_FLOOR_PHANTOMS ? g_floor[slot].phantom : 0; }

void zone_floor_phantom_free(obj_zone* zone) {
  if (!zone || zone->floor_phantom_slot < 0 || zone->floor_phantom_slot >= ZONE_FLOOR_PHANTOMS) return;
  g_floor[zone->floor_phantom_slot].in_use = false;
  zone->floor_phantom_slot = -1;
}

void zone_floor_phantoms_release() {
  for (floor_phantom_entry& e : g_floor) {
    if (e.phantom) g_hooks.floor_phantom_release(e.phantom);
    e = {};
  }
}

bool zone_at_position_active(const vector3& position) {
  const world_zone* zone = zone_from_position(&world_main(), position);
  if (!zone || zone->state != ZONE_STATE_OBJECTS_CREATED) return false;
  const obj_zone* z = zone_object_cast(zone->zone_object);
  return z && z->terrain_attached && !z->is_being_destroyed();
}
