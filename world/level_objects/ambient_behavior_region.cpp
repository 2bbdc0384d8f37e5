/*
 * Keeps a fixed pool of spherical regions and answers which behaviour list applies at a point.
 * Loading turns a block's list name into an index through the region hooks, so the point query
 * only compares distances and returns a stored number. The pool callbacks and class details reach
 * the level object system through the install function, which has to run before blocks of this
 * class can become objects.
 */
#include "world/level_objects/ambient_behavior_region.h"

#include "world/level_objects/level_object_frame.h"
#include "world/level_objects/level_region_hooks.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr level_object_class_info CLASS_INFO = {"object_ambient_behavior_region", AMBIENT_BEHAVIOR_REGION_TYPE,
                                                AMBIENT_BEHAVIOR_REGION_CAPACITY, LEVEL_OBJECT_KIND_PLACED};
level_object_pool<object_ambient_behavior_region, AMBIENT_BEHAVIOR_REGION_CAPACITY> g_pool(
    "object_ambient_behavior_region");

object* pool_alloc() { return g_pool.alloc(); }
int pool_used() { return g_pool.used(); }

constexpr size_t BEHAVIOR_NAME_MAX = 64;

// The two fields a block gives: the list named by "behavior" and the radius.
void read_fields(const prop_block* block, float* radius, int32_t* behavior) {
  // An absent, empty or unknown name ends as -1; the hook is not asked about an empty one.
  char name[BEHAVIOR_NAME_MAX] = "";
  *behavior = level_object_read_string(block, pk_behavior, name, sizeof name) && name[0]
                  ? level_region_hooks_get().ambient_behavior_find(name)
                  : -1;
  float r = 0.0f;
  // A negative radius is dropped and the caller's value stays, which is 0 for both callers here.
  if (level_object_read_float(block, pk_outer_radius, &r) && r >= 0.0f) *radius = r;
}

}  // namespace

void object_ambient_behavior_region::release() { g_pool.release(this); }

object_ambient_behavior_region* ambient_behavior_region_from_object(object* o) {
  return level_object_cast(o, g_pool, AMBIENT_BEHAVIOR_REGION_TYPE);
}

bool object_ambient_behavior_region::serialize_prop_block(prop_block* block, bool read) {
  if (!object::serialize_prop_block(block, read)) return false;
  // Saving writes the radius alone, since the object keeps the list's index and not its name.
  if (!read) return level_object_write_float(block, pk_outer_radius, outer_radius);
  outer_radius = 0.0f;
  read_fields(block, &outer_radius, &behavior);
  return true;
}

int ambient_behavior_region_at(const vector3& point) {
  world& w = world_main();
  if (!w.objects) return -1;
  const world_object_list& list = w.type_lists[AMBIENT_BEHAVIOR_REGION_TYPE];
  for (int i = 0; i < list.count; ++i) {
    const object_ambient_behavior_region* r = ambient_behavior_region_from_object(w.objects[list.items[i]]);
    // Squared values avoid a square root: radius 5 accepts a squared distance up to 25. Where
    // spheres overlap, list order decides, not the nearest centre, and a region without a list
    // still answers with its -1.
    if (r && vector3_distance_squared(r->position, point) <= r->outer_radius * r->outer_radius) return r->behavior;
  }
  return -1;
}

uint32_t ambient_behavior_region_block_check(const prop_block* block) {
  float radius = 0.0f;
  int32_t behavior = -1;
  read_fields(block, &radius, &behavior);
  // The sum is unsigned so that it may wrap: behaviour -1 with a positive radius gives 0, and with
  // radius 0 gives 4294967295.
  return static_cast<uint32_t>(behavior) + (radius > 0.0f ? 1u : 0u);
}

bool ambient_behavior_region_class_install() {
  return level_object_class_register(
      CLASS_INFO, pool_alloc, pool_used,
      level_object_pool<object_ambient_behavior_region, AMBIENT_BEHAVIOR_REGION_CAPACITY>::BYTES);
}
