/*
 * Keeps pooled turret spawn nodes that carry a turret type, a rotation limit and a spawn
 * probability, and moves these values to and from property blocks. The base object's part is
 * handled first in both directions, and a node destroys itself when its parent is destroyed.
 */
#include "world/level_objects/turret_spawn_node.h"

#include "world/level_objects/level_object_frame.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr level_object_class_info CLASS_INFO = {"object_turret_spawn_node", TURRET_SPAWN_NODE_TYPE,
                                                TURRET_SPAWN_NODE_CAPACITY, LEVEL_OBJECT_KIND_PLACED};
level_object_pool<object_turret_spawn_node, TURRET_SPAWN_NODE_CAPACITY> g_pool("object_turret_spawn_node");

object* pool_alloc() { return g_pool.alloc(); }
int pool_used() { return g_pool.used(); }

}  // namespace

void object_turret_spawn_node::release() { g_pool.release(this); }

object_turret_spawn_node* turret_spawn_node_from_object(object* o) {
  return level_object_cast(o, g_pool, TURRET_SPAWN_NODE_TYPE);
}

bool object_turret_spawn_node::serialize_prop_block(prop_block* block, bool read) {
  if (!object::serialize_prop_block(block, read)) return false;
  // The chain stops at the first value that fails to write, and the caller gets false.
  if (!read)
    return level_object_write_string(block, pk_turret_type, turret_type) &&
           level_object_write_float(block, pk_rotation_limit, rotation_limit) &&
           level_object_write_float(block, pk_spawn_prob, spawn_prob);
  // Defaults are set before reading, so a second read into the same node does not start from the
  // earlier values. The results of the three reads are ignored: a missing value does not fail the
  // load.
  turret_type[0] = '\0';
  rotation_limit = 0.0f;
  spawn_prob = 1.0f;
  level_object_read_string(block, pk_turret_type, turret_type, sizeof turret_type);
  level_object_read_float(block, pk_rotation_limit, &rotation_limit);
  level_object_read_float(block, pk_spawn_prob, &spawn_prob);
  return true;
}

// Nodes that a roadblock laid out go with it.
void object_turret_spawn_node::on_parent_event(int event) {
  // Other parent events leave the node in place.
  if (event == PARENT_EVENT_DESTROYED) object_destroy(this, &world_main(), false);
}

bool turret_spawn_node_class_install() {
  return level_object_class_register(CLASS_INFO, pool_alloc, pool_used,
                                     level_object_pool<object_turret_spawn_node, TURRET_SPAWN_NODE_CAPACITY>::BYTES);
}
