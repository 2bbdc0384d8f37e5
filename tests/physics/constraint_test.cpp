// Constraints between bodies, and the navigation mesh's shape.
#include <cstring>
#include <vector>

#include "physics/body_actions.h"
#include "physics/navmesh_shape.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_query.h"
#include "tests/physics/collision_fixture.h"
#include "world/nav_mesh_records.h"

namespace {

// Fixture that owns what its tests create. Bodies and constraints go into two lists as they are
// made, so a test that stops at a failed ASSERT still gets them taken down.
class constraint_test : public physics_shape_test {
 protected:
  // Order matters here: constraints go first, while the bodies they join still exist, then the
  // bodies. The flush carries out the queued removals before the base fixture tears down what lies
  // beneath them.
  void TearDown() override {
    for (physkit_constraint c : constraints_) physkit_constraint_remove(c);
    for (body_handle b : bodies_) physkit_rigid_body_release(b);
    physics_entity_remove_flush();
    physics_shape_test::TearDown();
  }
  body_handle box_at(vector3 at) {
    physkit_body_create_info info;
    physkit_body_init_defaults(&info);
    info.shape_kind = PHYSKIT_SHAPE_KIND_BOX;
    info.box_size = {1.0f, 1.0f, 1.0f};
    info.position = at;
    info.flags |= PHYSKIT_BODY_DEFERRED;  // joined before the flush: the create flushes
    body_handle b = physkit_rigid_body_create(info);
    bodies_.push_back(b);
    return b;
  }
  // Registers a constraint for TearDown and hands it back, so a create call can be wrapped in
  // place. The check is an EXPECT, so a failed create is reported with the thread's message and
  // the test runs on.
  physkit_constraint keep(physkit_constraint c) {
    EXPECT_NE(c, PHYSKIT_NO_CONSTRAINT) << thread_message();
    constraints_.push_back(c);
    return c;
  }
  std::vector<body_handle> bodies_;
  std::vector<physkit_constraint> constraints_;
};

void expect_near(const vector3& a, const vector3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// The pivot is given and read back in world space. The ball socket sits at x = 1, midway between A
// at x = 0 and B at x = 2, while the prismatic joint is given only an axis and reports A's
// position.
TEST_F(constraint_test, joints_keep_their_world_pivot_and_rebind_at_it) {
  body_handle a = box_at({0.0f, 300.0f, 0.0f}), b = box_at({2.0f, 300.0f, 0.0f});
  physkit_constraint ball = keep(physkit_constraint_create_ball_socket(a, b, {1.0f, 300.0f, 0.0f}, 0.0f));
  EXPECT_EQ(physics_pending_entity_add_count(), 0);  // flushed for the joint
  EXPECT_EQ(physkit_constraint_get_data(ball), KIT_CONSTRAINT_BALL_AND_SOCKET);
  vector3 pivot;
  ASSERT_TRUE(physkit_constraint_world_pivot(&pivot, ball));
  expect_near(pivot, {1.0f, 300.0f, 0.0f});
  // Breakable joints unwrap to their own kind.
  physkit_constraint prismatic =
      keep(physkit_constraint_create_prismatic(a, b, {1.0f, 0.0f, 0.0f}, -1.0f, 1.0f, 50.0f));
  EXPECT_EQ(physkit_constraint_get_data(prismatic), KIT_CONSTRAINT_PRISMATIC);
  ASSERT_TRUE(physkit_constraint_world_pivot(&pivot, prismatic));
  expect_near(pivot, {0.0f, 300.0f, 0.0f});  // A's position

  body_handle c = box_at({10.0f, 300.0f, 0.0f}), d = box_at({12.0f, 300.0f, 0.0f});
  physics_entity_add_flush();
  // The second pair stands at x = 10 and 12, yet the pivot is still expected at x = 1: rebinding
  // swaps the bodies and keeps the world point instead of moving it along. The old handle is used
  // for the query, so it must stay valid across the rebind.
  ASSERT_NE(physkit_constraint_rebind(ball, c, d), PHYSKIT_NO_CONSTRAINT);
  ASSERT_TRUE(physkit_constraint_world_pivot(&pivot, ball));
  expect_near(pivot, {1.0f, 300.0f, 0.0f});
  EXPECT_EQ(physkit_constraint_create_ball_socket(a, BODY_NONE, pivot, 0.0f), PHYSKIT_NO_CONSTRAINT);
}

// Follows one hinge through its motor's life. Each change is checked through a fresh
// kit_constraint_get_info, since info is a snapshot. Created with limits off, the hinge reports
// the range -1e14 to 1e14 instead of the zeros passed in.
TEST_F(constraint_test, hinge_motors_are_added_once_and_changed_and_removed) {
  body_handle a = box_at({0.0f, 310.0f, 0.0f}), b = box_at({1.0f, 310.0f, 0.0f});
  physkit_constraint hinge =
      keep(physkit_constraint_create_hinge(a, b, {0.5f, 310.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, false, 0.0f, 0.0f, 0.0f));
  kit_constraint_info info;
  ASSERT_TRUE(kit_constraint_get_info(hinge, &info));
  EXPECT_EQ(info.min_limit, -1e14f);
  EXPECT_EQ(info.max_limit, 1e14f);
  EXPECT_FALSE(physkit_constraint_has_motor(hinge));
  physkit_constraint_add_motor(hinge, 2.0f, 3.0f);
  ASSERT_TRUE(kit_constraint_get_info(hinge, &info));
  EXPECT_TRUE(info.motor.on);
  EXPECT_FLOAT_EQ(info.motor.max_force, 30000.0f);
  physkit_constraint_add_motor(hinge, 9.0f, 9.0f);  // already has one
  // The arguments are force, then velocity: 5 comes back as max_force and -1 as target_velocity,
  // replacing the 30000 the motor started with.
  physkit_constraint_set_motor(hinge, 5.0f, -1.0f);
  ASSERT_TRUE(kit_constraint_get_info(hinge, &info));
  EXPECT_FLOAT_EQ(info.motor.max_force, 5.0f);
  EXPECT_FLOAT_EQ(info.motor.target_velocity, -1.0f);
  physkit_constraint_set_friction(hinge, 4.0f);
  ASSERT_TRUE(kit_constraint_get_info(hinge, &info));
  EXPECT_FLOAT_EQ(info.max_friction, 4.0f);
  physkit_constraint_remove_motor(hinge);
  EXPECT_FALSE(physkit_constraint_has_motor(hinge));
  // A ball-and-socket takes no motor or friction.
  physkit_constraint ball = keep(physkit_constraint_create_ball_socket(a, b, {0.5f, 310.0f, 0.0f}, 0.0f));
  physkit_constraint_add_motor(ball, 1.0f, 1.0f);
  EXPECT_FALSE(physkit_constraint_has_motor(ball));
}

// Two cells over four vertices: a 10 x 10 floor at y = 2.
struct nav_fixture {
  nav_mesh record;
  nav_fixture() {
    record.vertices = {{-5, 2, -5}, {5, 2, -5}, {5, 2, 5}, {-5, 2, 5}};
    record.cells.resize(2);
    // Both triangles share the diagonal from vertex 0 to vertex 2. Cell c takes entries 3c to 3c +
    // 2, so cell 1 gets 0, 2, 3.
    const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
    for (int c = 0; c < 2; ++c)
      for (int v = 0; v < 3; ++v) record.cells[c].vertices[v] = triangles[3 * c + v];
  }
};

TEST_F(constraint_test, navigation_mesh_shape_registers_its_cells_behind_a_mopp_block) {
  nav_fixture mesh;
  std::vector<uint8_t> mopp = mopp_block(301, 16, 1);
  int index = physics_navmesh_shape_register(mopp.data(), mopp.size(), &mesh.record);
  ASSERT_GT(index, 0) << thread_message();
  kit_body_info info;
  info.shape = shape_registry_get(index);
  info.motion_type = KIT_MOTION_FIXED;
  kit_object_id body = kit_body_create(info);
  kit_closest_ray_collector hit;
  kit_ray_input ray;
  // The shared diagonal runs along x = z. At x = -4, z = 3 the ray is on the z > x side, which
  // belongs to cell 1, hence the innermost key 1. Falling from y = 4 to 0, it meets the floor at y
  // = 2 halfway, hence the fraction 0.5.
  ray.from = {-4.0f, 4.0f, 3.0f};  // above cell 1
  ray.to = {-4.0f, 0.0f, 3.0f};
  ASSERT_TRUE(kit_body_ray_cast(body, ray, &hit));
  ASSERT_TRUE(hit.has_hit());
  EXPECT_NEAR(hit.hit.fraction, 0.5f, 0.01f);
  EXPECT_EQ(kit_key_path_innermost(hit.hit.path), 1u);
  kit_object_remove_reference(body);

  std::vector<uint8_t> old = mopp_block(299, 16, 1);
  EXPECT_EQ(physics_navmesh_shape_register(old.data(), old.size(), &mesh.record), SHAPE_INDEX_NONE);
  // The block is the one accepted above, so the bad index alone causes the refusal: the record has
  // four vertices, making 3 the highest valid index.
  mesh.record.cells[1].vertices[1] = 9;  // past the vertices
  EXPECT_EQ(physics_navmesh_shape_register(mopp.data(), mopp.size(), &mesh.record), SHAPE_INDEX_NONE);
}

}  // namespace
