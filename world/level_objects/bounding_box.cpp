/*
 * Keeps oriented boxes in a pool and answers which destination box holds a point. Each box stores
 * its local bounds, and the world bounds are worked out from them with the position and
 * orientation, so they must be refreshed after a read or a move. The point search uses the world
 * bounds as a quick filter and the turned box as the real test.
 */
#include "world/level_objects/bounding_box.h"

#include "world/level_objects/dummy.h"
#include "world/level_objects/level_object_frame.h"
#include "world/level_objects/node_geometry.h"
#include "world/object_attach.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr level_object_class_info CLASS_INFO = {"object_bounding_box", BOUNDING_BOX_TYPE, BOUNDING_BOX_CAPACITY,
                                                LEVEL_OBJECT_KIND_PLACED};
level_object_pool<object_bounding_box, BOUNDING_BOX_CAPACITY> g_pool("object_bounding_box");

object* pool_alloc() { return g_pool.alloc(); }
int pool_used() { return g_pool.used(); }

// The kinds' name table (32 entries in the game; two are named).
constexpr const char* KIND_NAMES[] = {"None", "GPS Target"};

// The index in the name table is the kind, so the table's order must match the BOUNDING_BOX_KIND
// constants: "GPS Target" is entry 1. A missing or unknown name gives the kind none.
int32_t kind_from_block(const prop_block* block) {
  char name[64] = "";
  if (!level_object_read_string(block, pk_bounding_box_type, name, sizeof name)) return BOUNDING_BOX_KIND_NONE;
  for (int32_t i = 0; i < static_cast<int32_t>(sizeof KIND_NAMES / sizeof KIND_NAMES[0]); ++i)
    if (level_object_same_name(KIND_NAMES[i], name)) return i;
  return BOUNDING_BOX_KIND_NONE;
}

// The six numbers are the minimum corner followed by the maximum corner. If they cannot be read as
// finite values, the box keeps its default bounds.
void read_local_box(bbox* out, const prop_block* block) {
  float v[6] = {};
  *out = bbox{};
  if (!level_object_read_finite(block, pk_bb, v, 6)) return;
  out->min = {v[0], v[1], v[2]};
  out->max = {v[3], v[4], v[5]};
}

node_damage_region region_of(const object_bounding_box* b) {
  return {b->local_bounds.min, b->local_bounds.max, b->position, b->orientation};
}

void refresh_world_bounds(object_bounding_box* b) {
  node_region_world_box(region_of(b), &b->world_bounds.min, &b->world_bounds.max);
}

}  // namespace

void level_object_mark_zone_read(object* o) {
  // For the handle 0x12ff0003 the shift leaves 0x12ff and the mask 0xff, so the flag is set;
  // 0x12040003 gives 0x04 and is left alone.
  if (o && ((o->handle >> 16) & 0xffu) == 0xffu) o->flags_a |= OBJECT_A_NOT_IN_ZONE_STATE;
}

void object_bounding_box::release() { g_pool.release(this); }

object_bounding_box* bounding_box_from_object(object* o) { return level_object_cast(o, g_pool, BOUNDING_BOX_TYPE); }
object_bounding_box* bounding_box_from_handle(object_handle handle) {
  return bounding_box_from_object(object_from_handle(handle));
}

bool object_bounding_box::serialize_prop_block(prop_block* block, bool read) {
  if (!object::serialize_prop_block(block, read)) return false;
  if (!read) {
    const float v[6] = {local_bounds.min.x, local_bounds.min.y, local_bounds.min.z,
                        local_bounds.max.x, local_bounds.max.y, local_bounds.max.z};
    // The order must stay the one read_local_box expects.
    return prop_block_set_value(block, pk_bb.hash, v, sizeof v);
  }
  read_local_box(&local_bounds, block);
  kind = kind_from_block(block);
  // This has to follow both the base read and the local box, since the world bounds are built from
  // them.
  refresh_world_bounds(this);
  level_object_mark_zone_read(this);
  return true;
}

void object_bounding_box::get_world_bbox(vector3* min, vector3* max) {
  *min = world_bounds.min;
  *max = world_bounds.max;
}

void object_bounding_box::get_local_bbox(vector3* min, vector3* max) {
  *min = local_bounds.min;
  *max = local_bounds.max;
}

// A box without a living parent object to ask is reported as not dead.
bool object_bounding_box::is_dead() {
  object* parent = object_from_handle(parent_handle);
  return parent && parent->is_dead();
}

// The object's own move refreshes the spatial entry from get_world_bbox: the turned box is
// computed first.
void object_bounding_box::set_transform(const vector3& new_position, const matrix33& new_orientation, bool move_body) {
  position = new_position;
  orientation = new_orientation;
  refresh_world_bounds(this);
  object::set_transform(new_position, new_orientation, move_body);
}

bool bounding_box_gps_point(object_bounding_box* box, vector3* out) {
  if (!box || box->kind != BOUNDING_BOX_KIND_GPS_TARGET) return false;
  // Direct children are walked in list order, so a dummy deeper in the tree is not found. The
  // output may be null when the caller just wants to know whether a point exists.
  for (object* child = box->first_child; child; child = object_next_child(box, child))
    if (dummy_from_object(child)) {
      if (out) *out = child->position;
      return true;
    }
  return false;
}

object_bounding_box* bounding_box_find_gps_target(const vector3& point) {
  for (object_bounding_box* b = g_pool.first(); b; b = g_pool.next(b)) {
    if (b->kind != BOUNDING_BOX_KIND_GPS_TARGET || b->handle == OBJECT_HANDLE_NONE) continue;
    const bbox& w = b->world_bounds;
    // Points on a face pass this filter. It is wider than the box: a square of half size 1 turned
    // by 45 degrees has world bounds reaching 1.41, so (1.3, 1.3) in its plane gets through here
    // and is turned down by the region test below.
    if (point.x < w.min.x || point.y < w.min.y || point.z < w.min.z || point.x > w.max.x || point.y > w.max.y ||
        point.z > w.max.z)
      continue;
    if (node_region_contains(region_of(b), point)) return b;
  }
  return nullptr;
}

uint32_t bounding_box_block_check(const prop_block* block) {
  bbox local;
  read_local_box(&local, block);
  const float sum = local.min.x + local.max.x;
  // The comparison with itself fails just for a value that is not a number. A "GPS Target" block
  // with a good box gives 1 + 1 = 2.
  return static_cast<uint32_t>(kind_from_block(block)) + (sum == sum ? 1u : 0u);
}

bool bounding_box_class_install() {
  return level_object_class_register(CLASS_INFO, pool_alloc, pool_used,
                                     level_object_pool<object_bounding_box, BOUNDING_BOX_CAPACITY>::BYTES);
}
