#pragma once
// Overlap queries and terrain height. Four families: over the physics world's broad phase, over
// one partition of the object spatial index (objects with or without bodies), exact overlaps
// through three reusable query phantoms, and navigation cells of the loaded zones. Every object
// query writes distinct handles in the order found, at most `capacity`, and returns how many;
// with a capacity below 1 it writes nothing and returns 1 when anything matched, else 0. An
// object with several bodies is reported once. Nothing here allocates from the heap once warm.
// Main thread, outside the physics step.

#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"
#include "physics/body.h"
#include "physics/collision_filter.h"
#include "world/nav_mesh_records.h"
#include "world/object_handle.h"

class object;
struct kit_shape;

// Accept test: (object, shape key, user data).
using object_accept_fn = bool (*)(object* obj, uint32_t shape_key, void* user);

// The collector of one object query.
class object_collector {
 public:
  object_collector(object_handle* out, int capacity, object_accept_fn accept, void* user);
  // One kit body pair (the second only when it differs); false once the collector is full.
  void add_pair(kit_object_id a, uint32_t key_a, kit_object_id b, uint32_t key_b);
  // One object (already accepted or not: `ask` runs the accept test with key -1).
  void add_object(object* obj, uint32_t key, bool ask);
  bool full() const { return early_out_; }
  int result() const { return count_only_ ? (count_ > 0 ? 1 : 0) : count_; }

 private:
  bool add_body(kit_object_id body, uint32_t key);
  void add_handle(object_handle handle);
  bool early_out_ = false;
  object_handle* out_;
  int capacity_;
  int count_ = 0;
  bool count_only_;
  object_accept_fn accept_;
  void* user_;
};

// Optional narrow test of the box and sphere queries.
constexpr int QUERY_SHAPE_SPHERE = 0;
constexpr int QUERY_SHAPE_BOX = 1;
struct query_shape_test {
  int kind = QUERY_SHAPE_SPHERE;
  float radius = 0.0f;
  vector3 sphere_centre;
  matrix33 orientation;
  vector3 half_extents;
  vector3 box_centre;
};
// Whether the object passes the test (sphere against its world box; box against its local box at
// its placement, by separating axes).
bool query_shape_test_passes(const query_shape_test& test, object* obj);

// ---- the broad phase ----
int physics_query_aabb(const vector3& min, const vector3& max, object_handle* out, int capacity,
                       collision_filter_info filter_info, object_accept_fn accept, void* user,
                       const query_shape_test* test = nullptr);
int physics_query_sphere(const vector3& centre, float radius, object_handle* out, int capacity,
                         collision_filter_info filter_info, object_accept_fn accept, void* user);
// Box test only when the orientation is not within 0.999 of the world axes.
int physics_query_obb(const vector3& local_min, const vector3& local_max, const matrix33& orientation,
                      const vector3& position, object_handle* out, int capacity, collision_filter_info filter_info,
                      object_accept_fn accept, void* user);
// How many box tests physics_query_obb has run (for tests).
int64_t physics_query_obb_box_tests();

// ---- the object spatial index ----
// Objects of the type (and subtype; -1 any) in one partition whose boxes overlap.
int object_query_aabb(const vector3& min, const vector3& max, int partition, int type, int subtype, object_handle* out,
                      int capacity, object_accept_fn accept, void* user, const query_shape_test* test = nullptr);
int object_query_sphere(const vector3& centre, float radius, int partition, int type, int subtype, object_handle* out,
                        int capacity, object_accept_fn accept, void* user);
int object_query_obb(const vector3& local_min, const vector3& local_max, const matrix33& orientation,
                     const vector3& position, int partition, int type, int subtype, object_handle* out, int capacity,
                     object_accept_fn accept, void* user);

// ---- exact overlaps through the query phantoms ----
constexpr int OBJECT_QUERY_SPHERE_SHAPE_CAPACITY = 50;
constexpr int OBJECT_QUERY_STANDING_CAPSULE_CAPACITY = 16;
// `out` holds OBJECT_QUERY_SPHERE_SHAPE_CAPACITY handles; layer 19.
int object_query_sphere_shape(const vector3& centre, float radius, object_handle* out);
int object_query_obb_exact(const vector3& local_min, const vector3& local_max, const matrix33& orientation,
                           const vector3& position, collision_filter_info filter_info, object_handle* out, int capacity,
                           object_accept_fn accept, void* user);
// A capsule from b to a.
int object_query_capsule_exact(const vector3& a, const vector3& b, float radius, collision_filter_info filter_info,
                               object_handle* out, int capacity, object_accept_fn accept, void* user);
// `out` holds OBJECT_QUERY_STANDING_CAPSULE_CAPACITY handles.
int object_query_standing_capsule(const vector3& foot, float radius, float height, collision_filter_info filter_info,
                                  object_handle* out);

// The three phantoms (world set-up step 10), each idle on the default body info.
bool physics_query_phantoms_create();
void physics_query_phantoms_release();
// 0 sphere, 1 box, 2 capsule; KIT_NO_OBJECT before set-up.
kit_object_id physics_query_phantom(int which);

// ---- navigation cells ----
// The cells of the loaded zones' meshes of that kind whose triangles meet the box (tolerance 0.5):
// zones in the loaded list's order (at most four), then ascending cell index; the callback sees
// every cell found, the array takes up to `capacity`.
using nav_cell_callback = void (*)(nav_cell* cell);
int nav_cells_query_box(const vector3& position, const matrix33& orientation, const vector3& local_min,
                        const vector3& local_max, nav_cell** out, int capacity, nav_mesh_kind kind,
                        nav_cell_callback callback);
int nav_cells_query_sphere(const vector3& centre, float radius, nav_cell** out, int capacity, nav_mesh_kind kind);

// ---- activation ----
// Wakes every body in the box of the oriented box grown by the default convex radius.
void physics_activate_box(const vector3& local_min, const vector3& local_max, const matrix33& orientation,
                          const vector3& position);

// ---- terrain and ground ----
// The ground height of the zone's terrain at (x, z); precise: a ray on layer 27.
bool terrain_height_at(float x, float z, bool precise, float* height, vector3* normal);
// A vertical ray from +1000 to -1000 against the body's own shape.
bool terrain_ray_height(body_handle terrain, vector3* normal, float* height, float x, float z);
// Raises `height` to the highest child box top of a bounding-volume-tree shape within the box.
bool shape_top_under_box(const kit_shape* shape, const vector3& box_min, const vector3& box_max, float* height,
                         const matrix43& shape_transform);
// The highest of the terrain and the bodies with property 14 under the oriented box.
bool ground_height_under_box(const vector3& local_min, const vector3& local_max, const matrix33& orientation,
                             const vector3& position, float* height, bool use_box);
