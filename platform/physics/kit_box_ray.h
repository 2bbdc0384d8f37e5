#pragma once
// An exact ray test against a placed box, for the kit's ray casts: a slab test in the box's frame,
// with the normal of the face the ray enters. Bullet's own ray test on a convex shape is a
// convex cast that stops within its tolerance of the surface, so it also reports rays that pass a
// box by less than that, and its point and normal are loose near edges. Where the two could
// disagree (a ray that starts or ends near the box, passes near it, or enters near an edge or at
// a grazing angle) the test answers "ask Bullet" and the kit casts with Bullet as before; so the
// set of boxes a ray hits stays Bullet's, but for the boxes Bullet's cast reports wrongly (its
// hit point farther than its tolerance off the box, which a ray far past the box can give).

#include <btBulletCollisionCommon.h>

enum kit_box_ray_answer { KIT_BOX_RAY_MISS, KIT_BOX_RAY_HIT, KIT_BOX_RAY_ASK_BULLET };

// How near the surface Bullet's convex cast stops (the square root of its stopping distance
// squared, 1e-4), doubled: a ray that passes a box farther than this is no hit for either test.
constexpr btScalar KIT_BOX_RAY_BAND = btScalar(0.02);

// How far from the face's edges the entry point must lie: within it Bullet, stopping short of the
// face and up to twice its band back along the ray, may find the edge closer than the face.
constexpr btScalar KIT_BOX_RAY_EDGE = btScalar(0.03);

// The least cosine of the angle between the ray and the normal of the face it enters for the
// exact answer: Bullet stops up to 1 cm short of the face, 1 / cosine times that along the ray.
constexpr btScalar KIT_BOX_RAY_STEEPEST = btScalar(0.5);

// The box (its full extents with the margin, as Bullet's support sees it) placed at `at`, the ray
// from `from` to `to`. On a hit, the fraction along the ray and the unit world normal.
kit_box_ray_answer kit_box_ray(const btBoxShape& box, const btTransform& at, const btVector3& from, const btVector3& to,
                               btScalar* fraction, btVector3* normal);
