// Detour footprints: the top-view silhouette of an oriented box in at most six points, cleaned and
// widened by the margin, the boxes and margins chosen by object kind, and the run of every outline.
#include "ai/navigation/nav_detour_footprints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "ai/nav_obstacle_agents.h"
#include "base/hash.h"
#include "tests/ai/nav_obstacle_fixture.h"
#include "vehicles/mesh/vehicle_mesh.h"
#include "vehicles/vehicle_tweaks.h"

namespace {

constexpr float DEG = std::numbers::pi_v<float> / 180.0f;

// Multiplies the x turn by the z turn, and that product by the y turn. Matrix products do not
// commute, so the order matters once two angles are nonzero, as in the row tipped about x and z.
// With a single angle the other two factors are identities.
matrix33 turned(float x_degrees, float y_degrees, float z_degrees) {
  matrix33 x, y, z, xy, out;
  matrix33_rotation_x(x, x_degrees * DEG);
  matrix33_rotation_y(y, y_degrees * DEG);
  matrix33_rotation_z(z, z_degrees * DEG);
  matrix33_multiply(xy, x, z);
  matrix33_multiply(out, xy, y);
  return out;
}

// Every footprint runs round its inside one way: consecutive edges turn with a negative cross.
void expect_winding(const nav_detour& d) {
  // The indices wrap, so the corners at the last and first points are tested too. In the upright
  // crate (-1,-1), (-1,1), (1,1) gives edges (0,2) and (2,0), a cross of 0*0 - 2*2 = -4. Repeated
  // or collinear points give 0 and fail. With no vertices nothing is tested, so callers check the
  // count separately.
  for (int i = 0; i < d.vertex_count; ++i) {
    const nav_xz a = d.vertices[i], b = d.vertices[(i + 1) % d.vertex_count], c = d.vertices[(i + 2) % d.vertex_count];
    const float e1x = b.x - a.x, e1z = b.z - a.z, e2x = c.x - b.x, e2z = c.z - b.z;
    EXPECT_LT(e1x * e2z - e1z * e2x, 0.0f) << "corner " << i;
  }
}

// Compares each axis on its own and ignores the order of the points, so a caller need not know at
// which vertex the outline starts.
bool has_point(const nav_detour& d, float x, float z, float tolerance = 1e-3f) {
  for (int i = 0; i < d.vertex_count; ++i)
    if (std::fabs(d.vertices[i].x - x) < tolerance && std::fabs(d.vertices[i].z - z) < tolerance) return true;
  return false;
}

TEST(nav_detour_footprint, silhouettes_of_turned_and_tipped_boxes) {
  const struct {
    const char* name;
    vector3 min, max;
    matrix33 orientation;
    float margin;
    int points;
    // An empty list leaves only the point count and the winding to be checked.
    std::vector<nav_xz> expected;  // points the footprint must hold
  } cases[] = {
      {"upright crate", {-1, 0, -1}, {1, 1, 1}, matrix33{}, 0.0f, 4, {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}}},
      {"turned 45 degrees",
       {-1, 0, -1},
       {1, 1, 1},
       turned(0, 45, 0),
       0.0f,
       4,
       {{0, std::sqrt(2.0f)}, {std::sqrt(2.0f), 0}, {0, -std::sqrt(2.0f)}, {-std::sqrt(2.0f), 0}}},
      {"tipped 30 degrees about x", {-1, 0, -1}, {1, 1, 1}, turned(30, 0, 0), 0.0f, 4, {}},
      {"tipped about x and z", {-1, 0, -1}, {1, 1, 1}, turned(30, 0, 20), 0.0f, 6, {}},
      {"on its side", {-1, 0, -1}, {1, 1, 1}, turned(90, 0, 0), 0.0f, 4, {}},
      // The top face's corners lie 0.04 apart across x: each close pair loses one, and the two
      // points left widen into a rectangle round their segment.
      {"thin top face", {-0.02f, 0, -1}, {0.02f, 1, 1}, matrix33{}, 0.6f, 4, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    nav_detour d;
    // The box's position is the origin, so the expected points can be written as plain offsets.
    nav_detour_footprint(c.min, c.max, {0, 0, 0}, c.orientation, c.margin, &d);
    EXPECT_EQ(d.vertex_count, c.points);
    expect_winding(d);
    for (const nav_xz& p : c.expected) EXPECT_TRUE(has_point(d, p.x, p.z)) << p.x << " " << p.z;
  }
  // The thin face's rectangle: the segment from one corner to the opposite one (slightly slanted),
  // pushed out by 0.6 all round.
  nav_detour thin;
  nav_detour_footprint({-0.02f, 0, -1}, {0.02f, 1, 1}, {0, 0, 0}, matrix33{}, 0.6f, &thin);
  // The segment spans 0.04 in x and 2 in z. With 0.6 on either side that makes about 1.24 by 3.2;
  // the slant adds roughly 0.02 to each, which the tolerance of 0.05 covers.
  EXPECT_NEAR(thin.box_max.x - thin.box_min.x, 1.25f, 0.05f);
  EXPECT_NEAR(thin.box_max.z - thin.box_min.z, 3.2f, 0.05f);
}

TEST(nav_detour_footprint, a_box_without_an_upward_face_has_no_vertices) {
  nav_detour d;
  // Min equals max, so the box has no extent at all. The margin of 0.6 must not blow it up into a
  // footprint.
  nav_detour_footprint({0, 0, 0}, {0, 0, 0}, {3, 0, 4}, matrix33{}, 0.6f, &d);
  EXPECT_EQ(d.vertex_count, 0);
}

TEST(nav_detour_footprint, vehicle_margins_and_boxes_by_kind) {
  const struct {
    const char* name;
    nav_vehicle_footprint_kind kind;
    // Only x and z of these corners are compared below; the y values are not checked.
    vector3 min, max;
    float margin;
  } cases[] = {
      {"a car", {}, {-1, 0, -2}, {1, 1, 2}, 0.6f},
      {"walker_min", {.walker = true, .walker_min = true}, {-1, 0, -1.25f}, {1, 1, 2.75f}, 1.6f},
      {"walker_min ridden by the player",
       {.walker = true, .walker_min = true, .ridden = true},
       {-1, 0, -1.25f},
       {1, 1, 2.75f},
       2.1f},
      {"walker_flamer", {.walker = true, .flamer = true}, {-2, 0, -2}, {2, 1, 2}, 1.3f},
      {"walker_flamer ridden", {.walker = true, .flamer = true, .ridden = true}, {-2, 0, -2}, {2, 1, 2}, 1.6f},
      {"another walker", {.walker = true}, {-1, 0, -2}, {1, 1, 3.5f}, 2.6f},
      {"another walker ridden", {.walker = true, .ridden = true}, {-1, 0, -1.25f}, {1, 1, 2.75f}, 3.35f},
      {"mar_raider_1", {.raider = true}, {-1, 0, 2}, {1, 1, 2}, 0.6f},
      {"a disabled walker",
       {.walker = true, .walker_min = true, .ridden = true, .no_adjustments = true},
       {-1, 0, -2},
       {1, 1, 2},
       0.6f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The adjustment works in place, so each row starts afresh from the same box and margin. The
    // walker_min row shifts z by 0.75, from -2..2 to -1.25..2.75, while the raider row collapses z
    // to the single value 2. In the last row no_adjustments overrides the walker flags and leaves
    // everything as it was.
    vector3 min{-1, 0, -2}, max{1, 1, 2};
    float margin = NAV_DETOUR_MARGIN;
    nav_detour_vehicle_adjust(c.kind, &min, &max, &margin);
    EXPECT_FLOAT_EQ(margin, c.margin);
    EXPECT_FLOAT_EQ(min.x, c.min.x);
    EXPECT_FLOAT_EQ(min.z, c.min.z);
    EXPECT_FLOAT_EQ(max.x, c.max.x);
    EXPECT_FLOAT_EQ(max.z, c.max.z);
  }
  // A vehicle's doors get no margin, its other pieces 0.6.
  vehicle_mesh_part door, wing;
  // The door's kind is obtained from its part constant and the wing's from hashing its name; the
  // margin depends on this field. A null part gets the ordinary margin as well.
  door.kind = vehicle_part_kind_hash(VEHICLE_PART_DOOR);
  wing.kind = stri_hash("Wing");
  EXPECT_FLOAT_EQ(nav_detour_part_margin(&door), 0.0f);
  EXPECT_FLOAT_EQ(nav_detour_part_margin(&wing), 0.6f);
  EXPECT_FLOAT_EQ(nav_detour_part_margin(nullptr), 0.6f);
}

class nav_detour_build_test : public nav_obstacle_test {};

TEST_F(nav_detour_build_test, an_upright_human_gets_the_square_of_half_size_0_5625) {
  nav_test_object* body = make(OBJECT_TYPE_HUMAN, {10, 0, 20});
  nav_obstacle* o = nav_obstacle_from_handle(nav_obstacle_register(body->handle, -1));
  // Both the registration and the handle lookup must have worked before the obstacle is
  // dereferenced.
  ASSERT_NE(o, nullptr);
  ASSERT_TRUE(nav_detour_build(o));
  const nav_detour* d = nav_detour_at(o->detour);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->vertex_count, 4);
  // The body stands at (10, 20), so the corners are 10 ± 0.5625 and 20 ± 0.5625.
  for (float x : {9.4375f, 10.5625f})
    for (float z : {19.4375f, 20.5625f}) EXPECT_TRUE(has_point(*d, x, z)) << x << " " << z;
  EXPECT_FLOAT_EQ(d->box_min.y, 0.0f);
  EXPECT_FLOAT_EQ(d->box_max.y, 1.9f);
  EXPECT_EQ(d->object_type, OBJECT_TYPE_HUMAN);
  EXPECT_EQ(d->group, nullptr);
  // The obstacle stores its detour as an index, and the list head is an index too, so the two
  // compare directly.
  EXPECT_EQ(nav_detour_ungrouped_head(), o->detour) << "on the ungrouped list";
  EXPECT_FALSE(nav_detour_build(o)) << "one detour an obstacle";
}

TEST_F(nav_detour_build_test, a_full_detour_table_builds_nothing) {
  nav_test_object* body = make(OBJECT_TYPE_HUMAN, {0, 0, 0});
  std::vector<nav_obstacle*> obstacles;
  // The bound is inclusive, which registers one obstacle more than there are detours. All of them
  // share one body, as the limit under test is on detours and not on objects.
  for (int i = 0; i <= NAV_DETOURS_MAX; ++i)
    obstacles.push_back(nav_obstacle_from_handle(nav_obstacle_register(body->handle, -1)));
  for (int i = 0; i < NAV_DETOURS_MAX; ++i) ASSERT_TRUE(nav_detour_build(obstacles[i]));
  EXPECT_FALSE(nav_detour_build(obstacles.back()));
  // A failed build must leave the obstacle without a detour index; otherwise it would refer to an
  // entry that belongs to another obstacle.
  EXPECT_EQ(obstacles.back()->detour, NAV_LIST_NONE);
  // One unregistered: its detour is free again for the one left without.
  nav_obstacle_unregister(obstacles[0]->handle);
  EXPECT_TRUE(nav_detour_build(obstacles.back()));
}

}  // namespace
