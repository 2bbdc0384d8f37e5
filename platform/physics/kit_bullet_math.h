#pragma once
// Inside the physics kit: the math between the kit's types (kit_types.h) and Bullet's
// (kit_math.cpp). Only the kit's own sources include this header.

#include <btBulletDynamicsCommon.h>

#include "platform/physics/kit_types.h"

inline btVector3 bt_vec(const kit_vec3& v) { return btVector3(v.x, v.y, v.z); }
inline kit_vec3 kit_from_bt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion bt_quat(const kit_quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline kit_quat kit_from_bt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
btMatrix3x3 bt_matrix(const kit_rotation& r);
kit_rotation kit_from_bt(const btMatrix3x3& m);
inline btTransform bt_transform(const kit_transform& t) {
  return btTransform(bt_matrix(t.rotation), bt_vec(t.translation));
}
inline kit_transform kit_from_bt(const btTransform& t) {
  return {kit_from_bt(t.getBasis()), kit_from_bt(t.getOrigin())};
}
bool kit_matrix_is_symmetric(const kit_matrix3& m, float tolerance);
