/*
 * Keeps a target marker in step with two facts about a node: whether it is switched on and whether
 * it is streamed in. The read, streaming, the switch and the two mission calls go through
 * marker_add and marker_remove, and has_marker records what was last asked of the interface
 * services. Nodes come from a fixed pool, and the mission calls reach them through the world's
 * list of objects of this type.
 */
#include "world/level_objects/upgrade_node.h"

#include <strings.h>

#include "app/match_state.h"
#include "base/message.h"
#include "services/interface_services.h"
#include "world/level_objects/level_object_frame.h"
#include "world/level_objects/level_region_hooks.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr level_object_class_info CLASS_INFO = {"object_upgrade_node", UPGRADE_NODE_TYPE, UPGRADE_NODE_CAPACITY,
                                                LEVEL_OBJECT_KIND_PLACED};
level_object_pool<object_upgrade_node, UPGRADE_NODE_CAPACITY> g_pool("object_upgrade_node");

object* pool_alloc() { return g_pool.alloc(); }
int pool_used() { return g_pool.used(); }

// Case is ignored, and a missing, unreadable or unknown string counts as weapons.
int32_t read_type(const prop_block* block) {
  char text[32];
  if (level_object_read_string(block, pk_upgrade_type, text, sizeof text) && strcasecmp(text, "Vehicles") == 0)
    return UPGRADE_TYPE_VEHICLES;
  return UPGRADE_TYPE_WEAPONS;
}

// The has_marker test makes repeated calls harmless: a node read while streamed in and then
// streamed in again asks for one marker, not two.
void marker_add(object_upgrade_node* node) {
  if (node->has_marker) return;
  interface_services_get().region_target_marker_add(node->handle, UPGRADE_NODE_MARKER_KIND);
  node->has_marker = true;
}

void marker_remove(object_upgrade_node* node) {
  if (!node->has_marker) return;
  interface_services_get().region_target_marker_remove(node->handle);
  node->has_marker = false;
}

// The type list holds indices into the world's objects. The callback must not create or release
// nodes, as the list is being walked.
template <typename F>
void each_node(F&& f) {
  const world& w = world_main();
  const world_object_list& list = w.type_lists[UPGRADE_NODE_TYPE];
  for (int i = 0; i < list.count; ++i)
    if (object_upgrade_node* n = upgrade_node_from_object(w.objects[list.items[i]])) f(n);
}

}  // namespace

void object_upgrade_node::release() { g_pool.release(this); }

object_upgrade_node* upgrade_node_from_object(object* o) { return level_object_cast(o, g_pool, UPGRADE_NODE_TYPE); }
object_upgrade_node* upgrade_node_from_handle(object_handle handle) {
  return upgrade_node_from_object(object_from_handle(handle));
}

bool object_upgrade_node::serialize_prop_block(prop_block* block, bool read) {
  if (!read) return object::serialize_prop_block(block, false);
  // Refused before the base reads anything, so the object's properties are untouched.
  if (multi_match_active()) {
    msg_set("upgrade node: upgrade nodes exist only in single player");
    return false;
  }
  if (!object::serialize_prop_block(block, true)) return false;
  upgrade_type = read_type(block);
  switched_on = true;
  // Cleared before the marker is asked for; a leftover true would make marker_add return early.
  has_marker = false;
  if (is_streamed_in()) marker_add(this);
  return true;
}

bool object_upgrade_node::stream_in_out(bool in) {
  if (in) {
    if (switched_on) marker_add(this);
    return object::stream_in_out(true);
  }
  marker_remove(this);
  return object::stream_in_out(false);
}

void upgrade_node_switch(object_upgrade_node* node, bool on) {
  if (!node) return;
  node->switched_on = on;
  if (on && node->is_streamed_in())
    marker_add(node);
  else if (!on)
    marker_remove(node);
}

// Leaves switched_on alone, which is how the mission's end knows which markers to bring back.
void upgrade_nodes_mission_start() {
  each_node([](object_upgrade_node* n) { marker_remove(n); });
}

void upgrade_nodes_mission_end() {
  each_node([](object_upgrade_node* n) {
    if (n->switched_on && n->is_streamed_in()) marker_add(n);
  });
}

int32_t upgrade_node_block_check(const prop_block* block) { return read_type(block); }

bool upgrade_node_class_install() {
  return level_object_class_register(CLASS_INFO, pool_alloc, pool_used,
                                     level_object_pool<object_upgrade_node, UPGRADE_NODE_CAPACITY>::BYTES);
}
