/*
 * Keeps the pooled guard posts and decides whether an NPC may take one, still holds one or can
 * give one back. Reading a property block resets a node and clears its hold; streaming in then
 * works out further flags from the parent, the parent's other children and the terrain. The
 * availability test looks at the holder and its timer but claims nothing. Building damage sets a
 * bit that makes a node neither available nor held.
 */
#include "world/level_objects/guard_node.h"

#include <algorithm>
#include <cmath>

#include "world/level_objects/level_node_hooks.h"
#include "world/level_objects/level_object_frame.h"
#include "world/level_objects/level_object_hooks.h"
#include "world/level_objects/navpoint.h"
#include "world/object_attach.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr level_object_class_info CLASS_INFO = {"object_guard_node", GUARD_NODE_TYPE, GUARD_NODE_CAPACITY,
                                                LEVEL_OBJECT_KIND_PLACED};
level_object_pool<guard_node, GUARD_NODE_CAPACITY> g_pool("object_guard_node");

object* pool_alloc() { return g_pool.alloc(); }
int pool_used() { return g_pool.used(); }

// The _SQ limits are compared with squared distances, which saves a root: 0.25 stands for 0.5 m
// and 4.0 for 2 m.
constexpr float OCCUPIED_SQ = 0.25f;
constexpr float LOOK_AHEAD = 5.0f;
constexpr float TRANSITION_REACH_SQ = 4.0f;
constexpr float NEAR_GROUND = 1.5f;
constexpr float DESTRUCTION_GROWTH = 4.0f;

// Clamping comes first because converting a float outside the byte's range is undefined. The
// fraction is dropped: 45.9 becomes 45, -10 becomes 0 and 270 becomes 180.
uint8_t angle_byte(float degrees) { return static_cast<uint8_t>(std::clamp(degrees, 0.0f, 180.0f)); }

bool destroyed(const guard_node* n) { return (n->guard_flags & (GUARD_NODE_DESTROYED | GUARD_NODE_UNUSABLE)) != 0; }

// Whether a point lies inside an object's box turned by its orientation.
bool inside_oriented_box(object* o, const vector3& point) {
  vector3 min, max;
  o->get_local_bbox(&min, &max);
  node_damage_region box{min, max, o->position, o->orientation};
  return node_region_contains(box, point);
}

void stream_in_flags(guard_node* n) {
  // The mask 0x3c drops the four flags worked out below, so repeated stream-ins do not pile up old
  // results. The destroyed, unusable and no-defensive-combat bits survive.
  n->guard_flags &= static_cast<uint8_t>(~GUARD_NODE_STREAM_FLAGS);
  if (object* parent = object_from_handle(n->parent_handle)) {
    const vector3 ahead = n->position + n->orientation.forward * LOOK_AHEAD;
    vector3 hit;
    if (inside_oriented_box(parent, ahead) &&
        level_object_hooks_get().ray_hit(ahead + vector3{0.0f, 0.5f, 0.0f}, ahead + vector3{0.0f, 5.0f, 0.0f}, &hit))
      n->guard_flags |= GUARD_NODE_VIEW_BLOCKED_ABOVE;
    for (object* child = parent->first_child; child; child = object_next_child(parent, child)) {
      const navpoint* p = navpoint_from_object(child);
      if (p && p->navpoint_type == NAVPOINT_TRANSITION &&
          vector3_distance_squared(p->position, n->position) <= TRANSITION_REACH_SQ)
        n->guard_flags |= GUARD_NODE_TRANSITION_NEAR;
    }
  }
  float ground = 0.0f;
  // A node below the terrain gives a negative height and counts as near too. Without a terrain
  // height the flag stays clear.
  if (level_node_hooks_get().terrain_height(n->position, &ground) && n->position.y - ground < NEAR_GROUND)
    n->guard_flags |= GUARD_NODE_NEAR_GROUND;
  // Has to come last, as it reads two flags set above. A node 1 m up with no transition near needs
  // no navpoint; with a transition near, or at 3 m up, it does.
  if (!(n->guard_flags & GUARD_NODE_NEAR_GROUND) || (n->guard_flags & GUARD_NODE_TRANSITION_NEAR))
    n->guard_flags |= GUARD_NODE_NEEDS_NAVPOINT;
}

void read_fields(guard_node* n, const prop_block* block) {
  // Defaults go in first, so a property absent from the block leaves group 1, zero angles and no
  // flags. This also clears the destroyed bit.
  n->guard_flags = 0;
  n->group = 1;
  n->angle_left = n->angle_right = 0;
  bool no_defence = false;
  if (level_object_read_bool(block, pk_no_defensive_combat, &no_defence) && no_defence)
    n->guard_flags |= GUARD_NODE_NO_DEFENSIVE_COMBAT;
  int32_t group_id = 0;
  if (level_object_read_i32(block, pk_group_id, &group_id)) n->group = static_cast<uint8_t>(group_id);
  float angle = 0.0f;
  if (level_object_read_float(block, pk_angle_left, &angle)) n->angle_left = angle_byte(angle);
  if (level_object_read_float(block, pk_angle_right, &angle)) n->angle_right = angle_byte(angle);
}

}  // namespace

void guard_node::release() { g_pool.release(this); }

guard_node* guard_node_from_object(object* o) { return level_object_cast(o, g_pool, GUARD_NODE_TYPE); }
guard_node* guard_node_from_handle(object_handle handle) { return guard_node_from_object(object_from_handle(handle)); }

bool guard_node::serialize_prop_block(prop_block* block, bool read) {
  if (!object::serialize_prop_block(block, read)) return false;
  if (!read) {
    return level_object_write_bool(block, pk_no_defensive_combat, guard_flags & GUARD_NODE_NO_DEFENSIVE_COMBAT) &&
           level_object_write_i32(block, pk_group_id, group) &&
           level_object_write_float(block, pk_angle_left, angle_left) &&
           level_object_write_float(block, pk_angle_right, angle_right);
  }
  holder = OBJECT_HANDLE_NONE;
  timestamp_set(hold_timer, 0);
  read_fields(this, block);
  return true;
}

int guard_node::get_save_kind() { return LEVEL_OBJECT_SAVE_REFERENCE; }

bool guard_node::stream_in_out(bool in) {
  if (in) {
    stream_in_flags(this);
    return true;
  }
  level_node_hooks_get().nav_object_remove(this);
  return object::stream_in_out(false);
}

void guard_node::get_local_bbox(vector3* min, vector3* max) { node_cube_at({}, 0.5f, min, max); }

void guard_node::get_world_bbox(vector3* min, vector3* max) { node_cube_at(position, 0.5f, min, max); }

void guard_node::on_parent_event(int event) {
  if (event == PARENT_EVENT_DESTROYED) object_destroy(this, &world_main(), false);
}

bool guard_node_is_held_by(const guard_node* node, object_handle npc) {
  // Without the test for OBJECT_HANDLE_NONE, a free node would match a caller that has no handle,
  // as both values are equal.
  return node && !destroyed(node) && npc != OBJECT_HANDLE_NONE && node->holder == npc &&
         !timestamp_elapsed(node->hold_timer);
}

bool guard_node_occupied(object_handle npc, const guard_node* node) {
  if (!node) return false;
  // An NPC already standing within 0.5 m does not find its own post occupied, even if someone else
  // is near as well.
  if (const object* self = object_from_handle(npc);
      self && vector3_distance_squared(self->position, node->position) <= OCCUPIED_SQ)
    return false;
  return level_node_hooks_get().npc_other_near(npc, node->position, OCCUPIED_SQ);
}

bool guard_node_is_available(object_handle npc, guard_node* node) {
  if (!node || destroyed(node) || npc == OBJECT_HANDLE_NONE) return false;
  const object* o = object_from_handle(npc);
  if (!o || o->type != OBJECT_TYPE_HUMAN || o->subtype != OBJECT_SUBTYPE_NPC) return false;
  if (!level_node_hooks_get().ai_guard_spot_allowed(npc, node->position)) return false;
  // A running hold of the caller's own skips the occupancy test. Another NPC's hold blocks just
  // until its timer passes; after that, whether someone stands there decides.
  if (guard_node_is_held_by(node, npc)) return true;
  if (node->holder != OBJECT_HANDLE_NONE && node->holder != npc && !timestamp_elapsed(node->hold_timer)) return false;
  return !guard_node_occupied(npc, node);
}

// Only the holder gives a running hold back; a stale hold (destroyed node, timer passed) is
// cleared by anyone.
void guard_node_release(object_handle npc, guard_node* node) {
  if (!node) return;
  const bool stale = destroyed(node) || timestamp_elapsed(node->hold_timer);
  if (!stale && (npc == OBJECT_HANDLE_NONE || node->holder != npc)) return;
  node->holder = OBJECT_HANDLE_NONE;
  timestamp_set(node->hold_timer, 0);
}

bool guard_node_look_direction(const guard_node* node, int step, vector3* out) {
  if (!node || !out) return false;
  // With angle_left 45 and angle_right 90, step 1 gives 60, step 2 is cut from 120 to 90 and step
  // -1 from -60 to -45.
  const int angle = std::clamp(step * 60, -static_cast<int>(node->angle_left), static_cast<int>(node->angle_right));
  *out = node->orientation.forward * cos_deg(angle) - node->orientation.right * sin_deg(angle);
  return true;
}

// A null node gets 1.0, the cosine of a zero arc. Wider arcs give smaller values: 60 degrees gives
// 0.5 and 180 gives -1.
float guard_node_cos_left(const guard_node* node) { return node ? cos_deg(node->angle_left) : 1.0f; }
float guard_node_cos_right(const guard_node* node) { return node ? cos_deg(node->angle_right) : 1.0f; }

void guard_nodes_on_destruction(const node_damage_region& region) {
  const vector3 grow{DESTRUCTION_GROWTH, DESTRUCTION_GROWTH, DESTRUCTION_GROWTH};
  const node_damage_region grown = node_region_grown(region, grow, grow);
  // Holds are left as they are, but guard_node_is_held_by fails at once for a marked node, and
  // guard_node_release then lets anyone clear it.
  for (guard_node* n = g_pool.first(); n; n = g_pool.next(n))
    if (n->type == GUARD_NODE_TYPE && !n->is_being_destroyed() && node_region_contains(grown, n->position))
      n->guard_flags |= GUARD_NODE_DESTROYED;
}

uint32_t guard_node_block_check(const prop_block* block) {
  // One object outside the pool serves each call; read_fields resets every field that is summed,
  // so nothing carries over. A block with no defensive combat, group 2 and both angles 45 gives 64
  // + 2 + 45 + 45 = 156, an empty one 1.
  static guard_node scratch;
  scratch.handle = OBJECT_HANDLE_NONE;
  read_fields(&scratch, block);
  return static_cast<uint32_t>(scratch.guard_flags + scratch.group + scratch.angle_left + scratch.angle_right);
}

bool guard_node_class_install() {
  return level_object_class_register(CLASS_INFO, pool_alloc, pool_used,
                                     level_object_pool<guard_node, GUARD_NODE_CAPACITY>::BYTES);
}
