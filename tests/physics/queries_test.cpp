/*
 * Checks the overlap, navigation-cell and terrain-height queries against small scenes whose
 * answers can be worked out by hand. A scene places fixed bodies, spatial-index entries or a
 * navigation floor, then compares the returned count and the handles, cells or heights written
 * back. The box and owner helpers come from the shared fixture, which takes the bodies out again
 * in TearDown, so a scene lasts for one test. The terrain tests take expected heights from the
 * same plane formula that fills the height field. Several checks pass a capacity below the number
 * of matches to pin down the result in that case.
 */
#include "physics/queries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "physics/navmesh_shape.h"
#include "physics/shape_registry.h"
#include "tests/physics/query_fixture.h"
#include "world/nav_zones.h"
#include "world/spatial_index.h"

namespace {

// Prefilled into output arrays so that a write the capacity forbids shows up as a changed value.
constexpr object_handle UNTOUCHED = 0x5a5a5a5a;

TEST_F(query_test, capacity_zero_counts_and_objects_with_two_bodies_come_once) {
  owner_object* two = owner(0x01020010, {100, 10, 100});
  owner_object* one = owner(0x01020011, {104, 10, 100});
  box({100, 10, 100}, {1, 1, 1}, two);
  box({101, 12, 100}, {1, 1, 1}, two);
  box({104, 10, 100}, {1, 1, 1}, one);
  object_handle out[8] = {UNTOUCHED, UNTOUCHED};
  // With capacity 0 the result is 1 although two owners match: it says that something was found,
  // not how much, and nothing may be written.
  EXPECT_EQ(physics_query_aabb({90, 0, 90}, {110, 20, 110}, out, 0, TEST_RAY_INFO, nullptr, nullptr), 1);
  EXPECT_EQ(out[0], UNTOUCHED);
  EXPECT_EQ(physics_query_aabb({900, 0, 900}, {910, 20, 910}, out, 0, TEST_RAY_INFO, nullptr, nullptr), 0);

  ASSERT_EQ(physics_query_aabb({90, 0, 90}, {110, 20, 110}, out, 8, TEST_RAY_INFO, nullptr, nullptr), 2);
  // Either order is accepted, since the order in which bodies are met is no part of the contract.
  // The two bodies of the first owner must still give a single entry.
  EXPECT_TRUE((out[0] == two->handle && out[1] == one->handle) || (out[0] == one->handle && out[1] == two->handle));
  EXPECT_EQ(physics_query_aabb({90, 0, 90}, {110, 20, 110}, out, 1, TEST_RAY_INFO, nullptr, nullptr), 1);

  // A body on a layer the query does not collide with is not found; an accept test can refuse.
  box({102, 10, 102}, {1, 1, 1}, owner(0x01020012, {102, 10, 102}), COLLISION_INFO_ITEM);
  EXPECT_EQ(physics_query_aabb({90, 0, 90}, {110, 20, 110}, out, 8, TEST_RAY_INFO, nullptr, nullptr), 2);
  // The user pointer carries the one object to accept. Comparing it with obj works because the
  // object part of an owner_object starts at the same address.
  auto only_one = [](object* obj, uint32_t, void* user) { return obj == user; };
  ASSERT_EQ(physics_query_aabb({90, 0, 90}, {110, 20, 110}, out, 8, TEST_RAY_INFO, only_one, one), 1);
  EXPECT_EQ(out[0], one->handle);
  // The sphere test uses the owners' world boxes.
  ASSERT_EQ(physics_query_sphere({105.5f, 10, 100}, 1.0f, out, 8, TEST_RAY_INFO, nullptr, nullptr), 1);
  // The sphere spans x from 104.5 to 106.5. The second owner's box ends at x = 105 and is touched;
  // the first owner's ends at 101.
  EXPECT_EQ(out[0], one->handle);
}

TEST_F(query_test, an_axis_aligned_obb_query_runs_no_box_test) {
  owner_object* o = owner(0x01020020, {100, 10, 100});
  box({100, 10, 100}, {1, 1, 1}, o);
  object_handle out[4];
  // The counter is read before the query and compared afterwards, because only its growth matters,
  // not its absolute value.
  int64_t tests = physics_query_obb_box_tests();
  EXPECT_EQ(
      physics_query_obb({-2, -2, -2}, {2, 2, 2}, matrix33(), {100, 10, 100}, out, 4, TEST_RAY_INFO, nullptr, nullptr),
      1);
  EXPECT_EQ(physics_query_obb_box_tests(), tests);
  // Turned 45 degrees about y, a thin box past the object's corner misses it though its bounds
  // reach it.
  const float c = std::sqrt(0.5f);
  // The thin box's long side runs along (c, 0, -c). Its centre lies 2.4 * 0.707 = 1.70 past the
  // corner (101, 101) along the thin direction, far more than its half thickness of 0.1. Its
  // bounds still reach down to x = 102.2 - 2.19 = 100.01, inside the object's box, so only the
  // exact test can reject it.
  matrix33 turned{{c, 0, -c}, {0, 1, 0}, {c, 0, c}};
  EXPECT_EQ(physics_query_obb({-3, -1, -0.1f}, {3, 1, 0.1f}, turned, {102.2f, 10, 102.2f}, out, 4, TEST_RAY_INFO,
                              nullptr, nullptr),
            0);
  EXPECT_GT(physics_query_obb_box_tests(), tests);
}

TEST_F(query_test, the_sphere_shape_query_returns_at_most_fifty_and_restores_the_phantom) {
  std::vector<owner_object*> owners;
  for (int i = 0; i < 60; ++i) {
    // Eight boxes to a row, 0.5 apart with half size 0.2, which leaves gaps of 0.1. The farthest
    // centre is about 2.8 from (502, 502), so all 60 lie inside the sphere of radius 5.
    vector3 at{500.0f + float(i % 8) * 0.5f, 10.0f, 500.0f + float(i / 8) * 0.5f};
    owner_object* o = owner(0x01020100 + uint32_t(i), at, {0.2f, 0.2f, 0.2f});
    box(at, {0.2f, 0.2f, 0.2f}, o);
  }
  // Ten entries beyond the capacity, so that an overrun lands in the array and is seen.
  object_handle out[OBJECT_QUERY_SPHERE_SHAPE_CAPACITY + 10];
  for (object_handle& h : out) h = UNTOUCHED;
  EXPECT_EQ(object_query_sphere_shape({502, 10, 502}, 5.0f, out), OBJECT_QUERY_SPHERE_SHAPE_CAPACITY);
  EXPECT_EQ(out[OBJECT_QUERY_SPHERE_SHAPE_CAPACITY], UNTOUCHED);
  for (int p = 0; p < 3; ++p) EXPECT_EQ(kit_object_filter_info(physics_query_phantom(p)), COLLISION_INFO_DEFAULT_BODY);

  // The exact shapes: a small sphere between the boxes touches none; a capsule and a box do.
  EXPECT_EQ(object_query_sphere_shape({500.25f, 10, 500.25f}, 0.01f, out), 0);
  // The capsule reaches x = 500.1 and the next box starts at 500.3, so only the first box is
  // touched.
  EXPECT_EQ(object_query_capsule_exact({500, 12, 500}, {500, 10, 500}, 0.1f, COLLISION_INFO_OVERLAP_QUERY, out, 4,
                                       nullptr, nullptr),
            1);
  EXPECT_EQ(out[0], owners.empty() ? 0x01020100u : out[0]);
  EXPECT_EQ(object_query_obb_exact({-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f}, matrix33(), {500.5f, 10, 500},
                                   COLLISION_INFO_OVERLAP_QUERY, out, 4, nullptr, nullptr),
            1);
  // The query box around x = 500.5 lies wholly inside the box made for i = 1, whose handle is the
  // base plus 1.
  EXPECT_EQ(out[0], 0x01020101u);
  for (int p = 0; p < 3; ++p) EXPECT_EQ(kit_object_filter_info(physics_query_phantom(p)), COLLISION_INFO_DEFAULT_BODY);
}

TEST_F(query_test, object_queries_read_one_partition_by_type) {
  ASSERT_TRUE(spatial_index_init(7872, 2000, 3272, 5120));
  spatial_index_level_start();
  owner_object* cover = owner(0x01020200, {100, 10, 100});
  cover->type = 9;
  owner_object* other = owner(0x01020201, {101, 10, 100});
  other->type = 9;
  other->subtype = 2;
  owner_object* node = owner(0x01020202, {100, 10, 101});
  node->type = 28;
  // The node is put in another partition although its box overlaps the area searched below, so a
  // query that mixed partitions would have it in reach.
  spatial_index_insert(SPATIAL_COVER_NODES, cover, {99, 9, 99}, {101, 11, 101}, 0);
  spatial_index_insert(SPATIAL_COVER_NODES, other, {100, 9, 99}, {102, 11, 101}, 0);
  spatial_index_insert(SPATIAL_STATIC, node, {99, 9, 100}, {101, 11, 102}, 0);
  spatial_index_flush_all();
  object_handle out[4];
  // Subtype -1 accepts any subtype, so both type 9 objects count; asking for subtype 2 leaves just
  // the second.
  EXPECT_EQ(object_query_aabb({95, 0, 95}, {105, 20, 105}, SPATIAL_COVER_NODES, 9, -1, out, 4, nullptr, nullptr), 2);
  ASSERT_EQ(object_query_aabb({95, 0, 95}, {105, 20, 105}, SPATIAL_COVER_NODES, 9, 2, out, 4, nullptr, nullptr), 1);
  EXPECT_EQ(out[0], other->handle);
  ASSERT_EQ(object_query_sphere({100, 10, 101}, 0.5f, SPATIAL_STATIC, 28, -1, out, 4, nullptr, nullptr), 1);
  EXPECT_EQ(out[0], node->handle);
  // Capacity 0 follows the same rule as in the physics queries: 1 for two matches.
  EXPECT_EQ(object_query_aabb({95, 0, 95}, {105, 20, 105}, SPATIAL_COVER_NODES, 9, -1, out, 0, nullptr, nullptr), 1);
  spatial_index_level_end();
}

// Two apart triangles of floor at y = 2 in a loaded zone: cell 0 near (100, 100), cell 1 near
// (110, 110).
struct nav_floor {
  nav_mesh mesh;
  // Points into the mesh beside it, so a nav_floor must not be copied or moved while its zone is
  // loaded.
  nav_zone zone;
  nav_floor() {
    mesh.vertices = {{100, 2, 100}, {104, 2, 100}, {100, 2, 104}, {106, 2, 106}, {110, 2, 106}, {110, 2, 110}};
    mesh.cells.resize(2);
    // Cell c takes vertices 3c to 3c + 2, so cell 1 uses 3, 4 and 5 and shares no vertex with cell
    // 0.
    for (int c = 0; c < 2; ++c)
      for (int v = 0; v < 3; ++v) mesh.cells[c].vertices[v] = uint16_t(3 * c + v);
    mesh.bounds_min = {100, 2, 100};
    mesh.bounds_max = {110, 2, 110};
    zone.meshes[NAV_MESH_FOOT] = &mesh;
    zone.shapes[NAV_MESH_FOOT] = shape_registry_add(physkit_navmesh_shape_create(&mesh));
    nav_zones_add(&zone);
  }
  ~nav_floor() {
    // The zone goes first, so that no loaded zone refers to a shape that has been released.
    nav_zones_remove(&zone);
    shape_registry_release(zone.shapes[NAV_MESH_FOOT]);
  }
};

// A global, because the callback is a lambda without captures. It must be set to 0 before each
// counted query.
int g_cells_seen = 0;

TEST_F(query_test, navigation_cells_come_from_the_loaded_zones_meshes) {
  nav_floor floor;
  ASSERT_GE(floor.zone.shapes[NAV_MESH_FOOT], 0) << thread_scratch_text();
  nav_cell* out[4] = {};
  ASSERT_EQ(nav_cells_query_sphere({109, 2, 108}, 0.5f, out, 4, NAV_MESH_FOOT), 1);
  EXPECT_EQ(out[0], &floor.mesh.cells[1]);
  ASSERT_EQ(nav_cells_query_sphere({105, 2, 105}, 8.0f, out, 4, NAV_MESH_FOOT), 2);
  EXPECT_EQ(out[0], &floor.mesh.cells[0]);  // ascending cell index
  EXPECT_EQ(nav_cells_query_sphere({105, 2, 105}, 8.0f, out, 1, NAV_MESH_FOOT), 1);
  EXPECT_EQ(nav_cells_query_sphere({105, 2, 105}, 8.0f, out, 4, NAV_MESH_VEHICLE), 0);  // no vehicle mesh
  EXPECT_EQ(nav_cells_query_sphere({300, 2, 300}, 1.0f, out, 4, NAV_MESH_FOOT), 0);

  // The oriented query calls back with every cell even beyond the capacity.
  g_cells_seen = 0;
  auto count = [](nav_cell*) { ++g_cells_seen; };
  // The box spans 99 to 111 in x and z and covers both cells: one is stored and returned, two are
  // reported to the callback.
  EXPECT_EQ(nav_cells_query_box({105, 2, 105}, matrix33(), {-6, -1, -6}, {6, 1, 6}, out, 1, NAV_MESH_FOOT, count), 1);
  EXPECT_EQ(g_cells_seen, 2);
}

// A height field over zone cell (8, 7): x and z from 0 to 511, height 3 + 0.02 x + 0.01 z.
class terrain_test : public query_test {
 protected:
  static float analytic(float x, float z) { return 3.0f + 0.02f * x + 0.01f * z; }

  // `spacing` metres between samples: the field still covers the zone's 511 m.
  kit_object_id terrain(collision_filter_info info = TEST_BODY_INFO, int spacing = 1) {
    // The division drops any remainder, so the spacing must divide 511 for the field to reach the
    // edge. Spacing 7 gives 73 + 1 = 74 samples; spacing 2 would stop at 510 m.
    const int samples = 511 / spacing + 1;
    heights_.resize(size_t(samples * samples));
    // Rows run along z and samples within a row along x. The positions are multiplied by the
    // spacing so that the heights stay a function of metres.
    for (int j = 0; j < samples; ++j)
      for (int i = 0; i < samples; ++i)
        heights_[size_t(j * samples + i)] = analytic(float(i * spacing), float(j * spacing));
    kit_height_field_info field;
    field.width = field.depth = samples;
    field.heights = heights_.data();
    field.scale = {float(spacing), 1.0f, float(spacing)};
    kit_object_id body = fixed(kit_shape_create_height_field(field), {0, 0, 0}, nullptr, info);
    zone_terrain_body_set(8, 7, body);
    return body;
  }

 private:
  // A member rather than a local, since the height field is given a pointer to these samples. They
  // outlive the body, which TearDown removes.
  std::vector<float> heights_;
};

TEST_F(terrain_test, the_height_field_path_clamps_at_the_zone_edge_and_matches_the_surface) {
  float h = -1;
  vector3 n;
  EXPECT_FALSE(terrain_height_at(100.5f, 200.25f, false, &h, &n));
  // A failed lookup overwrites the -1 with 0.
  EXPECT_EQ(h, 0.0f);
  terrain();
  ASSERT_TRUE(terrain_height_at(100.5f, 200.25f, false, &h, &n));
  // 3 + 2.01 + 2.0025 = 7.0125.
  EXPECT_NEAR(h, analytic(100.5f, 200.25f), 1e-3f);
  EXPECT_GT(n.y, 0.99f);
  // z = 511 is the zone's edge: local z clamps to 510.99 inside it.
  ASSERT_TRUE(terrain_height_at(100.5f, 511.0f, false, &h, nullptr));
  EXPECT_NEAR(h, analytic(100.5f, 510.99f), 1e-3f);
  ASSERT_TRUE(terrain_height_at(0.0f, 300.0f, false, &h, nullptr));
  EXPECT_NEAR(h, analytic(0.01f, 300.0f), 1e-3f);
  // The neighbouring zone has no terrain.
  EXPECT_FALSE(terrain_height_at(100.5f, 511.5f, false, &h, nullptr));
}

TEST_F(terrain_test, a_field_with_wider_sample_spacing_answers_in_metres) {
  terrain(TEST_BODY_INFO, 7);  // 74 samples a side, 7 m apart
  float h = -1;
  // The points fall in the first and last columns as well as inside the field: x = 510 lies
  // between the samples at 504 and 511. A lookup that took metres for sample numbers would run
  // past the 74 samples at 100.5.
  for (vector3 at : {vector3{100.5f, 0, 200.25f}, vector3{3.0f, 0, 500.0f}, vector3{510.0f, 0, 0.5f}}) {
    ASSERT_TRUE(terrain_height_at(at.x, at.z, false, &h, nullptr)) << at.x << " " << at.z;
    EXPECT_NEAR(h, analytic(at.x, at.z), 1e-3f) << at.x << " " << at.z;  // a plane: exact in any cell
  }
}

TEST_F(terrain_test, the_precise_height_sees_only_layers_zero_and_two) {
  terrain(COLLISION_INFO_ZONE);
  box({50, 40, 50}, {2, 1, 2}, nullptr, COLLISION_INFO_ITEM);
  float h = 0;
  ASSERT_TRUE(terrain_height_at(50.0f, 50.0f, true, &h, nullptr));
  // The item box above has its top at y = 41 and would win if the ray saw its layer; the terrain's
  // 4.5 shows that it does not.
  EXPECT_NEAR(h, analytic(50, 50), 1e-2f);
  box({50, 30, 50}, {2, 1, 2});
  ASSERT_TRUE(terrain_height_at(50.0f, 50.0f, true, &h, nullptr));
  EXPECT_NEAR(h, 31.0f, 0.05f);  // the kit's collision margin
}

TEST_F(terrain_test, ground_height_takes_the_highest_of_terrain_and_ground_bodies) {
  kit_object_id field = terrain();
  float h = 0;
  ASSERT_TRUE(ground_height_under_box({-1, -10, -1}, {1, 1, 1}, matrix33(), {100, 10, 100}, &h, true));
  // The footprint covers 99 to 101 in x and z. The plane rises along both, so its highest point is
  // the corner (101, 101) at 3 + 2.02 + 1.01 = 6.03.
  EXPECT_NEAR(h, analytic(101, 101), 1e-2f);
  kit_object_id low = box({100, 2, 100}, {3, 0.5f, 3});
  kit_object_set_property(low, PHYSICS_PROPERTY_GROUND, 1);
  ASSERT_TRUE(ground_height_under_box({-1, -10, -1}, {1, 1, 1}, matrix33(), {100, 10, 100}, &h, true));
  // The marked box tops out at 2.5, below the terrain, so the result stays 6.03.
  EXPECT_NEAR(h, analytic(101, 101), 1e-2f);
  kit_object_id high = box({100, 8, 100}, {3, 0.5f, 3});
  box({100, 9, 100}, {3, 0.5f, 3});  // no property 14: not ground
  kit_object_set_property(high, PHYSICS_PROPERTY_GROUND, 1);
  ASSERT_TRUE(ground_height_under_box({-1, -10, -1}, {1, 1, 1}, matrix33(), {100, 10, 100}, &h, true));
  // The marked box's top, 8 + 0.5. The unmarked one reaches 9.5 and must not count.
  EXPECT_NEAR(h, 8.5f, 0.05f);
  (void)field;
  EXPECT_FALSE(ground_height_under_box({-1, -1, -1}, {1, 1, 1}, matrix33(), {-1000, 10, -1000}, &h, true));
}

}  // namespace
