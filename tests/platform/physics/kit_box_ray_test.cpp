// The exact box ray test against Bullet's own ray test on the same box. Where it answers, it gives
// the exact point and face normal, and Bullet agrees within its cast's tolerance: Bullet stops up
// to 1 cm short of the surface (2 cm along a ray at the steepest angle answered) and its normal is
// its last search direction. Rays whose answer depends on where Bullet stops are left to Bullet.
#include "platform/physics/kit_box_ray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

struct bullet_answer {
  bool hit = false;
  btScalar fraction = 1;
  btVector3 normal{0, 0, 0};
};

bullet_answer bullet_ray(btBoxShape* box, const btTransform& at, const btVector3& from, const btVector3& to) {
  btCollisionObject object;
  object.setCollisionShape(box);
  object.setWorldTransform(at);
  btCollisionWorld::ClosestRayResultCallback result(from, to);
  btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                  btTransform(btQuaternion::getIdentity(), to), &object, box, at, result);
  return {result.hasHit(), result.m_closestHitFraction, result.m_hitNormalWorld};
}

// How far a world point lies outside the placed box (below 0 inside).
btScalar outside_by(const btBoxShape& box, const btTransform& at, const btVector3& point) {
  const btVector3 local = (point - at.getOrigin()) * at.getBasis();
  const btVector3 half = box.getHalfExtentsWithMargin();
  btScalar outside = -1e9f;
  for (int i = 0; i < 3; ++i) outside = std::max(outside, std::fabs(local[i]) - half[i]);
  return outside;
}

// Bullet's points lie at most this far from the exact ones.
constexpr btScalar POINT_TOLERANCE = KIT_BOX_RAY_BAND / 2 / KIT_BOX_RAY_STEEPEST;

const char* name_of(kit_box_ray_answer a) {
  return a == KIT_BOX_RAY_HIT ? "hit" : a == KIT_BOX_RAY_MISS ? "miss" : "ask Bullet";
}

}  // namespace

namespace {

// A box (half extents with the margin, its margin and scale) placed at a turn and an offset.
struct placed_box {
  btVector3 half;
  btScalar margin;
  btVector3 scale;
  btQuaternion turn;
};

}  // namespace

// Each row is a ray given in its box's frame (against the scaled extents), and the answer expected.
TEST(kit_box_ray, a_table_of_rays_answers_as_bullet_does) {
  const btVector3 one(1, 1, 1), half_metre(0.5f, 0.5f, 0.5f);
  const btQuaternion none = btQuaternion::getIdentity();
  const placed_box cube{half_metre, 0, one, none}, with_margin{half_metre, 0.04f, one, none},
      turned{{1, 0.3f, 0.6f}, 0, one, {btVector3(0, 1, 0), 0.5f}},
      slanted{{0.8f, 0.4f, 0.5f}, 0.02f, one, {btVector3(1, 2, 3).normalized(), 1.1f}},
      scaled{half_metre, 0, {2, 0.5f, 1}, {btVector3(0, 0, 1), 0.3f}}, piece{{0.5f, 0.5f, 0.1f}, 0, one, none},
      slab{{2, 0.5f, 2}, 0, one, none}, corner_on{half_metre, 0, one, {btVector3(1, 1, 0).normalized(), 0.4f}},
      edge_on{half_metre, 0, one, {btVector3(0, 1, 0), 0.2f}},
      tipped{half_metre, 0.04f, one, {btVector3(1, 0, 1).normalized(), 0.9f}};
  const float slope = 2.0f * std::tan(0.698f);  // 40 degrees off the face's normal over 4 m
  struct row {
    const char* name;
    const placed_box& box;
    btVector3 from, to;
    kit_box_ray_answer answer;
    btScalar fraction;  // of a hit
    btVector3 normal;   // of a hit, in the box's frame
  };
  const row rows[] = {
      {"down onto the top's centre", with_margin, {0, 3, 0}, {0, -3, 0}, KIT_BOX_RAY_HIT, 2.5f / 6, {0, 1, 0}},
      {"a turned box, along its x", turned, {-4, 0.1f, 0.2f}, {4, 0.1f, 0.2f}, KIT_BOX_RAY_HIT, 3.0f / 8, {-1, 0, 0}},
      {"a slanted box, at 40 degrees",
       slanted,
       {0.1f, 2.4f, -slope},
       {0.1f, -1.6f, slope},
       KIT_BOX_RAY_HIT,
       0.5f,
       {0, 1, 0}},
      {"a scaled box", scaled, {0.3f, -3, 0.1f}, {0.3f, 3, 0.1f}, KIT_BOX_RAY_HIT, 2.75f / 6, {0, -1, 0}},
      {"a wall piece through its face", piece, {0.2f, 0.1f, -5}, {0.3f, 0.2f, 5}, KIT_BOX_RAY_HIT, 0.49f, {0, 0, -1}},
      {"parallel to the top, through the sides",
       cube,
       {-2, 0.4f, 0},
       {2, 0.4f, 0},
       KIT_BOX_RAY_HIT,
       0.375f,
       {-1, 0, 0}},
      {"starting inside", cube, {0, 0, 0}, {0, -3, 0}, KIT_BOX_RAY_ASK_BULLET, 0, {}},
      {"starting 1 cm above the top", cube, {0, 0.51f, 0}, {0, -3, 0}, KIT_BOX_RAY_ASK_BULLET, 0, {}},
      {"ending inside", cube, {0, 3, 0}, {0, 0.2f, 0}, KIT_BOX_RAY_ASK_BULLET, 0, {}},
      {"grazing an edge 5 mm outside", edge_on, {-3, 0.505f, 0}, {3, 0.505f, 0.3f}, KIT_BOX_RAY_ASK_BULLET, 0, {}},
      {"entering 1 cm from an edge", cube, {0.49f, 3, 0}, {0.49f, -3, 0}, KIT_BOX_RAY_ASK_BULLET, 0, {}},
      {"at a corner", corner_on, {3, 3, 3}, {-3, -3, -3}, KIT_BOX_RAY_ASK_BULLET, 0, {}},
      {"parallel to a face, 5 mm outside", cube, {-3, 0.505f, 0}, {3, 0.505f, 0}, KIT_BOX_RAY_ASK_BULLET, 0, {}},
      {"at a grazing angle to the face", slab, {-1.5f, 0.9f, 0}, {4.5f, -0.7f, 0}, KIT_BOX_RAY_ASK_BULLET, 0, {}},
      {"parallel to a face, 10 cm outside", turned, {-3, 0.4f, 0}, {3, 0.4f, 0}, KIT_BOX_RAY_MISS, 0, {}},
      {"passing a metre beside", tipped, {-3, 1.5f, 0}, {3, 1.5f, 1}, KIT_BOX_RAY_MISS, 0, {}},
      {"stopping 10 cm short", cube, {0, 3, 0}, {0, 0.6f, 0}, KIT_BOX_RAY_MISS, 0, {}},
      {"pointing away", cube, {0, 3, 0}, {0, 6, 0}, KIT_BOX_RAY_MISS, 0, {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    btBoxShape box(r.box.half);
    box.setMargin(r.box.margin);
    box.setLocalScaling(r.box.scale);
    const btTransform at(r.box.turn, btVector3(3, -1, 7));
    const btVector3 from = at(r.from), to = at(r.to);
    btScalar fraction = -1;
    btVector3 normal;
    const kit_box_ray_answer answer = kit_box_ray(box, at, from, to, &fraction, &normal);
    EXPECT_STREQ(name_of(answer), name_of(r.answer));
    const bullet_answer bullet = bullet_ray(&box, at, from, to);
    if (r.answer == KIT_BOX_RAY_MISS) {
      EXPECT_FALSE(bullet.hit);
    }
    if (r.answer != KIT_BOX_RAY_HIT || answer != KIT_BOX_RAY_HIT) continue;
    EXPECT_NEAR(fraction, r.fraction, 1e-5f);
    const btVector3 expected = at.getBasis() * r.normal;
    EXPECT_NEAR(normal.dot(expected), 1.0f, 1e-5f);
    ASSERT_TRUE(bullet.hit);
    EXPECT_LE(std::fabs(bullet.fraction - fraction) * (to - from).length(), POINT_TOLERANCE);
    EXPECT_GT(bullet.normal.dot(normal), 0.99f);
  }
}

// Random boxes (sizes, margins, turns) and rays through or past them. Every hit answered lies on
// the box's surface and agrees with Bullet's within the tolerance; every miss answered is one for
// Bullet too, but for Bullet's false hits, whose point lies outside its own tolerance of the box.
TEST(kit_box_ray, random_rays_agree_with_bullet_within_its_tolerance) {
  uint32_t seed = 5;
  auto random = [&](float lo, float hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + float(seed >> 8) / float(1 << 24) * (hi - lo);
  };
  const int rays = 20000;
  int answered = 0, hits = 0, loose_normals = 0;
  for (int i = 0; i < rays; ++i) {
    btBoxShape box(btVector3(random(0.1f, 2), random(0.1f, 2), random(0.1f, 2)));
    box.setMargin(random(0, 0.05f));
    const btVector3 axis(random(-1, 1), random(-1, 1), random(-1, 1));
    const btTransform at(btQuaternion(axis, random(0, 6.28f)), btVector3(random(-3, 3), random(-3, 3), random(-3, 3)));
    const btVector3 from(random(-10, 10), random(-10, 10), random(-10, 10));
    const btVector3 to = at.getOrigin() + (at.getOrigin() - from) * random(0.5f, 2) +
                         btVector3(random(-2, 2), random(-2, 2), random(-2, 2));
    btScalar fraction = 0;
    btVector3 normal;
    const kit_box_ray_answer answer = kit_box_ray(box, at, from, to, &fraction, &normal);
    if (answer == KIT_BOX_RAY_ASK_BULLET) continue;
    ++answered;
    const bullet_answer bullet = bullet_ray(&box, at, from, to);
    const btVector3 bullet_point = from + (to - from) * bullet.fraction;
    if (answer == KIT_BOX_RAY_MISS) {
      if (bullet.hit) {
        EXPECT_GT(outside_by(box, at, bullet_point), 0.01f) << "ray " << i;
      }
      continue;
    }
    ++hits;
    const btVector3 point = from + (to - from) * fraction;
    EXPECT_NEAR(outside_by(box, at, point), 0.0f, 1e-4f) << "ray " << i;
    EXPECT_NEAR(normal.length(), 1.0f, 1e-5f);
    ASSERT_TRUE(bullet.hit) << "ray " << i;
    EXPECT_LE((bullet_point - point).length(), POINT_TOLERANCE + 1e-4f) << "ray " << i;
    EXPECT_GT(bullet.normal.dot(normal), 0.85f) << "ray " << i;
    loose_normals += bullet.normal.dot(normal) < 0.99f;
  }
  // Most rays get the exact answer, and Bullet's normal is within 8 degrees of it for nearly all.
  EXPECT_GT(answered, rays * 3 / 4);
  EXPECT_GT(hits, rays / 2);
  EXPECT_LT(loose_normals, hits / 100);
}
