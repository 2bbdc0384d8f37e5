/*
 * Finds level objects near a point or box and answers a few small questions about movers, roads
 * and boxes. The public queries choose an object type and a spatial partition and hand over to a
 * shared sphere or box search, which walks the world's list for that type or, past the limit,
 * gives the spatial query a callback carrying the caller's filter. The remembered cell and the
 * head of the road ring are state that outlives the calls; the ring's links run through the
 * elements themselves.
 */
#include "ai/navigation/nav_helpers.h"

#include "ai/navigation/nav_mesh.h"
#include "base/geometry.h"
#include "destruction/object_mover.h"
#include "physics/queries.h"
#include "physics/rigid_body.h"
#include "world/level_objects/navpoint.h"
#include "world/level_objects/path_road.h"
#include "world/object_hierarchy.h"
#include "world/object_type_registry.h"
#include "world/spatial_index.h"
#include "world/world.h"

namespace {

constexpr float MOVER_MASS = 100.0f;
constexpr float MOVER_MASS_DEBRIS = 500.0f;
constexpr float MOVER_EXTENT = 1.5f;
constexpr float MOVER_EXTENT_DEBRIS = 3.0f;
constexpr uint32_t MOVER_BOTH_BITS = MOVER_LARGE | MOVER_DEBRIS;

uint64_t g_remembered_cell = NAV_HANDLE_NONE;
// Head of the circular ring, null when empty. The ring owns nothing, so an element must stay alive
// until the ring has been cleared.
road_graph_element* g_ring = nullptr;

// Null while the world has no object array, which the queries turn into an empty result. The
// list's items are indices into that array, so it must exist before a caller walks the list.
const world_object_list* type_list(uint8_t type) {
  const world& w = world_main();
  return w.objects ? &w.type_lists[type] : nullptr;
}

// Adds up the squared gap on each axis, where a coordinate between the bounds adds 0. Centre (3,
// 0, 0) with radius 1 against a box from -2 to 2 gives 1 <= 1, so touching counts. The indexing
// relies on x, y and z lying one after another in vector3.
bool sphere_meets_box(const vector3& c, float r, const vector3& min, const vector3& max) {
  float d = 0.0f;
  for (int axis = 0; axis < 3; ++axis) {
    const float p = (&c.x)[axis], lo = (&min.x)[axis], hi = (&max.x)[axis];
    const float e = p < lo ? lo - p : (p > hi ? p - hi : 0.0f);
    d += e * e;
  }
  return d <= r * r;
}

// Packs the caller's filter and its data behind the single user pointer of the spatial query. It
// lives on the searching function's stack, so it is valid only during that call.
struct filter_user {
  nav_object_filter filter;
  void* user;
};

bool accept_filtered(object* obj, uint32_t, void* user) {
  const filter_user* f = static_cast<const filter_user*>(user);
  return !f->filter || f->filter(obj, -1, f->user);
}

// Objects of a type in one spatial partition whose boxes meet the sphere: the list, or the
// spatial query above 100.
int objects_in_sphere(uint8_t type, int partition, const vector3& centre, float radius, object_handle* out,
                      int capacity, nav_object_filter filter, void* user) {
  const world_object_list* list = type_list(type);
  if (!list || capacity <= 0) return 0;
  filter_user f{filter, user};
  // At exactly 100 objects the list is still walked.
  if (list->count > NAV_QUERY_LIST_MAX)
    return object_query_sphere(centre, radius, partition, type, -1, out, capacity, accept_filtered, &f);
  int n = 0;
  const world& w = world_main();
  // Stops once the output is full, so a capacity of 1 yields the first match in list order;
  // guard_node_in_sphere works that way.
  for (int i = 0; i < list->count && n < capacity; ++i) {
    object* o = w.objects[list->items[i]];
    vector3 min, max;
    o->get_world_bbox(&min, &max);
    // The filter runs after the box test, so on this path it sees only objects that meet the
    // sphere.
    if (sphere_meets_box(centre, radius, min, max) && accept_filtered(o, 0, &f)) out[n++] = o->handle;
  }
  return n;
}

}  // namespace

uint64_t& nav_frame_remembered_cell() { return g_remembered_cell; }

namespace {

// Objects of a type whose own boxes overlap the oriented query box, in the world list's order (the
// spatial query above 100 objects).
int objects_in_box(uint8_t type, int partition, const vector3& centre, const vector3& box_max, const vector3& box_min,
                   const matrix33& orientation, object_handle* out, int capacity, nav_object_filter filter,
                   void* user) {
  const world_object_list* list = type_list(type);
  if (!list || capacity <= 0) return 0;
  filter_user f{filter, user};
  if (list->count > NAV_QUERY_LIST_MAX) {
    vector3 min, max;
    // The spatial query takes an axis-aligned box, so the oriented one is first turned into world
    // bounds.
    bbox_transform_min_max(min, max, box_min, box_max, orientation, centre);
    return object_query_aabb(min, max, partition, type, -1, out, capacity, accept_filtered, &f);
  }
  // The box's middle need not be the position it hangs on. With x from 0 to 4, no rotation and
  // centre 10, the middle lies at 12 and the half extent is 2. The objects' own boxes are built
  // the same way below.
  const obb query{centre + vector3_rotated((box_min + box_max) * 0.5f, orientation), orientation,
                  (box_max - box_min) * 0.5f};
  int n = 0;
  const world& w = world_main();
  for (int i = 0; i < list->count && n < capacity; ++i) {
    object* o = w.objects[list->items[i]];
    vector3 min, max;
    o->get_local_bbox(&min, &max);
    const obb own{o->position + vector3_rotated((min + max) * 0.5f, o->orientation), o->orientation,
                  (max - min) * 0.5f};
    if (obb_overlap(query, own) && accept_filtered(o, 0, &f)) out[n++] = o->handle;
  }
  return n;
}

}  // namespace

// The corners are offsets from the centre in the box's own frame, the maximum before the minimum;
// swapping them would make the half extents negative.
int navpoints_in_box(const vector3& centre, const vector3& box_max, const vector3& box_min, const matrix33& orientation,
                     object_handle* out, int capacity, nav_object_filter filter, void* user) {
  return objects_in_box(NAVPOINT_TYPE, SPATIAL_NAVPOINTS, centre, box_max, box_min, orientation, out, capacity, filter,
                        user);
}

namespace {

// The own-box test of the list walk, for the candidates of the spatial query too, so that both
// ways give the same set.
struct own_box_filter {
  obb query;
  nav_object_filter filter;
  void* user;
};

// Does the exact oriented test before asking the caller's filter. On the list walk this repeats a
// test already passed and changes nothing; for candidates of the spatial query it is what narrows
// them to the oriented box.
bool own_box_overlaps(object* o, int, void* user) {
  const own_box_filter* f = static_cast<const own_box_filter*>(user);
  vector3 min, max;
  o->get_local_bbox(&min, &max);
  const obb own{o->position + vector3_rotated((min + max) * 0.5f, o->orientation), o->orientation, (max - min) * 0.5f};
  return obb_overlap(f->query, own) && (!f->filter || f->filter(o, -1, f->user));
}

}  // namespace

// Passes the extents as the maximum corner and their negative as the minimum, so the given centre
// is the box's middle. The caller's filter travels inside the wrapper and is not handed on
// directly.
int guard_node_box_query(const vector3& centre, const matrix33& orientation, const vector3& extents, object_handle* out,
                         int capacity, nav_object_filter filter, void* user) {
  own_box_filter f{obb{centre, orientation, extents}, filter, user};
  return objects_in_box(OBJECT_TYPE_GUARD_NODE, SPATIAL_STATIC, centre, extents, extents * -1.0f, orientation, out,
                        capacity, own_box_overlaps, &f);
}

namespace {

// A road path whose box (over its nodes) overlaps the query box, bounds inclusive.
bool road_box_overlaps(object* o, uint32_t, void* user) {
  const object_path_road* r = path_road_from_object(o);
  const bbox* q = static_cast<const bbox*>(user);
  return r && bbox_overlaps(r->world_box.min, r->world_box.max, q->min, q->max);
}

}  // namespace

// There is no capacity argument, so `out` must have room for ROAD_PATH_BOX_MAX handles. The same
// overlap function serves as the spatial query's filter and as the list walk's test.
int road_path_box_query(const vector3& box_min, const vector3& box_max, object_handle* out) {
  const world_object_list* list = type_list(PATH_ROAD_TYPE);
  if (!list || !out) return 0;
  bbox query{box_min, box_max};
  if (list->count > NAV_QUERY_LIST_MAX)
    return object_query_aabb(box_min, box_max, SPATIAL_STATIC, PATH_ROAD_TYPE, -1, out, ROAD_PATH_BOX_MAX,
                             road_box_overlaps, &query);
  int n = 0;
  const world& w = world_main();
  for (int i = 0; i < list->count && n < ROAD_PATH_BOX_MAX; ++i) {
    object* o = w.objects[list->items[i]];
    if (road_box_overlaps(o, 0, &query)) out[n++] = o->handle;
  }
  return n;
}

int ai_collect_cover_nodes_in_box(const vector3& centre, const vector3& box_max, const vector3& box_min,
                                  const matrix33& orientation, object_handle* out, int capacity) {
  return objects_in_box(OBJECT_TYPE_COVER_NODE, SPATIAL_COVER_NODES, centre, box_max, box_min, orientation, out,
                        capacity, nullptr, nullptr);
}

int nav_objects_in_sphere(uint8_t type, int partition, const vector3& centre, float radius, object_handle* out,
                          int capacity, nav_object_filter filter, void* user) {
  return objects_in_sphere(type, partition, centre, radius, out, capacity, filter, user);
}

int action_nodes_in_sphere(const vector3& centre, float radius, object_handle* out, int capacity,
                           nav_object_filter filter, void* user) {
  return objects_in_sphere(OBJECT_TYPE_ACTION_NODE, SPATIAL_STATIC, centre, radius, out, capacity, filter, user);
}

int guard_node_in_sphere(const vector3& centre, float radius, object_handle* out, nav_object_filter filter,
                         void* user) {
  return objects_in_sphere(OBJECT_TYPE_GUARD_NODE, SPATIAL_STATIC, centre, radius, out, 1, filter, user);
}

int navpoints_in_sphere(const vector3& centre, float radius, object_handle* out, int capacity, nav_object_filter filter,
                        void* user) {
  return objects_in_sphere(NAVPOINT_TYPE, SPATIAL_NAVPOINTS, centre, radius, out, capacity, filter, user);
}

object* navpoint_object_create(object_handle owner, prop_block* properties) {
  return object_create(&world_main(), object_type_id("navpoint"), properties, nullptr, owner);
}

// The comparisons are strict: 0 to 1 against 1 to 2 fails on 1 < 1. A box that is flat on an axis
// still overlaps when it lies strictly between the other's bounds, as y = 5 does in 0 to 10.
bool bbox_overlaps(const vector3& a_min, const vector3& a_max, const vector3& b_min, const vector3& b_max) {
  return b_max.x > a_min.x && b_min.x < a_max.x && b_max.y > a_min.y && b_min.y < a_max.y && b_max.z > a_min.z &&
         b_min.z < a_max.z;
}

road_graph_element* road_graph_ring() { return g_ring; }

// A non-null `next` marks an element as already on a ring, so adding it twice does nothing. A lone
// element links to itself, and later ones go in just before the head.
void road_graph_ring_add(road_graph_element* element) {
  if (!element || element->next) return;
  if (!g_ring) {
    element->next = element->previous = element;
    g_ring = element;
    return;
  }
  element->previous = g_ring->previous;
  element->next = g_ring;
  // Must come before the head's `previous` is changed, because it still needs the old tail.
  g_ring->previous->next = element;
  g_ring->previous = element;
}

// Takes the head off again and again and nulls its links, which is what lets road_graph_ring_add
// accept the element later. Nothing is freed.
void road_graph_ring_clear() {
  while (g_ring) {
    road_graph_element* e = g_ring;
    // The next head is read before the links are cleared; an element linked to itself is the last
    // one.
    g_ring = e->next == e ? nullptr : e->next;
    e->previous->next = e->next;
    e->next->previous = e->previous;
    e->next = e->previous = nullptr;
  }
}

int road_count_vehicles_ahead(const road_graph_element* element) {
  const road_graph_element* counted[ROAD_VEHICLES_AHEAD_ELEMENTS];
  int visited = 0;
  int vehicles = 0;
  for (const road_graph_element* e = element; e && visited < ROAD_VEHICLES_AHEAD_ELEMENTS;) {
    // Meeting an element again means the road loops, so the count ends there. Three elements in a
    // loop with two vehicles each give 6.
    for (int i = 0; i < visited; ++i)
      if (counted[i] == e) return vehicles;
    counted[visited++] = e;
    for (int i = 0; i < e->object_count && i < ROAD_ELEMENT_OBJECTS_MAX; ++i) {
      const object* o = object_from_handle(e->objects[i]);
      if (o && o->type == OBJECT_TYPE_VEHICLE) ++vehicles;
    }
    // A fork or a dead end stops the walk, since there is no single road ahead to follow.
    e = e->successor_count == 1 ? e->successors[0] : nullptr;
  }
  return vehicles;
}

// The body is checked first because the mass is read from it. Debris has to pass higher limits:
// with mass 200 and a largest extent of 2, debris fails both 500 and 3.0, while a mover without
// that flag already passes on mass.
bool mover_qualifies_for_navigation(object_mover* mover) {
  if (!mover || mover->body == BODY_NONE) return false;
  if ((mover->mover_flags & MOVER_BOTH_BITS) == MOVER_BOTH_BITS) return true;
  const bool debris = mover->mover_flags & MOVER_DEBRIS;
  if (physkit_body_get_mass(mover->body) >= (debris ? MOVER_MASS_DEBRIS : MOVER_MASS)) return true;
  vector3 min, max;
  mover->get_local_bbox(&min, &max);
  const vector3 extent = max - min;
  const float least = debris ? MOVER_EXTENT_DEBRIS : MOVER_EXTENT;
  return extent.x >= least || extent.y >= least || extent.z >= least;
}

float object_box_distance_squared(const vector3& point, object* o) {
  if (!o) return 0.0f;
  vector3 lo, hi;
  o->get_local_bbox(&lo, &hi);
  const vector3 d = point - o->position;
  const matrix33& m = o->orientation;
  // The dot products with the object's axes undo its rotation, which holds as long as those axes
  // are perpendicular and of unit length. A local point (3, 0, 2) against a box from -1 to 1 then
  // gives 4 + 0 + 1 = 5.
  const float local[3] = {d.x * m.right.x + d.y * m.right.y + d.z * m.right.z,
                          d.x * m.up.x + d.y * m.up.y + d.z * m.up.z,
                          d.x * m.forward.x + d.y * m.forward.y + d.z * m.forward.z};
  const float mins[3] = {lo.x, lo.y, lo.z}, maxs[3] = {hi.x, hi.y, hi.z};
  float sum = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float e = local[i] < mins[i] ? mins[i] - local[i] : (local[i] > maxs[i] ? local[i] - maxs[i] : 0.0f);
    sum += e * e;
  }
  return sum;
}
