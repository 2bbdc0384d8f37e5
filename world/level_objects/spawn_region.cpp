/*
 * Keeps box-shaped regions that say whether a character or vehicle of a given team may spawn.
 * Objects come from one fixed pool, whose hooks are handed to the class registry at install. A
 * property block is parsed into plain values, which a region then copies into itself and the block
 * check tests without creating an object. The acceptance test reads those fields together with the
 * state of the parent object, but does not test position.
 */
#include "world/level_objects/spawn_region.h"

#include "base/message.h"
#include "world/level_objects/level_object_frame.h"
#include "world/level_objects/region_shapes.h"
#include "world/prop_keys.h"
#include "world/team.h"
#include "world/world.h"

namespace {

constexpr level_object_class_info CLASS_INFO = {"object_spawn_region", SPAWN_REGION_TYPE, SPAWN_REGION_CAPACITY,
                                                LEVEL_OBJECT_KIND_PLACED};
level_object_pool<object_spawn_region, SPAWN_REGION_CAPACITY> g_pool("object_spawn_region");

object* pool_alloc() { return g_pool.alloc(); }
int pool_used() { return g_pool.used(); }

struct region_values {
  bbox box{};
  int32_t team = -1;
  uint8_t flags = 0;
};

// The box, the two kind flags (both set means neither) and the team of a block.
region_values read_values(const prop_block* block) {
  region_values v;
  region_read_box(block, &v.box);
  bool npc_only = false, vehicle_only = false;
  level_object_read_bool(block, pk_npc_only, &npc_only);
  level_object_read_bool(block, pk_vehicle_only, &vehicle_only);
  // Inequality acts as exclusive or: npc_only alone gives the NPC flag, vehicle_only alone the
  // vehicle flag, and two equal values leave flags at 0.
  if (npc_only != vehicle_only) v.flags |= npc_only ? SPAWN_REGION_NPC_ONLY : SPAWN_REGION_VEHICLE_ONLY;
  char name[64];
  // Without a team string the team stays -1, which spawn_region_accepts treats as open to every
  // team.
  if (level_object_read_string(block, pk_team, name, sizeof name)) v.team = team_from_name(name);
  return v;
}

}  // namespace

void object_spawn_region::release() { g_pool.release(this); }

object_spawn_region* spawn_region_from_object(object* o) { return level_object_cast(o, g_pool, SPAWN_REGION_TYPE); }
object_spawn_region* spawn_region_from_handle(object_handle handle) {
  return spawn_region_from_object(object_from_handle(handle));
}

bool object_spawn_region::serialize_prop_block(prop_block* block, bool read) {
  if (!read) return object::serialize_prop_block(block, false) && region_write_box(block, local_box);
  if (!object::serialize_prop_block(block, true)) return false;
  // Reset before the handle check, so a refused region is left with empty boxes, no flags and team
  // -1.
  local_box = region_box = bbox{};
  region_flags = 0;
  team = -1;
  if (!region_handle_is_high_tag(handle)) {
    msg_set("spawn region 0x%08x: only high-tag spawn regions exist", handle);
    return false;
  }
  const region_values v = read_values(block);
  local_box = v.box;
  team = v.team;
  region_flags = v.flags;
  // The world box is derived from the local box and the pose at this moment; code that changes
  // either must compute it again.
  bbox_transform(region_box, local_box, orientation, position);
  return true;
}

void object_spawn_region::on_parent_event(int event) {
  if (event == PARENT_EVENT_DESTROYED) object_destroy(this, &world_main(), false);
}

void object_spawn_region::get_world_bbox(vector3* min, vector3* max) {
  *min = region_box.min;
  *max = region_box.max;
}

void object_spawn_region::get_local_bbox(vector3* min, vector3* max) {
  *min = local_box.min;
  *max = local_box.max;
}

bool spawn_region_accepts(const object_spawn_region* region, int32_t team, bool vehicle) {
  if (!region || (region->region_flags & SPAWN_REGION_DISABLED)) return false;
  // A region with a parent works only while that parent resolves and is alive; one without a
  // parent skips this test.
  if (region->parent_handle != OBJECT_HANDLE_NONE) {
    object* parent = object_from_handle(region->parent_handle);
    if (!parent || parent->is_dead()) return false;
  }
  if (region->team != -1 && region->team != team) return false;
  const bool npc_only = region->region_flags & SPAWN_REGION_NPC_ONLY;
  const bool vehicle_only = region->region_flags & SPAWN_REGION_VEHICLE_ONLY;
  // With only the NPC flag set, a vehicle gets false || !true, so it is refused, while a character
  // passes. With neither flag, or both, the two kinds pass.
  return vehicle ? vehicle_only || !npc_only : npc_only || !vehicle_only;
}

// A result of -1 means either a region without a team or an object that is not a spawn region.
int32_t spawn_region_team(const object* o) {
  const object_spawn_region* r = spawn_region_from_object(const_cast<object*>(o));
  return r ? r->team : -1;
}

// Returns -1 when the box has no extent on some axis. 0 is a valid result: a good box with no kind
// restriction.
int spawn_region_block_check(const prop_block* block) {
  const region_values v = read_values(block);
  return v.box.max.x > v.box.min.x && v.box.max.y > v.box.min.y && v.box.max.z > v.box.min.z ? v.flags : -1;
}

bool spawn_region_class_install() {
  return level_object_class_register(CLASS_INFO, pool_alloc, pool_used,
                                     level_object_pool<object_spawn_region, SPAWN_REGION_CAPACITY>::BYTES);
}
