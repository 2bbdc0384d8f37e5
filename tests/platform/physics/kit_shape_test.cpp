/*
 * Checks the kit's shapes from creation to release: bounding boxes, mass properties, height-field
 * queries, contact keys, reference counts and user data. Expected values come from closed forms,
 * from a dense hull of the same solid, or from Bullet given the same geometry. Several tests are
 * tables whose rows pair a shape with its numbers; the contact tests instead step a world and read
 * the events a listener collected. Random input comes from generators with fixed seeds that are
 * handed from helper to test, so the order of the draws is part of the input.
 */
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "platform/physics/kit_local.h"
#include "tests/platform/physics/kit_fixture.h"

namespace {

constexpr float PI = 3.14159265358979f;

// Compares component by component with an absolute tolerance and carries on after a mismatch. A
// failure is reported at these lines, which is why the table loops set a SCOPED_TRACE with the
// row's name.
void expect_near(const kit_vec3& got, const kit_vec3& want, float tolerance) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

// The matrix is stored by columns, so the diagonal takes x, y and z from successive columns. The
// other six entries are dropped, and a caller that cares about them has to check them itself.
kit_vec3 diagonal_of(const kit_matrix3& m) { return {m.column[0].x, m.column[1].y, m.column[2].z}; }

// A height field of `width` x `depth` random samples from 0 to `top` with the spacing and height
// scale `scale`; the samples are left in `heights`.
kit_shape* random_height_field(int width, int depth, float top, const kit_vec3& scale, std::mt19937& random,
                               std::vector<float>* heights) {
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  heights->resize(size_t(width) * size_t(depth));
  for (float& h : *heights) h = top * unit(random);
  kit_height_field_info info;
  info.width = width;
  info.depth = depth;
  // The pointer is taken after the resize, which may move the vector's storage. The caller owns
  // the vector, and the height test goes on to read the same samples from it.
  info.heights = heights->data();
  info.scale = scale;
  return kit_shape_create_height_field(info);
}

// Points on the surface of a capsule or cylinder along x, for a hull that approximates it.
std::vector<kit_vec3> round_solid(float half_length, float radius, bool capped) {
  std::vector<kit_vec3> points;
  // With caps this gives 64 directions x 2 ends x 17 rings = 2176 points; without caps it gives
  // the two end circles, 128 points. On the last ring the radius shrinks to about zero, so 64
  // nearly equal points pile up at each pole and the hull has to cope with them.
  const int around = 64, rings = 16;
  for (int k = 0; k < around; ++k) {
    float a = 2.0f * PI * k / around;
    for (float end : {-1.0f, 1.0f}) {
      if (!capped) {
        points.push_back({end * half_length, radius * std::cos(a), radius * std::sin(a)});
        continue;
      }
      for (int ring = 0; ring <= rings; ++ring) {
        // The product is evaluated from the left in float, so dividing by the integer ring count
        // loses nothing. Ring 0 is the circle where cap and straight part meet, ring 16 the pole:
        // for ring 8 the angle is a quarter of PI.
        float b = 0.5f * PI * ring / rings;
        float r = radius * std::cos(b);
        points.push_back({end * (half_length + radius * std::sin(b)), r * std::cos(a), r * std::sin(a)});
      }
    }
  }
  return points;
}

// A game-style orientation: rows right, up, forward.
struct game_vector {
  float x, y, z;
};
// This type is local to the test, yet the kit's matrix33 conversions accept it, so they work on
// the caller's own matrix type and depend on the member names right, up and forward.
struct game_matrix {
  game_vector right, up, forward;
};

}  // namespace

// Each shape's box at the identity, against its closed form and, for a box, Bullet's own box with
// the kit's radius as its margin.
TEST_F(kit_test, shape_boxes_carry_the_convex_radius_outside) {
  kit_vec3 cube[8];
  // The three low bits of i choose the signs of x, y and z, so i = 5 (binary 101) gives {1, -1, 1}
  // and the eight values cover the eight corners once.
  for (int i = 0; i < 8; ++i) cube[i] = {i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f};
  // The expected boxes show where the radius goes. A box of half extents {1, 2, 3} with radius 0.1
  // reaches 1.1, 2.1 and 3.1, and the cylinder grows in both length and radius: its end at 1
  // reaches 1.05 and its radius 0.5 becomes 0.55. The last row moves a unit sphere by {1, 2, 3},
  // so its box runs from {0, 1, 2} to {2, 3, 4}.
  struct row {
    const char* name;
    kit_shape* shape;
    kit_vec3 min, max;
  } rows[] = {
      {"sphere", sphere(2.0f), {-2, -2, -2}, {2, 2, 2}},
      {"box", box({1.0f, 2.0f, 3.0f}, 0.1f), {-1.1f, -2.1f, -3.1f}, {1.1f, 2.1f, 3.1f}},
      {"capsule",
       keep(kit_shape_create_capsule({-1, 0, 0}, {1, 0, 0}, 0.3f)),
       {-1.3f, -0.3f, -0.3f},
       {1.3f, 0.3f, 0.3f}},
      {"cylinder",
       keep(kit_shape_create_cylinder({-1, 0, 0}, {1, 0, 0}, 0.5f, 0.05f)),
       {-1.05f, -0.55f, -0.55f},
       {1.05f, 0.55f, 0.55f}},
      {"convex",
       keep(kit_shape_create_convex_vertices(cube, 8, nullptr, 0, 0.1f)),
       {-1.1f, -1.1f, -1.1f},
       {1.1f, 1.1f, 1.1f}},
      {"translate", keep(kit_shape_create_translate(sphere(1.0f), {1, 2, 3})), {0, 1, 2}, {2, 3, 4}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    kit_vec3 min, max;
    ASSERT_TRUE(kit_shape_get_aabb(r.shape, kit_transform{}, 0.0f, &min, &max));
    expect_near(min, r.min, 1e-4f);
    expect_near(max, r.max, 1e-4f);
  }
  // Bullet's half extents include the margin, while the kit adds its radius outside the extents
  // given. The reference therefore takes 1.1, 2.1 and 3.1 for the kit's {1, 2, 3} with 0.1, and
  // setMargin keeps that outer size as it changes the margin.
  btBoxShape reference(btVector3(1.1f, 2.1f, 3.1f));
  reference.setMargin(0.1f);
  btVector3 lo, hi;
  reference.getAabb(btTransform::getIdentity(), lo, hi);
  kit_vec3 min, max;
  // Index 1 is the box row of the table above, so a row inserted before it would compare a
  // different shape with Bullet's box.
  ASSERT_TRUE(kit_shape_get_aabb(rows[1].shape, kit_transform{}, 0.0f, &min, &max));
  expect_near(max, {hi.x(), hi.y(), hi.z()}, 1e-6f);
}

// A placed capsule's box is its two placed ends' box grown by the radius, whichever way the
// capsule is turned: ends along and across each axis, a slant, a capsule leaning back past the
// vertical and one of zero length.
TEST_F(kit_test, placed_capsule_boxes_are_the_placed_ends_grown_by_the_radius) {
  struct row {
    const char* name;
    kit_vec3 a, b;
    kit_quat turn;
    kit_vec3 at;
  } rows[] = {
      {"along x", {-1, 0, 0}, {1, 0, 0}, {0, 0, 0, 1}, {0, 0, 0}},
      {"a quarter turn about z", {0, 0.2f, 0}, {0, 1.8f, 0}, {0, 0, std::sqrt(0.5f), std::sqrt(0.5f)}, {3, -2, 7}},
      {"a slant", {0.3f, -0.5f, 0.1f}, {-0.4f, 1.2f, 0.9f}, {0.1f, 0.7f, -0.2f, 0.68f}, {-40, 12, 5}},
      {"leaning back", {0, 0, 0}, {0, 1.7f, 0}, {0.98f, 0, 0.1f, 0.17f}, {100, 0, -100}},
      {"a sphere", {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.3f, -0.3f, 0.3f, 0.85f}, {1, 1, 1}},
  };
  const float radius = 0.35f;
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // The quaternions in the table are written by hand and are only about unit length; the slant's
    // squared length is 1.0024. Dividing by the length makes each a pure rotation, so no scale
    // gets into the expected box.
    const float length =
        std::sqrt(r.turn.x * r.turn.x + r.turn.y * r.turn.y + r.turn.z * r.turn.z + r.turn.w * r.turn.w);
    kit_transform t;
    t.rotation = kit_rotation_from_quat({r.turn.x / length, r.turn.y / length, r.turn.z / length, r.turn.w / length});
    t.translation = r.at;
    kit_shape* capsule = keep(kit_shape_create_capsule(r.a, r.b, radius));
    kit_vec3 min, max;
    ASSERT_TRUE(kit_shape_get_aabb(capsule, t, 0.0f, &min, &max));
    // The expected box is built from the ends in world space. In the quarter turn row, y = 0.2 and
    // y = 1.8 turn to x = -0.2 and x = -1.8, and the move by 3 makes them 2.8 and 1.2, so with the
    // radius the box runs from x = 0.85 to x = 3.15.
    const kit_vec3 a = kit_transform_point(t, r.a), b = kit_transform_point(t, r.b);
    expect_near(min, {std::min(a.x, b.x) - radius, std::min(a.y, b.y) - radius, std::min(a.z, b.z) - radius}, 1e-4f);
    expect_near(max, {std::max(a.x, b.x) + radius, std::max(a.y, b.y) + radius, std::max(a.z, b.z) + radius}, 1e-4f);
  }
}

// The inertia rows are for the row's mass about the centre of mass, so moving the box leaves them
// unchanged and the quarter turn about z swaps x and y. For the box, sides 2, 4 and 6 with mass 6
// give x = 6 / 12 * (16 + 36) = 26, and likewise 20 and 10. The sphere has 2 / 5 * 10 * 4 = 16.
TEST_F(kit_test, mass_properties_match_closed_forms) {
  kit_vec3 corners[8];
  for (int i = 0; i < 8; ++i) corners[i] = {i & 1 ? 1.0f : -1.0f, i & 2 ? 2.0f : -2.0f, i & 4 ? 3.0f : -3.0f};
  kit_shape* slab = box({1.0f, 2.0f, 3.0f}, 0.0f);
  kit_transform quarter_turn;
  quarter_turn.rotation = kit_rotation_from_quat({0.0f, 0.0f, std::sqrt(0.5f), std::sqrt(0.5f)});
  kit_shape* cube = box({0.5f, 0.5f, 0.5f}, 0.0f);
  // Unit cubes centred at x = -1 and x = 1 leave a gap between them, so their volumes add to 2.
  // With mass 1 each, the two give 1/3 about x; about y and z, the offset of 1 adds 1 per cube,
  // which makes 7/3.
  kit_shape* pair[2] = {keep(kit_shape_create_translate(cube, {-1, 0, 0})),
                        keep(kit_shape_create_translate(cube, {1, 0, 0}))};
  struct row {
    const char* name;
    kit_shape* shape;
    float mass, volume;
    kit_vec3 center, inertia;
  } rows[] = {
      {"sphere", sphere(2.0f), 10.0f, 32.0f / 3.0f * PI, {0, 0, 0}, {16, 16, 16}},
      {"box", slab, 6.0f, 48.0f, {0, 0, 0}, {26, 20, 10}},
      {"hull of the box",
       keep(kit_shape_create_convex_vertices(corners, 8, nullptr, 0, 0.0f)),
       6.0f,
       48.0f,
       {0, 0, 0},
       {26, 20, 10}},
      {"moved box", keep(kit_shape_create_translate(slab, {5, 0, 0})), 6.0f, 48.0f, {5, 0, 0}, {26, 20, 10}},
      {"turned box", keep(kit_shape_create_transform(slab, quarter_turn)), 6.0f, 48.0f, {0, 0, 0}, {20, 26, 10}},
      {"two cubes",
       keep(kit_shape_create_list(pair, nullptr, 2)),
       2.0f,
       2.0f,
       {0, 0, 0},
       {1.0f / 3, 7.0f / 3, 7.0f / 3}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    kit_mass_properties p;
    ASSERT_TRUE(kit_shape_compute_mass_properties(r.shape, r.mass, &p)) << kit_last_error();
    EXPECT_NEAR(p.volume, r.volume, 1e-3f * r.volume);
    expect_near(p.center_of_mass, r.center, 1e-4f);
    // The tolerance is a thousandth of the sum of the three moments, 0.056 for the box, so a small
    // moment is not held to a tighter bound than the large ones beside it.
    expect_near(diagonal_of(p.inertia), r.inertia, 1e-3f * (r.inertia.x + r.inertia.y + r.inertia.z));
    // In every row the shape's principal axes lie along the coordinate axes, so this off-diagonal
    // term has to vanish, the quarter turn included.
    EXPECT_NEAR(p.inertia.column[0].y, 0.0f, 1e-4f);
  }
  kit_vec3 a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0};
  kit_mass_properties p;
  // A triangle encloses no volume to spread the mass over, so the call has to answer false instead
  // of handing back numbers.
  EXPECT_FALSE(kit_shape_compute_mass_properties(keep(kit_shape_create_triangle(a, b, c, 0.0f)), 1.0f, &p));
}

// Capsules and cylinders along x against a fine hull of their surface, two independent sums.
TEST_F(kit_test, round_solids_match_a_fine_hull_of_their_surface) {
  for (bool capped : {true, false}) {
    SCOPED_TRACE(capped);
    // The cylinder and the hull get a convex radius of 0, because one above 0 would grow the solid
    // past the surface that round_solid samples. The half length 1 and radius 0.5 below have to
    // match these calls.
    kit_shape* solid = capped ? keep(kit_shape_create_capsule({-1, 0, 0}, {1, 0, 0}, 0.5f))
                              : keep(kit_shape_create_cylinder({-1, 0, 0}, {1, 0, 0}, 0.5f, 0.0f));
    std::vector<kit_vec3> surface = round_solid(1.0f, 0.5f, capped);
    kit_shape* hull = keep(kit_shape_create_convex_vertices(surface.data(), int(surface.size()), nullptr, 0, 0.0f));
    kit_mass_properties exact, approximate;
    ASSERT_TRUE(kit_shape_compute_mass_properties(solid, 5.0f, &exact));
    ASSERT_TRUE(kit_shape_compute_mass_properties(hull, 5.0f, &approximate));
    // The hull lies inside the round solid, so it comes out slightly small. A 64-sided polygon has
    // 0.9984 of its circle's area, which puts the cylinder's volume about 0.16% low and well
    // inside the 1% allowed.
    EXPECT_NEAR(approximate.volume / exact.volume, 1.0f, 0.01f);
    kit_vec3 e = diagonal_of(exact.inertia), h = diagonal_of(approximate.inertia);
    EXPECT_NEAR(h.x / e.x, 1.0f, 0.01f);
    EXPECT_NEAR(h.y / e.y, 1.0f, 0.01f);
    EXPECT_NEAR(h.z / e.z, 1.0f, 0.01f);
  }
}

// The kit's height at a cell and fractions is where Bullet's own ray hits the same field.
TEST_F(kit_test, height_field_heights_and_normals_match_bullet_rays) {
  const int width = 6, depth = 5;
  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::vector<float> heights;
  kit_shape* field = keep(random_height_field(width, depth, 4.0f, {2.0f, 1.5f, 3.0f}, random, &heights));
  ASSERT_NE(field, nullptr);

  std::vector<float> scaled(heights);
  float lo = 1e9f, hi = -1e9f;
  for (float& h : scaled) {
    // The kit applies its height scale of 1.5 itself, while here it is multiplied into the
    // samples, so the reference's local scaling stays 1 in y. Bullet keeps a pointer to this data
    // without copying it, so the vector has to live as long as the reference shape.
    h *= 1.5f;
    lo = std::fmin(lo, h);
    hi = std::fmax(hi, h);
  }
  btHeightfieldTerrainShape reference(width, depth, scaled.data(), lo, hi, 1, false);
  reference.setLocalScaling(btVector3(2.0f, 1.0f, 3.0f));
  btCollisionObject object;
  object.setCollisionShape(&reference);
  // Bullet centres a height field on its own origin, in height as well, while the kit's starts at
  // its first sample. Moving the reference by half its extent, (6 - 1) * 2 / 2 = 5 in x and (5 -
  // 1) * 3 / 2 = 6 in z, and by the middle height lays the two over each other.
  object.setWorldTransform(
      btTransform(btQuaternion::getIdentity(), btVector3((width - 1), (lo + hi) * 0.5f, (depth - 1) * 1.5f)));
  for (int n = 0; n < 200; ++n) {
    float x = unit(random) * (width - 1) * 2.0f, z = unit(random) * (depth - 1) * 3.0f;
    btVector3 from(x, 100.0f, z), to(x, -100.0f, z);
    btCollisionWorld::ClosestRayResultCallback hit(from, to);
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                    btTransform(btQuaternion::getIdentity(), to), &object, &reference,
                                    object.getWorldTransform(), hit);
    ASSERT_TRUE(hit.hasHit());
    // The cell is the whole part of the scaled position and the fraction is the rest: x = 7.3
    // gives cell 3 and fraction 0.65. A point on the far edge would give index 5, the last sample,
    // where no cell begins; the clamp keeps it in cell 4 with fraction 1.
    int i = std::min(int(x / 2.0f), width - 2), j = std::min(int(z / 3.0f), depth - 2);
    float height;
    kit_vec3 normal;
    ASSERT_TRUE(kit_height_field_height(field, i, j, x / 2.0f - i, z / 3.0f - j, &height, &normal));
    EXPECT_NEAR(height, hit.m_hitPointWorld.y(), 1e-3f) << x << ", " << z;
    expect_near(normal, {hit.m_hitNormalWorld.x(), hit.m_hitNormalWorld.y(), hit.m_hitNormalWorld.z()}, 1e-3f);
  }
  float height;
  // Six samples make five cells, 0 to 4, so index 5 has no right-hand neighbour to interpolate
  // with and has to be refused.
  EXPECT_FALSE(kit_height_field_height(field, width - 1, 0, 0.5f, 0.5f, &height, nullptr));
}

// The quick test that lets a query skip a field's triangles agrees with the full one: every box it
// calls clear of a turned and moved field is farther from it than the reach by Bullet's closest
// points, and it answers for many of the boxes above or beside the field.
TEST_F(kit_test, a_box_clear_of_a_height_field_is_beyond_reach_by_the_full_test) {
  std::mt19937 random(11);
  std::vector<float> samples;
  kit_shape* field = keep(random_height_field(9, 7, 3.0f, {1.5f, 2.0f, 2.5f}, random, &samples));
  ASSERT_NE(field, nullptr);
  kit_world* w = world();
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const btTransform at(btQuaternion(btVector3(0, 1, 0), 0.4f), btVector3(-3.0f, 1.0f, 2.0f));
  btCollisionObject field_object, box_object;
  field_object.setCollisionShape(field->bullet);
  field_object.setWorldTransform(at);
  btBoxShape box(btVector3(0.4f, 0.3f, 0.5f));
  box_object.setCollisionShape(&box);
  const float reach = 0.05f;
  int clear = 0, near = 0;
  for (int n = 0; n < 2000; ++n) {
    // The field covers 0 to 12 in x, 0 to 15 in z and heights from 0 to 6. The centres are drawn
    // from 2 units beyond it on each side and 1 unit below and above, so the boxes fall inside,
    // beside, over and under the surface.
    const btVector3 local(unit(random) * 16.0f - 2.0f, unit(random) * 8.0f - 1.0f, unit(random) * 19.0f - 2.0f);
    // The added 0.1 keeps the axis away from zero length, which could not be normalized.
    const btVector3 axis = btVector3(unit(random), unit(random), unit(random)) + btVector3(0.1f, 0.1f, 0.1f);
    const btTransform place(btQuaternion(axis.normalized(), unit(random) * 6.0f), at * local);
    box_object.setWorldTransform(place);
    btVector3 min, max;
    box.getAabb(place, min, max);
    // The quick test is given no reach of its own, so the box has to be grown beforehand. Without
    // this, a box 0.03 from the field could rightly be called clear although it lies within the
    // reach of 0.05.
    min -= btVector3(reach, reach, reach);
    max += btVector3(reach, reach, reach);
    float distance = 0.0f;
    const bool within =
        kit_shapes_distance(w, &box_object, &box, place, &field_object, field->bullet, at, reach, &distance) &&
        distance <= reach;
    const bool said_clear = kit_height_field_clear_of(field, at, min, max);
    // The check runs one way. Calling a far box not clear merely costs the full test, but calling
    // a near one clear would lose a contact.
    EXPECT_FALSE(said_clear && within) << "box " << n << " at distance " << distance;
    clear += said_clear;
    near += within;
  }
  // These floors keep the loop from passing for nothing: a quick test that answered false for
  // every box would satisfy the check above, as would a set of boxes that stayed out of reach.
  EXPECT_GT(clear, 300) << "the quick test answers for boxes above or beside the field";
  EXPECT_GT(near, 100) << "boxes that reach the field are measured";
}

namespace {

// Navigation-style records: 32 bytes each, the triangle's three u16 vertex indices at byte 20.
struct cell_record {
  unsigned char before[20];
  uint16_t corner[3];
  unsigned char after[6];
};
// The size is also the stride handed to the kit. The indices sit at an even offset, so 20 + 6 + 6
// bytes need no padding.
static_assert(sizeof(cell_record) == 32);

}  // namespace

// A ball resting on a mesh of navigation-style records touches the triangle under it, by index;
// indices naming no vertex are refused.
TEST_F(kit_test, triangle_mesh_over_strided_records_reports_triangle_keys) {
  float vertices[] = {-5, 0, -5, 5, 0, -5, 5, 0, 5, -5, 0, 5};
  cell_record cells[2] = {};
  cells[0].corner[0] = 0, cells[0].corner[1] = 2, cells[0].corner[2] = 1;
  cells[1].corner[0] = 0, cells[1].corner[1] = 3, cells[1].corner[2] = 2;
  kit_triangle_mesh_info info;
  info.vertices = vertices;
  info.vertex_count = 4;
  // The pointer goes to the first index, not to the start of the record. A step of 32 bytes from
  // there lands on the same field of the next record.
  info.triangles = &cells[0].corner[0];
  info.triangle_count = 2;
  info.triangle_stride = sizeof(cell_record);
  info.convex_radius = 0.0f;
  kit_shape* mesh = keep(kit_shape_create_triangle_mesh(info));
  kit_world* w = world();
  kit_object_id floor = add(w, body_info(mesh, {0, 0, 0}, KIT_MOTION_FIXED));
  logging_listener log;
  ASSERT_TRUE(kit_world_add_listener(w, &log));
  // Triangle 1 covers the half of the square where z is greater than x. The ball at x = -2, z = 3
  // is about 3.5 from the shared diagonal, far more than its radius of 0.5, so it can't touch
  // triangle 0.
  kit_object_id ball = add(w, body_info(sphere(0.5f), {-2.0f, 1.0f, 3.0f}));
  run(w, 60);
  EXPECT_NEAR(kit_body_position(ball).y, 0.5f, 0.02f);
  ASSERT_FALSE(log.added.empty());
  // The floor may be either body of an event, so the key is read from the side the floor is on.
  for (const auto& e : log.added) EXPECT_EQ(e.body[0] == floor ? e.key[0] : e.key[1], 1u);

  cell_record bad[1] = {};
  // With four vertices the valid indices are 0 to 3, so 4 is the first one out of range.
  bad[0].corner[2] = 4;
  info.triangles = &bad[0].corner[0];
  info.triangle_count = 1;
  EXPECT_EQ(kit_shape_create_triangle_mesh(info), nullptr);
}

namespace {

// Three pieces keyed 10, 20, 30 along x; a piece can be taken away.
class pieces : public kit_collection_source {
 public:
  std::vector<uint32_t> keys{10, 20, 30};
  kit_shape* shapes[3];
  uint32_t first_key() override { return keys.empty() ? KIT_KEY_NONE : keys[0]; }
  uint32_t next_key(uint32_t key) override {
    // Writing i + 1 < size() keeps an empty list from wrapping around below zero. The last key and
    // an unknown key both fall through to KIT_KEY_NONE, which ends the walk.
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
      if (keys[i] == key) return keys[i + 1];
    }
    return KIT_KEY_NONE;
  }
  kit_shape* child_shape(uint32_t key) override { return key >= 10 && key <= 30 ? shapes[key / 10 - 1] : nullptr; }
};

}  // namespace

// Contact keys on a collection (inside a tree wrapper) are the game's keys; after a piece goes
// and the body is told, nothing stands there.
TEST_F(kit_test, collection_children_are_touched_by_the_games_keys) {
  pieces source;
  kit_shape* piece = box({0.9f, 0.25f, 0.9f});
  // The pieces stand at x = -2, 0 and 2 with gaps between them, so the ball dropped at x = 2 can
  // touch just the one keyed 30.
  for (int i = 0; i < 3; ++i) source.shapes[i] = keep(kit_shape_create_translate(piece, {-2.0f + 2.0f * i, 0, 0}));
  kit_shape* collection = keep(kit_shape_create_collection(&source));
  kit_shape* tree = keep(kit_shape_create_bv_tree(collection));
  EXPECT_EQ(kit_shape_child_count(collection), 3);
  EXPECT_EQ(kit_shape_at_key(tree, 30), source.shapes[2]);
  kit_world* w = world();
  kit_object_id building = add(w, body_info(tree, {0, 0, 0}, KIT_MOTION_FIXED));
  logging_listener log;
  ASSERT_TRUE(kit_world_add_listener(w, &log));
  kit_object_id ball = add(w, body_info(sphere(0.3f), {2.0f, 1.0f, 0.0f}));
  run(w, 30);
  // The first 0.3 is the top of the piece, its half height of 0.25 and 0.05 of convex radius; the
  // second is the ball's radius.
  EXPECT_NEAR(kit_body_position(ball).y, 0.3f + 0.3f, 0.02f);
  ASSERT_FALSE(log.added.empty());
  for (const auto& e : log.added) {
    EXPECT_EQ(e.body[0] == building ? e.key[0] : e.key[1], 30u);
    EXPECT_EQ(e.body[0] == building ? e.shape[0] : e.shape[1], source.shapes[2]);
  }
  // The order matters: the source drops the key first, the collection then walks the source again,
  // and the body is told last, when the new set of children is in place.
  source.keys.pop_back();
  ASSERT_TRUE(kit_shape_collection_rebuild(collection));
  ASSERT_TRUE(kit_body_shape_changed(building));
  run(w, 30);
  EXPECT_LT(kit_body_position(ball).y, 0.0f);
}

// The shapes are made without the fixture's helpers, so the test holds the references and the
// counts are exact. Creation gives the caller one, the list adds one to the ball and the body adds
// one to the list, so both stand at 2 until the test gives up its own.
TEST_F(kit_test, shapes_are_shared_by_reference_count) {
  kit_shape* ball = kit_shape_create_sphere(1.0f);
  kit_shape* list = kit_shape_create_list(&ball, nullptr, 1);
  kit_body_info info;
  info.shape = list;
  kit_object_id body = kit_body_create(info);
  EXPECT_EQ(kit_shape_reference_count(ball), 2);
  EXPECT_EQ(kit_shape_reference_count(list), 2);
  kit_shape_remove_reference(list);
  kit_shape_remove_reference(ball);
  EXPECT_EQ(kit_shape_reference_count(ball), 1);  // still held by the list the body holds
  kit_object_remove_reference(body);
  EXPECT_FALSE(kit_object_is_valid(body));
}

// The game's rows right, up, forward are the kit's columns: a quarter turn about y takes the local
// x axis to -z in both.
TEST_F(kit_test, game_orientations_convert_to_kit_rotations_once) {
  float a = 0.7f;
  game_matrix m{{std::cos(a), 0, -std::sin(a)}, {0, 1, 0}, {std::sin(a), 0, std::cos(a)}};
  kit_quat q = kit_quat_from_matrix33(m);
  EXPECT_NEAR(q.x, 0.0f, 1e-6f);
  EXPECT_NEAR(q.y, std::sin(a / 2), 1e-6f);
  EXPECT_NEAR(q.w, std::cos(a / 2), 1e-6f);
  kit_vec3 x_axis = kit_rotate(kit_rotation_from_matrix33(m), {1, 0, 0});
  // A transposed conversion would be caught here: it would turn x to (cos, 0, +sin), while the
  // right row has -sin in z.
  expect_near(x_axis, {m.right.x, m.right.y, m.right.z}, 1e-6f);
  game_matrix back{};
  kit_quat_to_matrix33(q, back);
  expect_near(kit_vec(back.forward), kit_vec(m.forward), 1e-6f);
  // Every branch of the quaternion extraction, round trip.
  std::mt19937 random(3);
  std::normal_distribution<float> normal;
  for (int n = 0; n < 200; ++n) {
    kit_quat r{normal(random), normal(random), normal(random), normal(random)};
    float length = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
    // A quaternion and its negative are the same rotation, and the extraction is expected to give
    // the one with w not below zero. Flipping the sign, so that (0.5, 0.5, 0.5, -0.5) becomes
    // (-0.5, -0.5, -0.5, 0.5), lets the components be compared directly.
    float sign = r.w < 0 ? -1.0f : 1.0f;
    r = {sign * r.x / length, sign * r.y / length, sign * r.z / length, sign * r.w / length};
    kit_quat t = kit_quat_from_rotation(kit_rotation_from_quat(r));
    EXPECT_NEAR(t.x, r.x, 1e-5f);
    EXPECT_NEAR(t.y, r.y, 1e-5f);
    EXPECT_NEAR(t.z, r.z, 1e-5f);
    EXPECT_NEAR(t.w, r.w, 1e-5f);
    EXPECT_TRUE(kit_rotation_is_valid(kit_rotation_from_quat(r), 1e-4f));
  }
}

namespace {

// The release callback is a plain function without captures, so the count has to be global. It
// adds the value behind the data pointer, not a fixed 1, and so also shows that the right pointer
// came back.
int g_user_releases = 0;
void count_release(void* data) { g_user_releases += *static_cast<int*>(data); }
void other_release(void*) {}

}  // namespace

// The release function doubles as a tag for the kind of data: a lookup with another function gives
// null. The translate shape holds its own reference to the sphere, so the test's release leaves
// the data alone and the wrapper's triggers the single call.
TEST_F(kit_test, shape_user_data_is_released_once_with_the_last_reference) {
  int weight = 1;
  g_user_releases = 0;
  kit_shape* s = kit_shape_create_sphere(1.0f);
  ASSERT_TRUE(kit_shape_set_user_data(s, &weight, count_release));
  EXPECT_EQ(kit_shape_user_data(s, count_release), &weight);
  EXPECT_EQ(kit_shape_user_data(s, other_release), nullptr);  // the game tells its kinds apart
  kit_shape* tree_child = kit_shape_create_translate(s, {1.0f, 0.0f, 0.0f});
  kit_shape_remove_reference(s);
  EXPECT_EQ(g_user_releases, 0);
  kit_shape_remove_reference(tree_child);
  EXPECT_EQ(g_user_releases, 1);
}
