#pragma once
// Collision shapes of the physics kit. Shapes are shared by reference count: every create returns a
// shape holding one reference (the caller's), bodies and containers take their own, and the shape
// is freed when the last one is dropped. A failed create returns null with a reason
// (kit_last_error). Convex shapes carry a convex radius that lies outside their core geometry: a
// box of half extents h and radius r has its surface at h + r, with rounded edges.

#include <cstdint>

#include "platform/physics/kit_types.h"

struct kit_shape;

// A convex radius below 0 takes the kit's default.
constexpr float KIT_DEFAULT_CONVEX_RADIUS = -1.0f;
void kit_set_default_convex_radius(float radius);
float kit_default_convex_radius();
// Kept for the game's set-up; the kit's cylinders are exact, not built from side segments.
void kit_set_cylinder_segments(int segments);
int kit_cylinder_segments();

void kit_shape_add_reference(kit_shape* shape);
void kit_shape_remove_reference(kit_shape* shape);
int kit_shape_reference_count(const kit_shape* shape);
// Game data tied to the shape's life: `release(data)` runs once, when the last reference goes
// (e.g. the arrays a mesh borrows). Replaces an earlier pair.
bool kit_shape_set_user_data(kit_shape* shape, void* data, void (*release)(void*));
// The data set with this same release function; null otherwise (so the game knows its own kind).
void* kit_shape_user_data(const kit_shape* shape, void (*release)(void*));
// One of the KIT_SHAPE_ values; 0 for null.
int kit_shape_type(const kit_shape* shape);
bool kit_shape_type_is_convex(int type);

// ---- convex shapes ----
kit_shape* kit_shape_create_sphere(float radius);
// All points within `radius` of the segment a-b.
kit_shape* kit_shape_create_capsule(const kit_vec3& a, const kit_vec3& b, float radius);
kit_shape* kit_shape_create_box(const kit_vec3& half_extents, float convex_radius);
// A cylinder of the radius around the segment a-b, flat ends through a and b.
kit_shape* kit_shape_create_cylinder(const kit_vec3& a, const kit_vec3& b, float radius, float convex_radius);
kit_shape* kit_shape_create_triangle(const kit_vec3& a, const kit_vec3& b, const kit_vec3& c, float convex_radius);

// The hull of the vertices (at least 4, not all in one plane). The planes (kit_types.h's kit_plane)
// are kept for the game's queries (may be none); the kit computes its own hull.
kit_shape* kit_shape_create_convex_vertices(const kit_vec3* vertices, int vertex_count, const kit_plane* planes,
                                            int plane_count, float convex_radius);
int kit_shape_convex_vertex_count(const kit_shape* shape);
int kit_shape_convex_planes(const kit_shape* shape, const kit_plane** planes);

// ---- wrappers (each holds a reference to its child) ----
kit_shape* kit_shape_create_translate(kit_shape* child, const kit_vec3& translation);
kit_shape* kit_shape_create_transform(kit_shape* child, const kit_transform& transform);
// A bounding-volume tree over a list, mesh or collection.
kit_shape* kit_shape_create_bv_tree(kit_shape* collection);
// A child behind a bounding shape. Bodies collide with the child wherever it is touched (Bullet's
// own box tests already give the early out); the bounding shape is kept for region volumes.
kit_shape* kit_shape_create_bounding_volume(kit_shape* bounding, kit_shape* child);
// The child of a wrapper (the bounding volume's child, not its bounding shape); null otherwise.
kit_shape* kit_shape_wrapped(const kit_shape* shape);
// The placement of a translate or transform wrapper's child; identity for other shapes.
kit_transform kit_shape_wrapper_transform(const kit_shape* shape);

// ---- list shapes: up to 256 children, each with an enabled bit and a filter info ----
constexpr int KIT_LIST_CAPACITY = 256;
// `filter_infos` may be null (all 0). Children are placed by translate and transform wrappers.
kit_shape* kit_shape_create_list(kit_shape* const* children, const uint32_t* filter_infos, int count);
// Children of a list or a collection; 0 for other shapes.
int kit_shape_child_count(const kit_shape* shape);
kit_shape* kit_shape_list_child(const kit_shape* shape, int index);
// A disabled child is never collided. Changes reach contacts already made after
// kit_world_update_filter with collections checked.
bool kit_shape_list_set_child_enabled(kit_shape* shape, int index, bool enabled);
bool kit_shape_list_child_enabled(const kit_shape* shape, int index);
bool kit_shape_list_set_child_filter_info(kit_shape* shape, int index, uint32_t filter_info);
uint32_t kit_shape_list_child_filter_info(const kit_shape* shape, int index);

// ---- collections the game answers ----
// The game's children, keys and filter infos. Child shapes may be translate or transform wrappers;
// the kit keeps a reference to each while it is built in.
class kit_collection_source {
 public:
  virtual ~kit_collection_source() = default;
  // KIT_KEY_NONE ends the walk.
  virtual uint32_t first_key() = 0;
  virtual uint32_t next_key(uint32_t key) = 0;
  virtual kit_shape* child_shape(uint32_t key) = 0;
  // 0 when the child takes its owner's info.
  virtual uint32_t child_filter_info(uint32_t key) { return 0; }
};
// At most KIT_COLLECTION_CAPACITY children are built in; the source must outlive the shape.
constexpr int KIT_COLLECTION_CAPACITY = 65536;
kit_shape* kit_shape_create_collection(kit_collection_source* source);
// Builds the children again after the game changed them; bodies using the shape then need
// kit_body_shape_changed.
bool kit_shape_collection_rebuild(kit_shape* shape);
kit_collection_source* kit_shape_collection_source(const kit_shape* shape);

// ---- the shape touched at a key ----
// The list or collection child at the key; the shape itself for other shapes (a mesh's triangles
// have no shapes of their own); null for an unknown key.
const kit_shape* kit_shape_at_key(const kit_shape* shape, uint32_t key);
// The filter info of the child at the key (0 when none or for other shapes).
uint32_t kit_shape_child_filter_info(const kit_shape* shape, uint32_t key);

// ---- sampled height field ----
// `heights` holds depth rows of width samples (row j at z = j, sample i at x = i), scaled by
// `scale` (x and z spacing, y a height factor); copied. The field lies at x from 0 to
// (width - 1) * scale.x and z from 0 to (depth - 1) * scale.z; each cell splits into two
// triangles along its diagonal from (i + 1, j) to (i, j + 1).
struct kit_height_field_info {
  int width = 0;
  int depth = 0;
  const float* heights = nullptr;
  kit_vec3 scale{1.0f, 1.0f, 1.0f};
};
kit_shape* kit_shape_create_height_field(const kit_height_field_info& info);
// The surface height of cell (i, j) at the fractions (fx, fz) in 0..1, and the triangle's upward
// normal (may be null). False for a cell outside the field or another shape.
bool kit_height_field_height(const kit_shape* shape, int i, int j, float fx, float fz, float* height, kit_vec3* normal);
// The metres between samples along x and z; false for another shape.
bool kit_height_field_spacing(const kit_shape* shape, float* x, float* z);

// ---- triangle meshes ----
// f32 vertex triples and u16 triangle index triples, each with a byte stride, so that records of
// other data (e.g. 32-byte cells with the indices at byte 20) serve in place. The arrays are
// borrowed and must outlive the shape. Keys are triangle indices. Meant for fixed and keyframed
// bodies: two mesh or height-field bodies never collide with each other.
struct kit_triangle_mesh_info {
  const float* vertices = nullptr;
  int vertex_count = 0;
  int vertex_stride = 12;
  const uint16_t* triangles = nullptr;
  int triangle_count = 0;
  int triangle_stride = 6;
  float convex_radius = KIT_DEFAULT_CONVEX_RADIUS;
};
kit_shape* kit_shape_create_triangle_mesh(const kit_triangle_mesh_info& info);

// ---- queries ----
// The box of the shape placed at the transform, grown by the tolerance.
bool kit_shape_get_aabb(const kit_shape* shape, const kit_transform& transform, float tolerance, kit_vec3* min,
                        kit_vec3* max);

// Mass properties of a solid of uniform density: volume, centre and inertia about the centre (in
// the shape's frame). The convex radius shell is left out. False for shapes without a volume
// (triangles, meshes, height fields) or when no child has one.
struct kit_mass_properties {
  float volume = 0.0f;
  float mass = 0.0f;
  kit_vec3 center_of_mass;
  kit_matrix3 inertia;
};
bool kit_shape_compute_mass_properties(const kit_shape* shape, float mass, kit_mass_properties* out);
