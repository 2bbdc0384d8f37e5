#pragma once
// Inside the physics kit: what the casts and queries (kit_cast.cpp, kit_query.cpp) share with the
// kit's other sources: when a cast may run, the casts of the kit's own actions inside the step, the
// walk of a shape down to its leaves, and the distance and box tests the phantoms and height fields
// answer. Only the kit's own sources include this header.

#include <btBulletDynamicsCommon.h>

#include "platform/physics/kit_bullet_math.h"
#include "platform/physics/kit_query_types.h"
#include "platform/physics/kit_shape_state.h"
#include "platform/physics/kit_types.h"

struct kit_world;
struct kit_object;

// False with a reason when a cast or query may not run now (inside the step, its hooks or another
// cast's filter callbacks).
bool kit_query_allowed(const kit_world* world);

// Casts for the kit's own actions, which run inside the step after collision detection and before
// the solver, while the broad phase and the bodies stand still. Refused while the world walks its
// pairs or another cast runs; otherwise as kit_world_ray_cast and kit_world_linear_cast. The ray
// passes `skip` (the action's own body) without testing it.
bool kit_step_ray_cast(kit_world* world, const kit_ray_input& ray, kit_ray_collector* collector,
                       kit_object_id skip = KIT_NO_OBJECT);
bool kit_step_linear_cast(kit_world* world, const kit_linear_cast_input& cast, kit_cast_collector* collector);

// Walks a kit shape placed at `t` down to its leaves (convex shapes, meshes, height fields), looking
// through wrappers and descending into the enabled children of lists and collections. The visitor's
// `enter(container, key, child_transform, child_bullet)` decides per child (the child's Bullet shape
// at its place, for box tests); `leaf(shape, transform, path)` gets each leaf with its key path; a
// visitor with `leave()` hears when the walk is done with a child it entered.
template <class V>
void kit_walk_shape(const kit_shape* s, const btTransform& t, kit_key_path& path, V& visitor) {
  switch (s->type) {
    case KIT_SHAPE_TRANSLATE:
    case KIT_SHAPE_TRANSFORM: kit_walk_shape(s->child, t * bt_transform(s->placement), path, visitor); return;
    case KIT_SHAPE_BV_TREE:
    case KIT_SHAPE_BOUNDING_VOLUME: kit_walk_shape(s->child, t, path, visitor); return;
    case KIT_SHAPE_LIST:
    case KIT_SHAPE_COLLECTION: {
      const auto* compound = static_cast<const btCompoundShape*>(s->bullet);
      bool list = s->type == KIT_SHAPE_LIST;
      for (int i = 0; i < int(s->children.size()); ++i) {
        if (list && !s->child_enabled[size_t(i)]) continue;
        uint32_t key = list ? uint32_t(i) : s->keys[size_t(i)];
        if (!visitor.enter(s, key, t * compound->getChildTransform(i), compound->getChildShape(i))) continue;
        // Paths deeper than the kit's keep their outer keys.
        int depth = path.depth;
        if (depth < KIT_KEY_PATH_DEPTH) path.keys[path.depth++] = key;
        kit_walk_shape(s->children[size_t(i)], t, path, visitor);
        if (depth < KIT_KEY_PATH_DEPTH) path.keys[--path.depth] = KIT_KEY_NONE;
        if constexpr (requires { visitor.leave(); }) visitor.leave();
      }
      return;
    }
    default: visitor.leaf(s, t, path);
  }
}

// The world frame a cast sees an object's kit shape in.
btTransform kit_object_shape_frame(const kit_object* object);

// Closest distance of two placed Bullet shapes (below 0 when they overlap), through the world's
// dispatcher; false when they are farther apart than `within`. When asked, also the closest point
// on b's surface and b's surface normal there (pointing towards a).
bool kit_shapes_distance(kit_world* world, const btCollisionObject* object_a, const btCollisionShape* a,
                         const btTransform& at_a, const btCollisionObject* object_b, const btCollisionShape* b,
                         const btTransform& at_b, float within, float* distance, btVector3* point_on_b = nullptr,
                         btVector3* normal_on_b = nullptr);
// True when a height field placed at `at` keeps out of the world box `min`..`max`: the box lies
// beside the field or above every sample under it. Lets a query skip the field's triangles.
bool kit_height_field_clear_of(const kit_shape* field, const btTransform& at, const btVector3& min,
                               const btVector3& max);
