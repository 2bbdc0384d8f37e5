/*
 * Puts up, runs and takes down roadblocks at nodes placed near roads. Reading a node finds its
 * type and the nearest road point; a spawn builds a frame there and hangs a bounding box under the
 * node, with barricade dummies, turret nodes, guard posts and squad nodes under the box. The bits
 * in roadblock_flags carry the state between spawn, update, streaming and despawn, and a despawn
 * does nothing without ROADBLOCK_SPAWNED. Building movers that cannot vanish yet go to one list
 * shared by all nodes, which the update pass works off.
 */
#include "world/level_objects/roadblock.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "app/gameflow.h"
#include "base/console.h"
#include "base/message.h"
#include "render/scene/render_world.h"
#include "world/level_objects/bounding_box.h"
#include "world/level_objects/dummy.h"
#include "world/level_objects/level_node_hooks.h"
#include "world/level_objects/level_object_frame.h"
#include "world/level_objects/level_placed_hooks.h"
#include "world/level_objects/node_geometry.h"
#include "world/level_objects/path_road.h"
#include "world/level_objects/roadblock_tables.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/level_objects/squad.h"
#include "world/object_attach.h"
#include "world/object_names.h"
#include "world/object_type_registry.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr level_object_class_info CLASS_INFO = {"object_roadblock_node", ROADBLOCK_NODE_TYPE, ROADBLOCK_NODE_CAPACITY,
                                                LEVEL_OBJECT_KIND_PLACED};
level_object_pool<object_roadblock_node, ROADBLOCK_NODE_CAPACITY> g_pool("object_roadblock_node");

object* pool_alloc() { return g_pool.alloc(); }
int pool_used() { return g_pool.used(); }

constexpr float BOX_MARGIN = 5.0f;
constexpr float GUARD_POST_BEHIND = 1.5f;
constexpr float TURRET_ROTATION_LIMIT = 90.0f;
constexpr float TURRET_SPAWN_PROB = 1.0f;
constexpr float ORDER_DISTANCE_SQ = 2500.0f;      // 50 m
constexpr float DESPAWN_DISTANCE_SQ = 160000.0f;  // 400 m
constexpr float KEEP_DISTANCE_SQ = 400.0f;        // 20 m
constexpr float REMOVE_DISTANCE_SQ = 10000.0f;    // 100 m
constexpr float DYNAMIC_MOVER_REACH_SQ = 400.0f;
constexpr float UNSEEN_BOX_SCALE = 1.25f;
constexpr int DEPENDENTS_MAX = 128;
constexpr int DUMMIES_MAX = 256;
constexpr uint8_t TURRET_TYPE = 6;
constexpr uint8_t REMOVED_MOVER_FLAGS = OBJECT_A_REMOVE_ON_STREAM_OUT | OBJECT_A_NOT_IN_ZONE_STATE;  // 0xa0
constexpr int32_t PASS_TIMER_MIN_MS = 1000;
constexpr int32_t PASS_TIMER_MAX_MS = 3000;

// The building movers a despawn left standing until nobody sees them go.
struct deferred_removals {
  // Entries 0 to count - 1 are in use without gaps. Removal moves the last one into the hole, so
  // the order means nothing.
  object_handle movers[ROADBLOCK_DEFERRED_REMOVALS_MAX];
  int count = 0;
  timestamp timer;
};
// Shared by all roadblocks. The entries hold no link to their node, so they outlast the despawn
// that added them.
deferred_removals g_deferred;

object* local_player() { return object_from_handle(local_player_handle()); }

// The frame's point of an offset (x, 0, z), its height on the terrain when there is terrain.
vector3 frame_point(const vector3& origin, const matrix33& frame, const vector3& offset) {
  // The offset runs along the frame's axes: with right (0, 0, -1) and forward (1, 0, 0), an offset
  // of (2, 0, 5) lands at origin + (5, 0, -2).
  vector3 p = origin + frame.right * offset.x + frame.up * offset.y + frame.forward * offset.z;
  float ground = 0.0f;
  if (level_node_hooks_get().terrain_height(p, &ground)) p.y = ground;
  return p;
}

matrix33 frame_turned(const matrix33& frame, float radians) {
  matrix33 m = frame;
  node_turn_about_up(m, radians);
  return m;
}

// Creates an object of the class from the block made by `fill`, parented to `parent`.
template <typename F>
object* create_child(const char* class_name, object* parent, const vector3& position, const matrix33& orientation,
                     F&& fill) {
  prop_block block;
  world& w = world_main();
  object* made = nullptr;
  // `fill` adds the class's own properties after the transform. When either step fails nothing is
  // created and the caller gets null. The child is created in its parent's zone.
  if (prop_block_make_transform(position, &block, orientation, nullptr) && fill(&block))
    made = object_create(&w, object_type_id(class_name), &block, zone_from_handle(parent->handle, &w), parent->handle);
  prop_block_free(&block);
  return made;
}

void grow_to(bbox* box, const vector3& p) {
  box->min = {std::min(box->min.x, p.x), std::min(box->min.y, p.y), std::min(box->min.z, p.z)};
  box->max = {std::max(box->max.x, p.x), std::max(box->max.y, p.y), std::max(box->max.z, p.z)};
}

bbox local_box(const object_roadblock_node* node) {
  // Starts from a cube reaching one road width to each side, grows it to hold every offset of the
  // layout, then adds the margin, all in the frame's axes. With road_width 8 and one barricade at
  // x = 12, x runs from -8 - 5 = -13 to 12 + 5 = 17.
  const float w = node->road_width;
  bbox box{{-w, -w, -w}, {w, w, w}};
  // Null for a type without a formation, which is valid; its squads still count.
  const formation_info* f = node->roadblock_info->formation;
  for (int i = 0; f && i < f->barricade_count; ++i) grow_to(&box, f->barricades[i].offset);
  for (int i = 0; f && i < f->turret_count; ++i) grow_to(&box, f->turrets[i].offset);
  for (int i = 0; i < node->roadblock_info->squad_count; ++i) grow_to(&box, node->roadblock_info->squads[i]->offset);
  const vector3 margin{BOX_MARGIN, BOX_MARGIN, BOX_MARGIN};
  return {box.min - margin, box.max + margin};
}

// Step 2: the frame faces the approach point (or follows the node's own orientation).
matrix33 spawn_frame(const vector3& approach, object_roadblock_node* node) {
  matrix33 frame;
  if (node->use_object_orient) {
    frame.right = node->orientation.right;
    frame.forward = node->orientation.forward;
    return frame;
  }
  vector3 d = approach - node->road_point;
  const float length = vector3_length(d);
  // An approach point exactly on the road point has no direction, so +z stands in and nothing is
  // divided by zero.
  d = length > 0.0f ? d * (1.0f / length) : vector3{0.0f, 0.0f, 1.0f};
  // The frame follows the road in whichever of its two senses is closer to the approach. With
  // road_dir (0, 0, 1) and an approach 30 m away at -z, the dot product is -1, so forward and
  // right are both negated, which is a half turn and not a mirror image.
  if (vector3_dot(node->road_dir, d) < 0.0f) {
    // roadblock_order_squads reads this later, so roadblock_spawn must set its starting flags
    // before it calls this function and not after.
    node->roadblock_flags |= ROADBLOCK_AGAINST_ROAD;
    frame.forward = -node->road_dir;
    frame.right = -node->road_side;
  } else {
    frame.forward = node->road_dir;
    frame.right = node->road_side;
  }
  return frame;
}

// The box is the direct child of the node and the parent of what the other spawn functions make.
// Its property takes six floats, min before max.
object* spawn_box(object_roadblock_node* node, const matrix33& frame) {
  const bbox box = local_box(node);
  const float v[6] = {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z};
  return create_child("object_bounding_box", node, node->road_point, frame,
                      [&](prop_block* b) { return prop_block_set_value(b, pk_bb.hash, v, sizeof v); });
}

int spawn_barricades(const formation_info* f, object* box, const matrix33& frame, const vector3& origin,
                     object** dummies) {
  int made = 0;
  const int32_t barricade = DUMMY_BARRICADE;
  for (int i = 0; f && i < f->barricade_count; ++i) {
    const roadblock_barricade_pos& p = f->barricades[i];
    object* d = create_child(
        "object_dummy", box, frame_point(origin, frame, p.offset), frame_turned(frame, p.rotation), [&](prop_block* b) {
          return prop_block_set_value(b, pk_dummy_type_internal.hash, &barricade, sizeof barricade);
        });
    // A dummy that could not be created leaves no gap in the array, so the count may be lower than
    // the formation's.
    if (d && made < DUMMIES_MAX) dummies[made++] = d;
  }
  return made;
}

void spawn_turret_nodes(const formation_info* f, object* box, const matrix33& frame, const vector3& origin) {
  for (int i = 0; f && i < f->turret_count; ++i) {
    const roadblock_turret_pos& p = f->turrets[i];
    create_child("object_turret_spawn_node", box, frame_point(origin, frame, p.offset), frame_turned(frame, p.rotation),
                 [&](prop_block* b) {
                   return prop_block_add_string(p.turret_type, b, pk_turret_type) &&
                          prop_block_set_value(b, pk_rotation_limit.hash, &TURRET_ROTATION_LIMIT, 4) &&
                          prop_block_set_value(b, pk_spawn_prob.hash, &TURRET_SPAWN_PROB, 4);
                 });
  }
}

// Puts one guard node 1.5 m behind each dummy, looking the same way. A dummy at z = 10 with
// forward (0, 0, 1) gets its post at z = 8.5. The height comes from the dummy; the terrain is not
// asked again.
void spawn_guard_posts(object* const* dummies, int count, object* box) {
  const int32_t group = 0;
  const float angle = 0.0f;
  for (int i = 0; i < count; ++i) {
    object* d = dummies[i];
    create_child("object_guard_node", box, d->position - d->orientation.forward * GUARD_POST_BEHIND, d->orientation,
                 [&](prop_block* b) {
                   return prop_block_set_value(b, pk_group_id.hash, &group, 4) &&
                          prop_block_set_value(b, pk_angle_left.hash, &angle, 4) &&
                          prop_block_set_value(b, pk_angle_right.hash, &angle, 4);
                 });
  }
}

void spawn_squad_nodes(object_roadblock_node* node, object* box, const matrix33& frame, const vector3& origin) {
  const roadblock_data* info = node->roadblock_info;
  for (int i = 0; i < info->squad_count; ++i) {
    const roadblock_squad_entry& e = *info->squads[i];
    const bool vehicle = e.vehicle_group != nullptr;
    // The stay-in-vehicle flag counts only together with a vehicle group; a squad without one gets
    // the on-foot orders whatever its flags say.
    const int32_t orders =
        vehicle && (e.flags & ROADBLOCK_SQUAD_STAY_IN_VEHICLE) ? ROADBLOCK_ORDERS_IN_VEHICLE : ROADBLOCK_ORDERS_ON_FOOT;
    object* made =
        create_child("object_squad_spawn_node", box, frame_point(origin, frame, e.offset),
                     frame_turned(frame, e.rotation), [&](prop_block* b) {
                       const uint8_t yes = 1;
                       return prop_block_add_string(e.squad->name, b, pk_squad_def) &&
                              (!vehicle || (prop_block_set_value(b, pk_squad_vehicle.hash, &yes, 1) &&
                                            prop_block_add_string(e.vehicle_group->name, b, pk_vehicle_type))) &&
                              prop_block_set_value(b, pk_default_orders_id.hash, &orders, sizeof orders);
                     });
    if (!made) return;
    // With the records full, the node stays but its squad is not spawned here, and
    // roadblock_order_squads will not reach it.
    if (node->spawned_squad_count >= ROADBLOCK_SPAWNED_SQUADS_MAX) continue;
    roadblock_spawned_squad& record = node->spawned_squads[node->spawned_squad_count++];
    record = roadblock_spawned_squad{};
    record.flags = e.flags;
    record.spawn_node = made->handle;
    // The squad comes at once, not at the spawn-node pass's next run, so the roadblock holds it
    // from the start.
    squad_spawn_node_spawn(squad_spawn_node_from_object(made));
  }
}

object_path_road* node_road(const object_roadblock_node* node) { return path_road_from_handle(node->road_handle); }
// The whole part of the road parameter is the link's index, so 3.7 lies on link 3. Closing and
// opening both derive it, so road_param must not change while the roadblock stands, or the wrong
// link is opened.
int node_link(const object_roadblock_node* node) { return static_cast<int>(std::floor(node->road_param)); }

// Every object hanging below the object, depth first (at most `capacity`).
int collect_dependents(object* o, object_handle* out, int count, int capacity) {
  // A parent is stored before its children. count runs on through the recursion, so the result is
  // the total so far and not the number found below this object.
  for (object* child = o->first_child; child && count < capacity; child = object_next_child(o, child)) {
    out[count++] = child->handle;
    count = collect_dependents(child, out, count, capacity);
  }
  return count;
}

// Works on handles gathered beforehand, because destroying a parent can take its children with it.
// Each handle is looked up again, and one that is gone or already going is passed over.
void destroy_children(object_roadblock_node* node) {
  object_handle handles[DEPENDENTS_MAX];
  const int n = collect_dependents(node, handles, 0, DEPENDENTS_MAX);
  for (int i = 0; i < n; ++i)
    if (object* o = object_from_handle(handles[i]); o && !o->is_being_destroyed())
      object_destroy(o, &world_main(), false);
}

// Drops the listed movers that are gone (the last entry takes the place of one dropped).
void drop_gone_movers() {
  // i stays put after a swap, because the entry moved in from the end has not been checked yet.
  for (int i = 0; i < g_deferred.count;) {
    object* o = object_from_handle(g_deferred.movers[i]);
    if (o && !o->is_being_destroyed()) {
      ++i;
      continue;
    }
    g_deferred.movers[i] = g_deferred.movers[--g_deferred.count];
  }
}

// A mover stays listed only while it is alive, still a building mover and not yet removable.
// object_remove_when_unseen must come last in the test, since it may destroy the object.
void deferred_removals_pass() {
  for (int i = 0; i < g_deferred.count;) {
    object* o = object_from_handle(g_deferred.movers[i]);
    if (o && !o->is_being_destroyed() && object_is_building_mover(o) && !object_remove_when_unseen(o)) {
      ++i;
      continue;
    }
    g_deferred.movers[i] = g_deferred.movers[--g_deferred.count];
  }
}

// Puts back the defaults so that nothing from an earlier read carries over. A road_param of -1
// stands for no road found yet.
void read_node(object_roadblock_node* n) {
  n->roadblock_info = nullptr;
  n->use_object_orient = false;
  n->road_handle = OBJECT_HANDLE_NONE;
  n->road_param = -1.0f;
  n->road_point = n->road_dir = n->road_side = vector3{};
  n->road_width = 0.0f;
  n->spawned_squad_count = 0;
  n->roadblock_flags = 0;
}

// Null both for a block without the property and for a name the tables do not hold, so the
// roadblock tables must be loaded before nodes are read.
const roadblock_data* type_from_block(const prop_block* block) {
  char name[64] = "";
  if (!level_object_read_string(block, pk_roadblock_type, name, sizeof name)) return nullptr;
  return roadblock_type_find(name);
}

void spawn_command() {
  if (console_current_mode() != console_mode::run || console_arg_count() < 1) {
    msg_set("Usage: spawn_roadblock NAME\nSpawns the roadblock of the roadblock node of that name.\n");
    return;
  }
  object_roadblock_node* node = roadblock_node_named(console_arg(0));
  if (!node) {
    msg_set("spawn_roadblock: no roadblock node \"%s\"\n", console_arg(0));
    return;
  }
  const bool spawned = roadblock_spawn_by_handle(node->handle);
  msg_set("spawn_roadblock: %s %s\n", console_arg(0), spawned ? "stands" : "could not be spawned");
}

}  // namespace

void object_roadblock_node::release() { g_pool.release(this); }

object_roadblock_node* roadblock_node_from_object(object* o) {
  return level_object_cast(o, g_pool, ROADBLOCK_NODE_TYPE);
}
object_roadblock_node* roadblock_node_from_handle(object_handle handle) {
  return roadblock_node_from_object(object_from_handle(handle));
}

object_roadblock_node* roadblock_node_named(const char* name) {
  for (object_roadblock_node* n = g_pool.first(); name && n; n = g_pool.next(n)) {
    if (n->handle == OBJECT_HANDLE_NONE || n->is_being_destroyed()) continue;
    const char* own = object_get_name(n);
    if (own && strcasecmp(own, name) == 0) return n;
  }
  return nullptr;
}

bool object_roadblock_node::serialize_prop_block(prop_block* block, bool read) {
  if (!object::serialize_prop_block(block, read)) return false;
  if (!read)
    return level_object_write_string(block, pk_roadblock_type, roadblock_info ? roadblock_info->name : "") &&
           level_object_write_bool(block, pk_use_object_orient, use_object_orient);
  // The reset has to come before the block's values are taken. The road search runs last and its
  // result is the answer, so an unknown type or an unusable road fails the whole read.
  read_node(this);
  roadblock_info = type_from_block(block);
  if (!roadblock_info) {
    msg_set("roadblock node 0x%08x: no known \"roadblock_type\"", handle);
    return false;
  }
  level_object_read_bool(block, pk_use_object_orient, &use_object_orient);
  return roadblock_node_find_road(this);
}

bool object_roadblock_node::stream_in_out(bool in) {
  // Only streaming out goes to the base class. Streaming in builds the barricades of a roadblock
  // that was spawned while the node was out.
  if (!in) return object::stream_in_out(false);
  if (roadblock_flags & ROADBLOCK_SPAWNED) roadblock_build_barricade_pieces(this);
  return true;
}

// The despawn clears ROADBLOCK_SPAWNED, so a later on_destroy finds nothing left to take down.
void object_roadblock_node::detach_all() {
  object::detach_all();
  if (roadblock_flags & ROADBLOCK_SPAWNED) roadblock_despawn(this);
}

void object_roadblock_node::on_destroy() {
  object::on_destroy();
  roadblock_despawn(this);
}

bool roadblock_node_find_road(object_roadblock_node* node) {
  vector3 nearest;
  float param = -1.0f;
  object_path_road* road = path_road_find_near(node->position, false, &nearest, &param, ROADBLOCK_ROAD_RADIUS, false,
                                               nullptr, nullptr, false);
  // A nearest point of exactly (0, 0, 0) counts as no road.
  if (!road || (nearest.x == 0.0f && nearest.y == 0.0f && nearest.z == 0.0f)) {
    msg_set("roadblock node 0x%08x: no road within %g m", node->handle, static_cast<double>(ROADBLOCK_ROAD_RADIUS));
    return false;
  }
  node->road_handle = road->handle;
  node->road_point = nearest;
  node->road_param = param;
  vector3 dir = path_road_get_tangent_at(road, param);
  // The slope is dropped so that direction and side stay horizontal. A road running straight up is
  // left with length 0 and is refused below.
  dir.y = 0.0f;
  const float length = vector3_length(dir);
  const float width = path_road_get_value_at(road, param);
  if (!(length > 0.0f) || width < 0.0f) {
    msg_set("roadblock node 0x%08x: the road has no direction or a negative width there", node->handle);
    return false;
  }
  node->road_dir = dir * (1.0f / length);
  // A quarter turn about the up axis: a road along (0, 0, 1) has its side at (1, 0, 0), one along
  // (1, 0, 0) at (0, 0, -1).
  node->road_side = {node->road_dir.z, 0.0f, -node->road_dir.x};
  node->road_width = width;
  return true;
}

// Destroys what hangs below the node first, so calling this for a standing roadblock lays it out
// anew. Once the box exists the answer is true; a barricade, turret or squad that cannot be made
// is simply absent.
bool roadblock_spawn(const vector3& approach, object_roadblock_node* node) {
  if (!node || !node->roadblock_info) return false;
  destroy_children(node);
  node->spawned_squad_count = 0;
  // Set before the layout, because spawn_frame adds a bit to it and
  // roadblock_build_barricade_pieces refuses a node that is not marked as spawned.
  node->roadblock_flags = ROADBLOCK_SPAWNED;
  const matrix33 frame = spawn_frame(approach, node);
  object* box = spawn_box(node, frame);
  if (!box) {
    node->roadblock_flags = 0;
    msg_set("roadblock node 0x%08x: its bounding box could not be created", node->handle);
    return false;
  }
  const formation_info* f = node->roadblock_info->formation;
  object* dummies[DUMMIES_MAX];
  const int barricades = spawn_barricades(f, box, frame, node->road_point, dummies);
  // For a node that is not streamed in, stream_in_out does this later.
  if (node->is_streamed_in()) roadblock_build_barricade_pieces(node);
  spawn_turret_nodes(f, box, frame, node->road_point);
  spawn_guard_posts(dummies, barricades, box);
  spawn_squad_nodes(node, box, frame, node->road_point);
  if (object_path_road* road = node_road(node)) path_road_close_link(road, node_link(node));
  return true;
}

bool roadblock_spawn_by_handle(object_handle handle) {
  object_roadblock_node* node = roadblock_node_from_handle(handle);
  if (!node) return false;
  if (node->roadblock_flags & ROADBLOCK_SPAWNED) return true;
  object* player = local_player();
  // Without a player the approach is the road point itself, so spawn_frame falls back to +z to
  // choose between the road's two directions.
  return roadblock_spawn(player ? player->position : node->road_point, node);
}

bool object_remove_when_unseen(object* o) {
  if (!o) return false;
  object* player = local_player();
  if (!player) return true;
  const float d2 = vector3_distance_squared(player->position, o->position);
  // This test comes before the others and overrules them: within 20 m an object stays even when it
  // is not streamed in.
  if (d2 < KEEP_DISTANCE_SQ) return false;
  bool remove = d2 > REMOVE_DISTANCE_SQ || !o->is_streamed_in();
  if (!remove) {
    vector3 min, max;
    o->get_local_bbox(&min, &max);
    // The box is enlarged by a quarter, so an object just outside the view still counts as
    // visible. For a streamed-in object at 50 m, whose 2500 lies between 400 and 10000, this test
    // alone decides.
    remove = camera_frustum_test_obb(min * UNSEEN_BOX_SCALE, max * UNSEEN_BOX_SCALE, o->position, o->orientation);
  }
  if (remove) object_destroy(o, &world_main(), false);
  return remove;
}

bool roadblock_defer_removal(object_handle mover) {
  // Gone movers are swept out here only when the room is needed; otherwise they wait for the timed
  // pass.
  if (g_deferred.count >= ROADBLOCK_DEFERRED_REMOVALS_MAX) drop_gone_movers();
  if (g_deferred.count >= ROADBLOCK_DEFERRED_REMOVALS_MAX) {
    debug_printf("roadblocks: the deferred-removal list holds %d movers; mover 0x%08x stays in the world\n",
                 ROADBLOCK_DEFERRED_REMOVALS_MAX, mover);
    return false;
  }
  for (int i = 0; i < g_deferred.count; ++i)
    if (g_deferred.movers[i] == mover) return true;
  g_deferred.movers[g_deferred.count++] = mover;
  return true;
}

// Goes in a fixed order: building movers below the node, the other dependents, loose movers
// nearby, then the road link and the flags. Calling it a second time, or for a node that was not
// spawned, does nothing.
void roadblock_despawn(object_roadblock_node* node) {
  if (!node || !(node->roadblock_flags & ROADBLOCK_SPAWNED)) return;
  object_handle handles[DEPENDENTS_MAX];
  const int n = collect_dependents(node, handles, 0, DEPENDENTS_MAX);
  // Movers first: a building mover the player might see stays standing, cut loose.
  for (int i = 0; i < n; ++i) {
    object* o = object_from_handle(handles[i]);
    if (!o || o->is_being_destroyed() || !object_is_building_mover(o)) continue;
    if (object_remove_when_unseen(o)) continue;
    // Calls the base version directly, past any override. The mover has to leave the hierarchy
    // before the next loop destroys the objects above it.
    o->object::detach_all();
    roadblock_defer_removal(o->handle);
  }
  for (int i = 0; i < n; ++i) {
    object* o = object_from_handle(handles[i]);
    if (o && !o->is_being_destroyed() && o->type != OBJECT_TYPE_MOVER) object_destroy(o, &world_main(), false);
  }
  // Dynamic building movers left near the node (debris of the barricades) go the same way.
  world& w = world_main();
  const world_object_list& movers = w.type_lists[OBJECT_TYPE_MOVER];
  // Handles are gathered first, because destroying a mover while walking the world's mover list
  // could change that list under the loop.
  object_handle near[DEPENDENTS_MAX];
  int near_count = 0;
  for (int i = 0; i < movers.count && near_count < DEPENDENTS_MAX; ++i) {
    object* o = w.objects[movers.items[i]];
    if (o && object_is_building_mover(o) && !o->is_being_destroyed() && level_placed_hooks_get().mover_is_dynamic(o) &&
        vector3_distance_squared(o->position, node->position) < DYNAMIC_MOVER_REACH_SQ)
      near[near_count++] = o->handle;
  }
  for (int i = 0; i < near_count; ++i) {
    object* o = object_from_handle(near[i]);
    if (!o || object_remove_when_unseen(o)) continue;
    o->flags_a |= REMOVED_MOVER_FLAGS;
    // Reached by a mover within 20 m of the player: object_remove_when_unseen kept it for its
    // distance alone, but one that is not streamed in need not wait.
    if (!o->is_streamed_in()) {
      object_destroy(o, &world_main(), false);
      continue;
    }
    roadblock_defer_removal(o->handle);
  }
  if (object_path_road* road = node_road(node)) path_road_open_link(road, node_link(node));
  // The facing and the orders flag go as well, so the next spawn may face the other way and order
  // its squads anew.
  node->roadblock_flags = 0;
  node->spawned_squad_count = 0;
}

void roadblocks_update_pass() {
  if (game_is_multiplayer()) return;
  // The spawned nodes are noted before the first update, since an update may despawn a roadblock
  // and destroy objects. Each handle is looked up again before use.
  object_handle spawned[ROADBLOCK_NODE_CAPACITY];
  int n = 0;
  for (object_roadblock_node* node = g_pool.first(); node && n < ROADBLOCK_NODE_CAPACITY; node = g_pool.next(node))
    if (node->handle != OBJECT_HANDLE_NONE && (node->roadblock_flags & ROADBLOCK_SPAWNED)) spawned[n++] = node->handle;
  for (int i = 0; i < n; ++i)
    if (object_roadblock_node* node = roadblock_node_from_handle(spawned[i])) roadblock_node_update(node);
  // A timer that is not valid counts as due. After each run the next one is set 1 to 3 seconds
  // ahead at random, even when the list is empty.
  if (timestamp_valid(g_deferred.timer) && !timestamp_elapsed(g_deferred.timer)) return;
  if (g_deferred.count > 0) deferred_removals_pass();
  timestamp_set_random(g_deferred.timer, PASS_TIMER_MIN_MS, PASS_TIMER_MAX_MS);
}

void roadblock_node_update(object_roadblock_node* node) {
  object* player = local_player();
  if (!node || !player) return;
  const float d2 = vector3_distance_squared(player->position, node->road_point);
  // Tried again on each update within 50 m until the call succeeds; the flag then keeps the squads
  // from being ordered twice.
  if (!(node->roadblock_flags & ROADBLOCK_SQUADS_ORDERED) && d2 < ORDER_DISTANCE_SQ &&
      roadblock_order_squads(node, player))
    node->roadblock_flags |= ROADBLOCK_SQUADS_ORDERED;
  // Distance takes down only a node whose handle has bits 16 to 23 below 0x80: 0x00050012 gives
  // 0x05 and may go, 0x00850012 gives 0x85 and stays however far the player is.
  if (((node->handle >> 16) & 0xffu) < 0x80u && d2 > DESPAWN_DISTANCE_SQ) roadblock_despawn(node);
}

bool roadblock_order_squads(object_roadblock_node* node, object* player) {
  if (!node || !player) return false;
  vector3 to_player = player->position - node->road_point;
  const float length = vector3_length(to_player);
  // Kept for a player exactly on the road point, who thereby counts as past the roadblock.
  float facing = -1.0f;
  if (length > 0.0f) {
    const vector3 forward = (node->roadblock_flags & ROADBLOCK_AGAINST_ROAD) ? -node->road_dir : node->road_dir;
    facing = vector3_dot(to_player * (1.0f / length), forward);
  }
  // The player is still in front. With forward (0, 0, 1), a player at 10 m on the +z side gives 1
  // and nothing is ordered; on the -z side it gives -1 and the orders go out.
  if (facing > 0.0f) return false;
  for (int i = 0; i < node->spawned_squad_count; ++i) {
    roadblock_spawned_squad& r = node->spawned_squads[i];
    object_squad_spawn_node* spawn = squad_spawn_node_from_object(object_from_handle(r.spawn_node));
    if (!spawn) continue;
    r.squad = spawn->squad;
    object_squad* s = squad_from_handle(r.squad);
    r.vehicle = s ? s->vehicle : OBJECT_HANDLE_NONE;
    if (!(r.flags & ROADBLOCK_SQUAD_ALLOW_PURSUIT) || !s) continue;
    orders_info info;
    info.kind = ORDERS_KIND_ATTACK;
    info.position = player->position;
    info.target = player->handle;
    info.team = squad_team(s);
    const int32_t id = orders_create(info);
    if (id == -1) continue;
    s->override_orders = id;
    squad_reset_member_orders(s);
  }
  // True even when no squad was allowed to pursue, so the caller sets its flag and does not ask
  // again.
  return true;
}

void roadblock_build_barricade_pieces(object_roadblock_node* node) {
  if (!node || !(node->roadblock_flags & ROADBLOCK_SPAWNED)) return;
  object_handle handles[DUMMIES_MAX];
  // The list also holds the box and the other children, from which dummy_from_handle picks the
  // dummies. It is complete before building starts, so objects added by building are not walked.
  const int n = collect_dependents(node, handles, 0, DUMMIES_MAX);
  for (int i = 0; i < n; ++i)
    if (object_dummy* d = dummy_from_handle(handles[i]); d && !dummy_spawn_barricade(d))
      debug_printf("roadblock node 0x%08x: a barricade is not built: %s\n", node->handle, thread_scratch_text());
}

void roadblocks_destroy_all_dependents() {
  for (object_roadblock_node* node = g_pool.first(); node; node = g_pool.next(node))
    if (node->handle != OBJECT_HANDLE_NONE && !node->is_being_destroyed()) destroy_children(node);
}

void roadblock_cleanup_flagged() {
  world& w = world_main();
  object_handle doomed[DEPENDENTS_MAX * 2];
  int n = 0;
  for (uint8_t type : {TURRET_TYPE, OBJECT_TYPE_MOVER}) {
    const world_object_list& list = w.type_lists[type];
    for (int i = 0; i < list.count && n < DEPENDENTS_MAX * 2; ++i) {
      object* o = w.objects[list.items[i]];
      if (!o || o->is_being_destroyed()) continue;
      const level_placed_hooks& hooks = level_placed_hooks_get();
      if ((type == TURRET_TYPE && hooks.turret_spawned_by_node(o)) ||
          (type == OBJECT_TYPE_MOVER && object_is_building_mover(o) && hooks.mover_is_dynamic(o)))
        doomed[n++] = o->handle;
    }
  }
  // Destroying waits until both type lists have been walked, since it could change them.
  for (int i = 0; i < n; ++i) object_destroy_by_handle(doomed[i], &w, false);
}

int roadblock_deferred_removals() { return g_deferred.count; }
// Forgets the waiting movers without destroying them and resets the timer too.
void roadblock_deferred_removals_clear() { g_deferred = deferred_removals{}; }

uint32_t roadblock_node_block_check(const prop_block* block) {
  bool orient = false;
  level_object_read_bool(block, pk_use_object_orient, &orient);
  // Bit 0 stands for a known type and bit 1 for use_object_orient, so a known type with the
  // property set gives 3.
  return (type_from_block(block) ? 1u : 0u) + (orient ? 2u : 0u);
}

bool roadblock_node_class_install() {
  return level_object_class_register(CLASS_INFO, pool_alloc, pool_used,
                                     level_object_pool<object_roadblock_node, ROADBLOCK_NODE_CAPACITY>::BYTES);
}

bool roadblock_console_register() {
  // A command that already exists counts as registered, so a second call adds nothing and still
  // succeeds.
  return console_find("spawn_roadblock") ||
         console_command_create("spawn_roadblock", "spawn_roadblock NAME", 0, spawn_command);
}
