/*
 * Keeps a pool of typed points and, for the barricade type, builds a mover with two cover nodes
 * when asked. The type comes from a property block, as a number or as a name looked up in a table,
 * and a block that gives neither makes the read fail. Spawning first searches the dummy's
 * descendants for a building mover, and finding one stops a second build. The new mover comes from
 * a hook and is then handed to both cover nodes as their parent.
 */
#include "world/level_objects/dummy.h"

#include "base/message.h"
#include "world/level_objects/bounding_box.h"
#include "world/level_objects/level_object_frame.h"
#include "world/level_objects/level_placed_hooks.h"
#include "world/object_attach.h"
#include "world/object_type_registry.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr level_object_class_info CLASS_INFO = {"object_dummy", DUMMY_TYPE, DUMMY_CAPACITY, LEVEL_OBJECT_KIND_PLACED};
level_object_pool<object_dummy, DUMMY_CAPACITY> g_pool("object_dummy");

object* pool_alloc() { return g_pool.alloc(); }
int pool_used() { return g_pool.used(); }

// The dummy types' name table (32 entries in the game; eleven are named).
constexpr const char* TYPE_NAMES[] = {"None",        "Demolition",  "Smoke Plume",     "Reinforced_Fence",
                                      "Barricade",   "Rally",       "Air Bomb",        "Cutscene",
                                      "Demo Master", "VRail Spawn", "Tech Reponse Pos"};
constexpr int32_t TYPE_NAME_COUNT = static_cast<int32_t>(sizeof TYPE_NAMES / sizeof TYPE_NAMES[0]);

constexpr uint8_t BUILDING_MOVER_SUBTYPE = 1;
constexpr uint8_t BARRICADE_MOVER_FLAGS = OBJECT_A_REMOVE_ON_STREAM_OUT | OBJECT_A_NOT_IN_ZONE_STATE;  // 0xa0
constexpr int BARRICADE_MOVERS_MAX = 4;
constexpr float COVER_DISTANCE = 2.0f;

// The number wins and is returned as it stands, without a check against the name table; the name
// is tried when no number can be read. A match returns its index, so "Barricade" gives 4, and the
// table order has to stay in step with dummy_kind.
int32_t type_from_block(const prop_block* block) {
  int32_t type = -1;
  if (level_object_read_i32(block, pk_dummy_type_internal, &type)) return type;
  char name[64] = "";
  if (!level_object_read_string(block, pk_dummy_type, name, sizeof name)) return -1;
  for (int32_t i = 0; i < TYPE_NAME_COUNT; ++i)
    if (level_object_same_name(TYPE_NAMES[i], name)) return i;
  return -1;
}

// The cover nodes' block: 70 degrees defensive and 60 offensive on both sides, low cover that
// fires over the top ("binary_flags" 0x0180).
bool cover_block(prop_block* block, const vector3& position, const matrix33& orientation) {
  const float defensive = 70.0f, offensive = 60.0f;
  const uint16_t flags = 0x0180;
  return prop_block_make_transform(position, block, orientation, nullptr) &&
         prop_block_set_value(block, pk_def_angle_left.hash, &defensive, sizeof defensive) &&
         prop_block_set_value(block, pk_def_angle_right.hash, &defensive, sizeof defensive) &&
         prop_block_set_value(block, pk_off_angle_left.hash, &offensive, sizeof offensive) &&
         prop_block_set_value(block, pk_off_angle_right.hash, &offensive, sizeof offensive) &&
         prop_block_set_value(block, pk_binary_flags.hash, &flags, sizeof flags);
}

bool cover_node_at(object* mover, const vector3& position, const matrix33& orientation) {
  prop_block block;
  world& w = world_main();
  // The chain stops before object_create when a property cannot be set, and the block is freed on
  // either outcome. The mover supplies both the zone and the parent handle.
  const bool made = cover_block(&block, position, orientation) &&
                    object_create(&w, object_type_id("cover_node"), &block, zone_from_handle(mover->handle, &w),
                                  mover->handle) != nullptr;
  prop_block_free(&block);
  return made;
}

}  // namespace

bool object_is_building_mover(const object* o) {
  return o && o->type == OBJECT_TYPE_MOVER && o->subtype == BUILDING_MOVER_SUBTYPE;
}

void object_dummy::release() { g_pool.release(this); }

object_dummy* dummy_from_object(object* o) { return level_object_cast(o, g_pool, DUMMY_TYPE); }
object_dummy* dummy_from_handle(object_handle handle) { return dummy_from_object(object_from_handle(handle)); }

bool object_dummy::serialize_prop_block(prop_block* block, bool read) {
  if (!object::serialize_prop_block(block, read)) return false;
  // Writing stores the number alone, so a dummy that was read by name goes back out by number.
  if (!read) return level_object_write_i32(block, pk_dummy_type_internal, dummy_type);
  dummy_type = type_from_block(block);
  if (dummy_type < 0) {
    msg_set("dummy 0x%08x: no \"dummy_type_internal\" and no known \"dummy_type\"", handle);
    return false;
  }
  level_object_mark_zone_read(this);
  return true;
}

void object_dummy::on_parent_event(int event) {
  if (event == PARENT_EVENT_DESTROYED) object_destroy(this, &world_main(), false);
}

bool dummy_collect_movers(object* o, object** list, int capacity, int* count, dummy_mover_filter filter, void* user) {
  if (!o || !count) return false;
  for (object* child = o->first_child; child; child = object_next_child(o, child)) {
    // Checked before each append, so nothing is written past the capacity. With room for 4 and 3
    // already counted, one more match fills the list, and the true result then ends the recursion
    // at every level. The starting object itself is not tested.
    if (*count >= capacity) return true;
    if (object_is_building_mover(child) && (!filter || filter(child, user))) list[(*count)++] = child;
    if (dummy_collect_movers(child, list, capacity, count, filter, user)) return true;
  }
  return *count >= capacity;
}

bool dummy_spawn_barricade(object_dummy* dummy) {
  // A null dummy or one of another type counts as success, since there is nothing to build.
  if (!dummy || (dummy->dummy_type != DUMMY_REINFORCED_FENCE && dummy->dummy_type != DUMMY_BARRICADE)) return true;
  object* movers[BARRICADE_MOVERS_MAX];
  int found = 0;
  dummy_collect_movers(dummy, movers, BARRICADE_MOVERS_MAX, &found, nullptr, nullptr);
  // A reinforced fence builds nothing.
  if (found > 0 || dummy->dummy_type == DUMMY_REINFORCED_FENCE) return true;
  const object_handle made = level_placed_hooks_get().mover_create_from_chunk(DUMMY_BARRICADE_CHUNK, dummy->position,
                                                                              dummy->orientation, dummy->handle);
  object* mover = object_from_handle(made);
  if (!mover) return false;
  mover->flags_a |= BARRICADE_MOVER_FLAGS;
  // One node in front facing the barricade, one behind with its orientation.
  matrix33 facing = dummy->orientation;
  // Negating two axes is a half turn about the third and keeps the matrix a rotation; negating one
  // would mirror it. For a dummy at the origin with forward (0, 0, 1), the first node stands at
  // (0, 0, 2) looking along (0, 0, -1), the second at (0, 0, -2) looking along (0, 0, 1).
  facing.right = -facing.right;
  facing.forward = -facing.forward;
  const vector3 ahead = dummy->orientation.forward * COVER_DISTANCE;
  return cover_node_at(mover, dummy->position + ahead, facing) &&
         cover_node_at(mover, dummy->position - ahead, dummy->orientation);
}

int32_t dummy_block_check(const prop_block* block) { return type_from_block(block); }

bool dummy_class_install() {
  return level_object_class_register(CLASS_INFO, pool_alloc, pool_used,
                                     level_object_pool<object_dummy, DUMMY_CAPACITY>::BYTES);
}
