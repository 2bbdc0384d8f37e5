/*
 * Hands out small indices for shared kit shapes and builds the primitive shapes. An add pops an
 * index from a stack of free slots and starts its user count at 1; references raise the count, and
 * the release that brings it to 0 drops the shape and pushes the index back. shape_registry_init
 * must run before the first add, because it fills the free stack: until then every slot of the
 * stack reads 0. The makers leave the table alone.
 */
#include "physics/shape_registry.h"

#include <cmath>
#include <initializer_list>

#include "base/message.h"
#include "physics/physics_world_state.h"
#include "platform/physics/kit_shape.h"

namespace {

// A slot is in use exactly when its shape is not null; users means something only then. The
// entries of free_stack below top are stale and get overwritten by later releases.
struct shape_registry {
  kit_shape* shapes[SHAPE_REGISTRY_CAPACITY] = {};
  int32_t users[SHAPE_REGISTRY_CAPACITY] = {};
  uint16_t free_stack[SHAPE_REGISTRY_CAPACITY] = {};
  int top = 0;  // free_stack[top..] are free
};

shape_registry g_registry;

bool valid_index(int index) { return index >= 0 && index < SHAPE_REGISTRY_CAPACITY; }

void clear_registry() {
  for (int i = 0; i < SHAPE_REGISTRY_CAPACITY; ++i) {
    kit_shape_remove_reference(g_registry.shapes[i]);
    g_registry.shapes[i] = nullptr;
    g_registry.users[i] = 0;
    // Slot i holds index i, so the first add after a clear answers 0, the next 1, and so on.
    g_registry.free_stack[i] = static_cast<uint16_t>(i);
  }
  g_registry.top = 0;
}

kit_vec3 kit_of(const vector3& v) { return {v.x, v.y, v.z}; }

}  // namespace

bool shape_registry_init() {
  clear_registry();
  // The box has to be the first shape added, which gives it index 0. If the maker returns null,
  // the add answers -1 and the comparison makes this false.
  return shape_registry_add(physics_box_shape_create({0.5f, 0.5f, 0.5f}, quaternion{}, vector3{})) == 0;
}

void shape_registry_shutdown() { clear_registry(); }

int shape_registry_add(kit_shape* shape) {
  if (!shape) {
    msg_set("no shape to register");
    return SHAPE_INDEX_NONE;
  }
  if (g_registry.top >= SHAPE_REGISTRY_CAPACITY) {
    msg_set("the shape registry is full (%d shapes)", SHAPE_REGISTRY_CAPACITY);
    return SHAPE_INDEX_NONE;
  }
  int index = g_registry.free_stack[g_registry.top++];
  g_registry.shapes[index] = shape;
  g_registry.users[index] = 1;
  return index;
}

kit_shape* shape_registry_get(int index) { return valid_index(index) ? g_registry.shapes[index] : nullptr; }

void shape_registry_reference(int index) {
  if (valid_index(index) && g_registry.shapes[index]) ++g_registry.users[index];
}

int shape_registry_users(int index) {
  return valid_index(index) && g_registry.shapes[index] ? g_registry.users[index] : 0;
}

void shape_registry_release(int index) {
  // Slot 0 is the default box: failure values of callers must never free it.
  if (!valid_index(index) || index == 0 || !g_registry.shapes[index]) return;
  if (--g_registry.users[index] > 0) return;
  kit_shape_remove_reference(g_registry.shapes[index]);
  g_registry.shapes[index] = nullptr;
  // The index freed last is handed out first. With top 3, releasing index 1 writes it to
  // free_stack[2] and leaves top 2, so the next add answers 1.
  g_registry.free_stack[--g_registry.top] = static_cast<uint16_t>(index);
}

int shape_registry_free_count() { return SHAPE_REGISTRY_CAPACITY - g_registry.top; }

// ---- makers ----

kit_shape* physics_box_shape_create(const vector3& half_extents, const quaternion& rotation, const vector3& offset) {
  // The test takes the absolute value of w because a quaternion and its negation are the same
  // rotation: w of -1 is as plain as 1.
  const float near = 0.001f;
  bool plain = std::fabs(1.0f - std::fabs(rotation.w)) <= near && std::fabs(rotation.x) <= near &&
               std::fabs(rotation.y) <= near && std::fabs(rotation.z) <= near && std::fabs(offset.x) <= near &&
               std::fabs(offset.y) <= near && std::fabs(offset.z) <= near;
  if (plain) {
    kit_vec3 h = kit_of(half_extents);
    for (float* v : {&h.x, &h.y, &h.z}) {
      if (std::fabs(*v) < 0.0001f) *v = 0.01f;
    }
    return kit_shape_create_box(h, PHYSICS_DEFAULT_CONVEX_RADIUS);
  }
  // The game's quaternion turns the other way round from the kit's.
  kit_rotation r = kit_rotation_from_quat({rotation.x, rotation.y, rotation.z, -rotation.w});
  kit_vec3 t = kit_of(offset);
  kit_vec3 corners[8];
  // Bits 0, 1 and 2 of i choose the positive side of x, y and z: corner 5 is +x, -y, +z.
  for (int i = 0; i < 8; ++i) {
    kit_vec3 local{(i & 1) ? half_extents.x : -half_extents.x, (i & 2) ? half_extents.y : -half_extents.y,
                   (i & 4) ? half_extents.z : -half_extents.z};
    kit_vec3 turned = kit_rotate(r, local);
    corners[i] = {turned.x + t.x, turned.y + t.y, turned.z + t.z};
  }
  // Per rotated axis a plane through a corner of its positive face and one through the opposite
  // face: corner 7 lies on every positive face, corner 0 on every negative one.
  kit_plane planes[6];
  for (int axis = 0; axis < 3; ++axis) {
    kit_vec3 u = r.column[axis];
    const kit_vec3& c7 = corners[7];
    const kit_vec3& c0 = corners[0];
    // Each plane satisfies normal · p + distance = 0 on its face. Unrotated, with half extent 1
    // and offset 3 along x, corner 7 has x = 4 and gives distance -4; corner 0 has x = 2 and gives
    // normal -1, distance 2.
    planes[axis * 2].normal = u;
    planes[axis * 2].distance = -(u.x * c7.x + u.y * c7.y + u.z * c7.z);
    planes[axis * 2 + 1].normal = {-u.x, -u.y, -u.z};
    planes[axis * 2 + 1].distance = u.x * c0.x + u.y * c0.y + u.z * c0.z;
  }
  return kit_shape_create_convex_vertices(corners, 8, planes, 6, PHYSICS_DEFAULT_CONVEX_RADIUS);
}

kit_shape* physics_sphere_shape_create(float radius) { return kit_shape_create_sphere(radius); }

kit_shape* physics_capsule_shape_create(const vector3& a, const vector3& b, float radius) {
  return kit_shape_create_capsule(kit_of(a), kit_of(b), radius);
}

kit_shape* physics_cylinder_shape_create(const vector3& a, const vector3& b, float radius) {
  return kit_shape_create_cylinder(kit_of(a), kit_of(b), radius, PHYSICS_DEFAULT_CONVEX_RADIUS);
}
