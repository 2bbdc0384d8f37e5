/*
 * Works in two separate steps. Collecting walks the subzones of a zone's terrain and offers each
 * drawn piece to a target_list, which filters by the sphere and stops at the caller's capacity.
 * Applying takes the filled array and places one resized copy of a request on each entry. The
 * array belongs to the caller and holds plain instance pointers, so it is only good while those
 * instances exist.
 */
#include "effects/zone_decals.h"

#include <algorithm>
#include <cstring>

#include "render/resources/renderable_instance.h"
#include "render/scene/decal_request.h"
#include "render/scene/decals.h"
#include "render/terrain/rl_instance.h"
#include "world/level/terrain.h"
#include "world/level_objects/zone_object.h"
#include "world/object.h"
#include "world/object_classes.h"

namespace {

// Packs a slot and a placement into one piece number: slot 3, placement 5 gives 3 * 256 + 5 = 773.
// The collecting loop stops at this many placements, since placement 256 of slot 3 would read as
// placement 0 of slot 4.
constexpr int PLACEMENTS_PER_SLOT = 256;

// The drawn instance of a record, when it is a renderable one.
rl_renderable_instance* drawn_instance(const rl_instance* record) {
  if (!record || !record->used || record->hidden_all) return nullptr;
  return dynamic_cast<rl_renderable_instance*>(record->drawn);
}

// Whether the instance's world box meets the sphere; out-of-date bounds are refreshed first.
bool meets_sphere(rl_renderable_instance* instance, const vector3& centre, float radius) {
  if (instance->flags & RL_ENTITY_BOUNDS_DIRTY) rl_scene_entity_refresh_world_bounds(instance);
  vector3 min, max;
  bounding_volume_to_bbox(instance->world_bounds, min, max);
  // The box point nearest the centre: with x from 0 to 10 and a centre at 13 it is 10, 3 away. A
  // centre inside the box gives distance 0, and a box that just touches the sphere counts.
  const vector3 nearest{std::clamp(centre.x, min.x, max.x), std::clamp(centre.y, min.y, max.y),
                        std::clamp(centre.z, min.z, max.z)};
  return vector3_distance_squared(nearest, centre) <= radius * radius;
}

struct target_list {
  zone_decal_target* out;
  int capacity;
  int count = 0;
  void offer(int kind, int piece, const rl_instance* record, const vector3& centre, float radius) {
    rl_renderable_instance* instance = drawn_instance(record);
    // The capacity is tested first, so a full list refreshes no more bounds.
    if (count >= capacity || !instance || !meets_sphere(instance, centre, radius)) return;
    out[count++] = {kind, piece, instance};
  }
};

}  // namespace

int zone_decal_targets_collect(object* zone, const vector3& centre, float radius, zone_decal_target* out,
                               int capacity) {
  // The type and class name checks come before the static_cast below, which checks nothing itself.
  if (!zone || !out || capacity <= 0 || zone->type != OBJECT_TYPE_ZONE ||
      std::strcmp(zone->get_class_name(), "obj_zone") != 0)
    return 0;
  const zvk_terrain* terrain = terrain_find(static_cast<obj_zone*>(zone)->terrain_file_name);
  const terrain_record* r = terrain ? terrain->record : nullptr;
  // A terrain found by file name may be tied to another zone object; that one yields no targets.
  if (!r || r->zone_object != zone) return 0;
  target_list list{out, capacity};
  for (int slot = 0; slot < TERRAIN_PATCHES; ++slot) {
    const terrain_subzone* subzone = r->subzones[slot];
    if (!subzone || !subzone->attached || !subzone->record) continue;
    const subzone_record& s = *subzone->record;
    for (size_t i = 0; i < s.placements.size() && i < PLACEMENTS_PER_SLOT; ++i)
      list.offer(ZONE_DECAL_KIND_TERRAIN, slot * PLACEMENTS_PER_SLOT + static_cast<int>(i), s.placements[i].instance,
                 centre, radius);
    // The piece here is the index within one mesh record, so two records can give the same number.
    for (const subzone_mesh_record& m : s.mesh_records)
      for (size_t i = 0; i < m.instances.size(); ++i)
        list.offer(ZONE_DECAL_KIND_STATIC_MESH, static_cast<int>(i), m.instances[i], centre, radius);
  }
  return list.count;
}

int32_t zone_decal_targets_apply(const zone_decal_target* list, int count, const decal_request* request, float size) {
  if (!list || !request || count <= 0) return -1;
  decal_request sized = *request;
  if (size > 0.0f) {
    const float larger = std::max(sized.size_x, sized.size_y);
    // Scales both sides alike to keep the proportions: a 2 x 1 request with size 4 gets scale 2
    // and becomes 4 x 2. A request without a positive side keeps scale 1, which avoids dividing by
    // zero.
    const float scale = larger > 0.0f ? size / larger : 1.0f;
    sized.size_x *= scale;
    sized.size_y *= scale;
  }
  // Every call gets the same variable, which is how the decals come under one handle.
  int32_t group = -1;
  for (int i = 0; i < count; ++i)
    if (list[i].instance) rl_decal_create(&sized, &group, list[i].instance);
  return group;
}
