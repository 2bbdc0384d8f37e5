// Bodies made from the creation record, the body operations and the actions on bodies.
#include <cmath>
#include <vector>

#include "physics/body_actions.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_region.h"
#include "tests/physics/collision_fixture.h"

namespace {

// Builds bodies from a sphere record that each test adjusts, and gives back at the end whatever
// make() created. A body created by another route must be pushed onto bodies_ or released by the
// test itself.
class rigid_body_test : public physics_shape_test {
 protected:
  void TearDown() override {
    // Cleared first, so the releases run as outside a step whatever the test left behind.
    physics_in_step = 0;
    for (body_handle b : bodies_) physkit_rigid_body_release(b);
    // The removals are flushed before the base fixture tears down what it set up.
    physics_entity_remove_flush();
    physics_shape_test::TearDown();
  }

  // The defaults depend on physics_in_step at the moment of this call, not at the later creation.
  physkit_body_create_info sphere_record(vector3 at = {0.0f, 100.0f, 0.0f}) {
    physkit_body_create_info info;
    physkit_body_init_defaults(&info);
    info.shape_kind = PHYSKIT_SHAPE_KIND_SPHERE;
    info.radius = 0.5f;
    info.position = at;
    return info;
  }

  // Only bodies that were really made are kept, so an index into bodies_ counts successes, not
  // calls.
  body_handle make(const physkit_body_create_info& info) {
    body_handle b = physkit_rigid_body_create(info);
    if (b != BODY_NONE) bodies_.push_back(b);
    return b;
  }

  static bool in_world(body_handle b) { return kit_object_world(b) == physics_world_get(); }

  std::vector<body_handle> bodies_;
};

TEST_F(rigid_body_test, shape_kinds_make_their_shapes_and_others_fail) {
  physkit_body_create_info info = sphere_record();
  info.box_size = {2.0f, 4.0f, 6.0f};
  info.point_b = {0.0f, 1.0f, 0.0f};
  // A shape_type of 0 marks a kind whose creation must fail. The five valid kinds come first, so
  // their bodies fill bodies_[0] to bodies_[4] in table order and the checks after the loop can
  // index them.
  struct {
    int kind;
    int shape_type;
  } kinds[] = {{PHYSKIT_SHAPE_KIND_SPHERE, KIT_SHAPE_SPHERE},     {PHYSKIT_SHAPE_KIND_CAPSULE, KIT_SHAPE_CAPSULE},
               {PHYSKIT_SHAPE_KIND_BOX, KIT_SHAPE_BOX},           {PHYSKIT_SHAPE_KIND_CYLINDER, KIT_SHAPE_CYLINDER},
               {PHYSKIT_SHAPE_KIND_REGISTRY, KIT_SHAPE_BOX},      {0, 0},
               {10, 0},                                           {-1, 0}};
  info.shape_index = 0;  // the default box
  for (const auto& k : kinds) {
    info.shape_kind = k.kind;
    body_handle b = make(info);
    if (k.shape_type == 0) {
      EXPECT_EQ(b, BODY_NONE) << k.kind;
      continue;
    }
    ASSERT_NE(b, BODY_NONE) << k.kind << thread_message();
    EXPECT_EQ(kit_shape_type(physkit_body_get_shape(b)), k.shape_type) << k.kind;
  }
  // The registry's shape stays its own; a made shape belongs to the body alone.
  EXPECT_EQ(physkit_body_get_shape(bodies_[4]), shape_registry_get(0));
  EXPECT_EQ(kit_shape_reference_count(physkit_body_get_shape(bodies_[0])), 1);
  // A box turned by its own rotation and offset is a convex shape.
  info.shape_kind = PHYSKIT_SHAPE_KIND_BOX;
  info.flags |= PHYSKIT_BODY_OFFSET_BOX;
  matrix33_rotation_y(info.box_rotation, 0.3f);
  EXPECT_EQ(kit_shape_type(physkit_body_get_shape(make(info))), KIT_SHAPE_CONVEX_VERTICES);
  // No registry shape at 0x7fff: the kit holds no body without a shape.
  info.shape_kind = PHYSKIT_SHAPE_KIND_REGISTRY;
  info.shape_index = 0x7fff;
  EXPECT_EQ(make(info), BODY_NONE);
}

// The record takes the deferred flag because physics_in_step is set while the defaults are filled
// in. The variable is back to 0 before make(), so it is the record, not the state at creation,
// that holds the body back until the next step.
TEST_F(rigid_body_test, defaults_during_the_step_add_the_body_activated_at_the_next_step) {
  physics_in_step = 1;
  physkit_body_create_info info = sphere_record();
  physics_in_step = 0;
  EXPECT_EQ(info.flags, PHYSKIT_BODY_DEFERRED);
  EXPECT_EQ(info.filter_info, collision_filter_make(22, 6));
  body_handle b = make(info);
  ASSERT_NE(b, BODY_NONE);
  EXPECT_FALSE(in_world(b));
  EXPECT_EQ(physics_pending_entity_add_count(), 1);
  physics_world_step();
  EXPECT_TRUE(in_world(b));
  EXPECT_TRUE(physkit_body_is_active(b));
  EXPECT_FLOAT_EQ(physkit_body_get_mass(b), 1.0f);
}

TEST_F(rigid_body_test, owner_and_materials_become_properties) {
  owner_object owner;
  physkit_body_create_info info = sphere_record();
  info.owner = &owner;
  info.material_a = 7;
  info.material_b = 9;
  body_handle b = make(info);
  EXPECT_EQ(physkit_entity_get_owner(b), &owner);
  // The fallback 0xff differs from both materials, so a property that was never set cannot pass
  // for 7 or 9.
  EXPECT_EQ(physkit_entity_get_property_or(b, PHYSICS_PROPERTY_MATERIAL_A, 0xff), 7u);
  EXPECT_EQ(physkit_entity_get_property_or(b, PHYSICS_PROPERTY_MATERIAL_B, 0xff), 9u);
  // A fixed registry body carries only its owner.
  body_handle fixed = physkit_body_create_fixed(0, &owner, true);
  // This body did not come from make(), so it is added by hand for TearDown to release.
  bodies_.push_back(fixed);
  EXPECT_EQ(physkit_entity_get_owner(fixed), &owner);
  EXPECT_FALSE(physkit_entity_has_property(fixed, PHYSICS_PROPERTY_MATERIAL_A));
  EXPECT_EQ(physkit_body_get_filter_info(fixed), collision_filter_make(24, 0));
  EXPECT_EQ(physkit_body_get_motion_type(fixed), KIT_MOTION_FIXED);
  // Without an owner no property is set at all.
  EXPECT_EQ(kit_object_property_count(make(sphere_record())), 0);
}

// One zero row discards the whole tensor: the 3 and the 5 on the diagonal go too, and the result
// is the identity. The mass of 2 and the centre height of 0.25 are kept as given.
TEST_F(rigid_body_test, explicit_inertia_with_a_zero_row_becomes_the_identity) {
  physkit_body_create_info info = sphere_record();
  info.flags |= PHYSKIT_BODY_EXPLICIT_MASS;
  info.mass = 2.0f;
  info.inertia = matrix33{{3.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 5.0f}};
  info.center_of_mass = {0.0f, 0.25f, 0.0f};
  body_handle b = make(info);
  ASSERT_NE(b, BODY_NONE) << thread_message();
  vector3 com;
  float mass = 0.0f;
  matrix33 inertia;
  ASSERT_TRUE(physkit_body_get_mass_properties(b, &com, &mass, &inertia));
  EXPECT_FLOAT_EQ(mass, 2.0f);
  EXPECT_FLOAT_EQ(com.y, 0.25f);
  EXPECT_TRUE(matrix33_nearly_equal(inertia, matrix33{}, 1e-5f));
}

// The mass getter still answers 3 while the body is fixed, so a caller must ask
// physkit_body_is_movable instead of looking for a zero mass. Setting a mass of 8 in that state is
// ignored, and switching back to dynamic makes the body movable again.
TEST_F(rigid_body_test, a_fixed_body_reports_its_stored_dynamic_mass_and_stays_unmovable) {
  physkit_body_create_info info = sphere_record();
  info.mass = 3.0f;
  body_handle b = make(info);
  physkit_body_set_motion_type(b, KIT_MOTION_FIXED);
  EXPECT_FLOAT_EQ(physkit_body_get_mass(b), 3.0f);
  EXPECT_FALSE(physkit_body_is_movable(b));
  physkit_body_set_mass_properties(b, {}, 8.0f, matrix33{});  // nothing for fixed bodies
  EXPECT_FLOAT_EQ(physkit_body_get_mass(b), 3.0f);
  physkit_body_set_motion_type(b, KIT_MOTION_DYNAMIC);
  EXPECT_TRUE(physkit_body_is_movable(b));
}

TEST_F(rigid_body_test, none_zero_and_stale_handles_do_nothing) {
  // Created without make(), because it is released here and TearDown must not release it a second
  // time.
  body_handle stale = physkit_rigid_body_create(sphere_record());
  physkit_rigid_body_release(stale);
  physics_entity_remove_flush();
  // The setters must return quietly for all three handles, and each getter has a fixed neutral
  // answer.
  for (body_handle b : {BODY_NONE, body_handle(0), stale}) {
    physkit_body_set_linear_velocity(b, {1.0f, 0.0f, 0.0f});
    physkit_body_set_transform(b, {1.0f, 2.0f, 3.0f}, matrix33{});
    physkit_body_add_acceleration(b, {0.0f, -5.0f, 0.0f});
    physkit_entity_add_property(b, 40, 1);
    EXPECT_FALSE(physkit_body_is_valid(b));
    EXPECT_EQ(physkit_body_get_mass(b), 0.0f);
    EXPECT_EQ(physkit_body_get_shape(b), nullptr);
    // A missing body counts as movable, so this answer says nothing about whether the handle is
    // valid.
    EXPECT_TRUE(physkit_body_is_movable(b));
    EXPECT_EQ(physkit_body_get_filter_info(b), COLLISION_INFO_DEFAULT_BODY);
    EXPECT_FALSE(physkit_entity_has_property(b, 40));
    vector3 p;
    matrix33 m;
    EXPECT_FALSE(physkit_body_get_transform(b, &p, &m));
  }
}

TEST_F(rigid_body_test, transforms_refuse_non_finite_positions_and_non_rotations) {
  body_handle b = make(sphere_record({1.0f, 2.0f, 3.0f}));
  matrix33 turned;
  matrix33_rotation_y(turned, 0.5f);
  physkit_body_set_transform(b, {4.0f, 5.0f, 6.0f}, turned);
  matrix33 squashed = turned;
  // Doubling one axis means the matrix is no longer a rotation. The position sent with it is
  // finite, so x staying at 4 instead of 7 shows that a bad rotation blocks the position as well.
  squashed.up *= 2.0f;
  physkit_body_set_transform(b, {7.0f, 8.0f, 9.0f}, squashed);
  // Here the rotation is good and only x is bad.
  physkit_body_set_transform(b, {NAN, 8.0f, 9.0f}, turned);
  vector3 p;
  matrix33 m;
  ASSERT_TRUE(physkit_body_get_transform(b, &p, &m));
  EXPECT_FLOAT_EQ(p.x, 4.0f);
  EXPECT_TRUE(matrix33_nearly_equal(m, turned, 1e-5f));
}

// With false the call stores the current info in saved and puts the default body info in its
// place; with true it writes saved back. Both calls must share the same variable, and the saving
// one must come first.
TEST_F(rigid_body_test, swapping_the_filter_info_saves_and_restores_it) {
  physkit_body_create_info info = sphere_record();
  info.filter_info = collision_filter_make(44, 6);
  body_handle b = make(info);
  collision_filter_info saved = 0;
  physkit_body_swap_filter_info(&saved, b, false);
  EXPECT_EQ(saved, collision_filter_make(44, 6));
  EXPECT_EQ(physkit_body_get_filter_info(b), COLLISION_INFO_DEFAULT_BODY);
  physkit_body_swap_filter_info(&saved, b, true);
  EXPECT_EQ(physkit_body_get_filter_info(b), collision_filter_make(44, 6));
}

// Accelerations on one body add up: -5 and then +5 give zero, and the action and its property
// disappear together. A caller should ask for the action again after each change, since it may be
// gone.
TEST_F(rigid_body_test, acceleration_that_cancels_out_leaves_no_action_and_no_property) {
  body_handle b = make(sphere_record());
  physkit_body_add_acceleration(b, {0.0f, -5.0f, 0.0f});
  physkit_const_accl_action* action = physkit_body_acceleration(b);
  ASSERT_NE(action, nullptr);
  EXPECT_TRUE(physkit_entity_has_property(b, PHYSICS_PROPERTY_ACCELERATION));
  // Force = acceleration x mass each step, on top of gravity.
  vector3 before = physkit_body_get_linear_velocity(b);
  physics_world_step();
  // Only the change over one step is compared, and gravity is read from the world, so the check
  // does not depend on the starting speed or on a fixed gravity value.
  float dy = physkit_body_get_linear_velocity(b).y - before.y;
  float gravity = kit_world_gravity(physics_world_get()).y;
  EXPECT_NEAR(dy, (gravity - 5.0f) * physics_step_length, 0.01f);
  physkit_body_add_acceleration(b, {0.0f, 5.0f, 0.0f});
  EXPECT_EQ(physkit_body_acceleration(b), nullptr);
  EXPECT_FALSE(physkit_entity_has_property(b, PHYSICS_PROPERTY_ACCELERATION));
  // An action whose body leaves the world goes with it.
  physkit_body_add_acceleration(b, {1.0f, 0.0f, 0.0f});
  physics_entity_remove(b, false);
  EXPECT_FALSE(physkit_entity_has_property(b, PHYSICS_PROPERTY_ACCELERATION));
}

TEST_F(rigid_body_test, inertia_helpers_match_their_closed_forms) {
  // Starts away from zero, so the check on centre.x shows that the helper writes it.
  vector3 centre{1.0f, 1.0f, 1.0f};
  matrix33 inertia;
  box_inertia_diagonal(&centre, &inertia, {1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 0.0f}, 12.0f);
  EXPECT_FLOAT_EQ(centre.x, 0.0f);
  // The sizes count as full edge lengths: 12 / 12 x (2 x 2 + 3 x 3) = 13, and in the same way 1 +
  // 9 = 10 and 1 + 4 = 5.
  EXPECT_FLOAT_EQ(inertia.right.x, 13.0f);
  EXPECT_FLOAT_EQ(inertia.up.y, 10.0f);
  EXPECT_FLOAT_EQ(inertia.forward.z, 5.0f);
  sphere_inertia_diagonal(&centre, &inertia, 2.0f, 5.0f);
  // A solid sphere of radius 2 and mass 5 gives 0.4 x 5 x 2 x 2 = 8.
  EXPECT_FLOAT_EQ(inertia.up.y, 8.0f);
  matrix33 small{{0.01f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
  inertia_clamp(&small, 3.0f, 1.0f);  // diagonal (1, 1, 1), then scaled to length 3
  // The diagonal entries 0.01, 0 and 0 are each raised to the minimum of 1. That diagonal has
  // length sqrt(3), so scaling it to 3 multiplies each entry by 3 / sqrt(3) = sqrt(3), about
  // 1.732.
  EXPECT_NEAR(small.right.x, std::sqrt(3.0f), 1e-5f);
  EXPECT_NEAR(small.forward.z, std::sqrt(3.0f), 1e-5f);
}

// Regions report bodies crossing them, except vehicle parts and bodies that ask not to be.
object* g_entered[4];
// The region callbacks capture nothing, so they report through these globals. Only the first
// g_enter_count entries of g_entered mean anything, because the test resets the count and not the
// array.
int g_enter_count = 0;
object* g_left_region = nullptr;

TEST_F(rigid_body_test, region_bodies_report_owners_entering_and_leaving) {
  g_enter_count = 0;
  g_left_region = nullptr;
  owner_object region_owner, visitor_owner, quiet_owner;
  physkit_body_create_info region = sphere_record({0.0f, 200.0f, 0.0f});
  region.radius = 3.0f;
  region.motion_type = KIT_MOTION_FIXED;
  region.owner = &region_owner;
  region.region_enter = [](object* r, object* other) {
    // The count stops at 4, the size of g_entered, so a count of 4 would mean four or more.
    if (g_enter_count < 4) g_entered[g_enter_count++] = other;
  };
  region.region_leave = [](object* r, object*) { g_left_region = r; };
  region.flags |= PHYSKIT_BODY_DEFERRED;  // the volume starts with the flush
  ASSERT_NE(make(region), BODY_NONE);
  physkit_body_create_info visitor = sphere_record({0.0f, 200.0f, 0.0f});
  visitor.owner = &visitor_owner;
  visitor.filter_info = collision_filter_make(0, 0);
  visitor.flags |= PHYSKIT_BODY_DEFERRED;
  body_handle v = make(visitor);
  // The visitor's record is reused with another owner and position. At 1 m from the centre this
  // body is well inside the 3 m region, so only the property added below can keep it out of the
  // report.
  visitor.owner = &quiet_owner;
  visitor.position.x = 1.0f;
  body_handle quiet = make(visitor);
  // The body is deferred, so the property is in place before it enters the world in the next step.
  // Its value is 0: having the property is what counts.
  physkit_entity_add_property(quiet, PHYSICS_PROPERTY_VEHICLE_PART, 0);
  physics_world_step();
  ASSERT_EQ(g_enter_count, 1);
  EXPECT_EQ(g_entered[0], &visitor_owner);
  // 50 m is far beyond the region's 3 m plus the visitor's 0.5 m, and the following step reports
  // the leave.
  physkit_body_set_position(v, {50.0f, 200.0f, 0.0f});
  physics_world_step();
  EXPECT_EQ(g_left_region, &region_owner);
}

}  // namespace
