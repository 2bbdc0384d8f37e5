#pragma once
// The physics kit: the rigid-body engine the game's physics layer is written against, implemented
// over Bullet. This header holds what every part of the kit shares: world-object ids, the kit's
// numbers that the game passes and stores, the kit's math types and their conversions from the
// game's orientation matrices, and the kit's error text. No Bullet type appears in a kit header.

#include <cstdint>

// ---- world objects ----
// A body of the kit (phantoms share the id space): the slot index + 1 in the low 20 bits and a
// generation above it. 0 and 0xffffffff are never handed out; a stale id is refused everywhere.
using kit_object_id = uint32_t;
constexpr kit_object_id KIT_NO_OBJECT = 0xffffffffu;

// Shape keys: a list child's index, a mesh or height-field triangle, a collection's own key.
constexpr uint32_t KIT_KEY_NONE = 0xffffffffu;

// Properties a world object holds at most (kit_system.h); a full list refuses further keys.
constexpr int KIT_PROPERTY_CAPACITY = 16;

// ---- motion types ----
constexpr uint8_t KIT_MOTION_DYNAMIC = 1;
constexpr uint8_t KIT_MOTION_BOX_INERTIA = 4;
constexpr uint8_t KIT_MOTION_STABILIZED_BOX_INERTIA = 5;
constexpr uint8_t KIT_MOTION_KEYFRAMED = 6;
constexpr uint8_t KIT_MOTION_FIXED = 7;
constexpr uint8_t KIT_MOTION_CHARACTER = 9;

// ---- collidable quality types (how hard the kit works against tunnelling) ----
constexpr int KIT_QUALITY_NONE = 0;
constexpr int KIT_QUALITY_FIXED = 1;
constexpr int KIT_QUALITY_DEFAULT = 3;
constexpr int KIT_QUALITY_CRITICAL = 4;
constexpr int KIT_QUALITY_DEBRIS = 5;
constexpr int KIT_QUALITY_RAGDOLL = 6;

// ---- solver deactivation classes (how eagerly a resting body falls asleep) ----
constexpr int KIT_DEACTIVATION_OFF = 1;
constexpr int KIT_DEACTIVATION_LOW = 2;
constexpr int KIT_DEACTIVATION_MEDIUM = 3;
constexpr int KIT_DEACTIVATION_HIGH = 4;
constexpr int KIT_DEACTIVATION_MAX = 5;

// ---- shape types ----
constexpr int KIT_SHAPE_SPHERE = 2;
constexpr int KIT_SHAPE_CYLINDER = 3;
constexpr int KIT_SHAPE_TRIANGLE = 4;
constexpr int KIT_SHAPE_BOX = 5;
constexpr int KIT_SHAPE_CAPSULE = 6;
constexpr int KIT_SHAPE_CONVEX_VERTICES = 7;
constexpr int KIT_SHAPE_COLLECTION = 8;
constexpr int KIT_SHAPE_BV_TREE = 9;
constexpr int KIT_SHAPE_LIST = 10;
constexpr int KIT_SHAPE_TRIANGLE_MESH = 11;
constexpr int KIT_SHAPE_TRANSFORM = 12;
constexpr int KIT_SHAPE_TRANSLATE = 13;
constexpr int KIT_SHAPE_HEIGHT_FIELD = 14;
constexpr int KIT_SHAPE_BOUNDING_VOLUME = 15;

// ---- broad-phase types of world objects ----
constexpr int KIT_BROAD_PHASE_ENTITY = 1;
constexpr int KIT_BROAD_PHASE_PHANTOM = 2;

// ---- phantom types (kit_phantom.h) ----
constexpr int KIT_PHANTOM_AABB = 0;
constexpr int KIT_PHANTOM_SIMPLE_SHAPE = 1;
constexpr int KIT_PHANTOM_CACHING_SHAPE = 2;

// ---- constraint data kinds ----
constexpr int KIT_CONSTRAINT_BALL_AND_SOCKET = 0;
constexpr int KIT_CONSTRAINT_LIMITED_HINGE = 2;
constexpr int KIT_CONSTRAINT_POINT_TO_PATH = 3;
constexpr int KIT_CONSTRAINT_PRISMATIC = 6;
constexpr int KIT_CONSTRAINT_RAGDOLL = 7;
constexpr int KIT_CONSTRAINT_WHEEL = 9;
constexpr int KIT_CONSTRAINT_GENERIC = 10;
constexpr int KIT_CONSTRAINT_CONTACT = 11;
constexpr int KIT_CONSTRAINT_BREAKABLE = 12;
constexpr int KIT_CONSTRAINT_MALLEABLE = 13;

// ---- math ----
struct kit_vec3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct kit_quat {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};

// A rotation as three columns: the images of the local x, y and z axes (column vectors).
struct kit_rotation {
  kit_vec3 column[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
};

// A plane of points p with normal . p + distance = 0; the normal points out of the shape.
struct kit_plane {
  kit_vec3 normal;
  float distance = 0.0f;
};

// A symmetric 3 x 3 matrix (inertia tensors), stored like a rotation.
using kit_matrix3 = kit_rotation;

struct kit_transform {
  kit_rotation rotation;
  kit_vec3 translation;
};

kit_vec3 kit_rotate(const kit_rotation& r, const kit_vec3& v);
kit_vec3 kit_transform_point(const kit_transform& t, const kit_vec3& p);
// Unit quaternion of a rotation, and back.
kit_quat kit_quat_from_rotation(const kit_rotation& r);
kit_rotation kit_rotation_from_quat(const kit_quat& q);
// Finite, orthonormal and right-handed within the tolerance.
bool kit_rotation_is_valid(const kit_rotation& r, float tolerance);
bool kit_vec3_is_finite(const kit_vec3& v);

// ---- the game's matrices ----
// The game keeps an orientation as three rows right, up, forward and multiplies row vectors from
// the left; the kit multiplies column vectors. The game's rows are therefore the kit's columns: the
// kit's rotation is the transpose of the game's matrix, and the kit's quaternion is the quaternion
// read from the game's matrix as if it held columns, with w negated. These templates take any type
// with the game's field names (`vector3` x, y, z; `matrix33` right, up, forward), so the kit needs
// no game header.
template <class V>
kit_vec3 kit_vec(const V& v) {
  return {v.x, v.y, v.z};
}

template <class V>
void kit_vec_to(const kit_vec3& v, V& out) {
  out.x = v.x;
  out.y = v.y;
  out.z = v.z;
}

template <class M>
kit_rotation kit_rotation_from_matrix33(const M& m) {
  return {{kit_vec(m.right), kit_vec(m.up), kit_vec(m.forward)}};
}

template <class M>
void kit_rotation_to_matrix33(const kit_rotation& r, M& out) {
  kit_vec_to(r.column[0], out.right);
  kit_vec_to(r.column[1], out.up);
  kit_vec_to(r.column[2], out.forward);
}

template <class M>
kit_quat kit_quat_from_matrix33(const M& m) {
  return kit_quat_from_rotation(kit_rotation_from_matrix33(m));
}

template <class M>
void kit_quat_to_matrix33(const kit_quat& q, M& out) {
  kit_rotation_to_matrix33(kit_rotation_from_quat(q), out);
}

// ---- errors ----
// The reason of the calling thread's last refused kit call (empty when none yet).
const char* kit_last_error();
