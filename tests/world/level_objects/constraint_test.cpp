// Constraint objects in a physics scene: the joint of each kind, world anchors, motors, moving an
// end, and templates that are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "game/charges_wiring.h"
#include "physics/physics_world.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_world.h"
#include "tests/world/world_fixture.h"
#include "world/level_objects/constraint.h"
#include "world/object_classes.h"
#include "world/property_helpers.h"

namespace {

// A scene is built from probes with physics bodies, tied together by constraint objects that are
// created from property blocks, and the tests then ask the kit which joint came out. with_body
// supplies the ends, of_kind a template, and joint turns the template and the ends' handles into
// an object in zone_. The physics world is shared by the whole suite, while the game world is set
// up for one test. For that reason the bodies are listed in bodies_ and taken out again in
// TearDown.
class constraint_scene : public world_test {
 protected:
  static void SetUpTestSuite() { ASSERT_NE(physics_world_init(), nullptr) << thread_scratch_text(); }
  void SetUp() override {
    // The tests look the constraint class up by name through class_id, so the classes have to be
    // registered before an object is created.
    ASSERT_TRUE(world_classes_register()) << message();
    ASSERT_TRUE(charges_wiring_install());
    world_test::SetUp();
    zone_ = zone("terr_07_07");
  }
  void TearDown() override {
    // The world is released while the bodies still exist, so that whatever its objects do to their
    // joints and bodies on the way out still finds them.
    world_release(w_);
    for (kit_object_id id : bodies_) {
      // The body leaves the physics world while the reference from kit_body_create still holds it;
      // that reference is dropped last.
      kit_world_remove_body(physics_world_get(), id);
      kit_object_remove_reference(id);
    }
    bodies_.clear();
    world_test::TearDown();
  }
  // A probe with a dynamic one-metre box in the physics world.
  object* with_body(vector3 at) {
    object* o = probe(at, zone_);
    // A failed probe returns before a body is made, so nothing is left over in the physics world.
    if (!o) return nullptr;
    o->body = new_body(at);
    return o;
  }
  kit_object_id new_body(vector3 at) {
    kit_body_info body;
    // The box is given by its half extents: 0.5 to either side of the centre makes one metre.
    body.shape = kit_shape_create_box({0.5f, 0.5f, 0.5f}, 0.0f);
    body.position = {at.x, at.y, at.z};
    body.mass = 10.0f;
    kit_object_id id = kit_body_create(body);
    // This gives up the reference from kit_shape_create_box. The body goes on using the shape, so
    // it is the body's hold that keeps the shape from here on.
    kit_shape_remove_reference(body.shape);
    kit_world_add_body(physics_world_get(), id, true);
    // A body missing from this list would stay in the shared physics world and could touch the
    // boxes of a later test.
    bodies_.push_back(id);
    return id;
  }
  // A null host becomes OBJECT_HANDLE_NONE, which ties the child to the world; the child is
  // dereferenced and must not be null. Null comes back when the block can't be built as well as
  // when the object is refused, which is why callers print message().
  constraint_object* joint(const constraint_template& t, object* host, object* child) {
    prop_block block;
    if (!constraint_props_build(t, &block, host ? host->handle : OBJECT_HANDLE_NONE, child->handle, -1, -1, -1,
                                matrix43{}))
      return nullptr;
    return constraint_object_of(object_create(w_, class_id("constraint"), &block, zone_, OBJECT_HANDLE_NONE));
  }
  // The template starts from its initialised state, so a test spells out just the kind and the
  // values that matter to it.
  static constraint_template of_kind(int32_t kind, constraint_values v = {}) {
    constraint_template t;
    constraint_template_init(&t);
    t.kind = kind;
    constraint_template_set_values(&t, v);
    return t;
  }
  world_zone* zone_ = nullptr;
  std::vector<kit_object_id> bodies_;
};

// Both turns pass the same limits and differ in limits_on alone, so the change from a plain to a
// limited hinge can come from nothing else.
TEST_F(constraint_scene, a_hinge_is_unlimited_with_its_limits_off_and_uses_its_minimum_and_maximum_with_them_on) {
  // No physics step runs here, so the second pair of boxes may stand in the same places as the
  // first.
  for (int32_t on : {0, 1}) {
    SCOPED_TRACE(on);
    object* host = with_body({0, 10, 0});
    object* child = with_body({0, 9, 0});
    constraint_values v;
    v.limits_on = on;
    v.min_limit = -0.25f;
    v.max_limit = 0.5f;
    constraint_object* c = joint(of_kind(CONSTRAINT_KIND_HINGE, v), host, child);
    ASSERT_NE(c, nullptr) << message();
    // An object can exist without a joint, as the link further down does, so a non-null c is not
    // proof enough.
    ASSERT_NE(c->kit, KIT_NO_CONSTRAINT) << message();
    kit_constraint_info info;
    ASSERT_TRUE(kit_constraint_get_info(c->kit, &info));
    EXPECT_EQ(kit_constraint_data_kind(c->kit), on ? KIT_CONSTRAINT_LIMITED_HINGE : KIT_CONSTRAINT_HINGE);
    EXPECT_EQ(info.limited, on != 0);
    if (on) {
      EXPECT_FLOAT_EQ(info.min_limit, -0.25f);
      EXPECT_FLOAT_EQ(info.max_limit, 0.5f);
    }
    kit_object_id a = KIT_NO_OBJECT, b = KIT_NO_OBJECT;
    ASSERT_TRUE(kit_constraint_bodies(c->kit, &a, &b));
    // The kit's order is child first and host second, the reverse of the order in which joint
    // takes them.
    EXPECT_EQ(a, child->body);
    EXPECT_EQ(b, host->body);
    EXPECT_EQ(constraint_first_of(child), c);
    EXPECT_EQ(c->get_save_kind(), SAVE_KIND_KEEP);
  }
}

// A motor brings no joint of its own. It works on one that its child already has, so the order of
// creation matters: the hinge has to be there before the motor.
TEST_F(constraint_scene, a_motor_needs_a_joint_on_its_child_and_drives_it_when_there_is_one) {
  object* host = with_body({0, 10, 0});
  object* lone = with_body({3, 10, 0});
  constraint_values drive;
  drive.target_velocity = 2.0f;
  // For a motor, min_limit carries the force in units of 10,000, so 0.5 is read back below as a
  // max_force of 5000.
  drive.min_limit = 0.5f;  // 5000 of force
  constraint_object* idle = joint(of_kind(CONSTRAINT_KIND_MOTOR, drive), nullptr, lone);
  ASSERT_NE(idle, nullptr) << message();
  // Having nothing to drive does not refuse the object; it exists, but streaming it in reports
  // false and leaves motor_added unset.
  EXPECT_FALSE(idle->stream_in_out(true)) << "nothing to drive";
  EXPECT_FALSE(idle->motor_added);

  object* wheel = with_body({0, 9, 0});
  constraint_object* hinge = joint(of_kind(CONSTRAINT_KIND_HINGE), host, wheel);
  ASSERT_NE(hinge, nullptr) << message();
  constraint_object* motor = joint(of_kind(CONSTRAINT_KIND_MOTOR, drive), nullptr, wheel);
  ASSERT_NE(motor, nullptr) << message();
  // Creation alone has attached the motor; the test makes no stream_in_out call for this one.
  EXPECT_TRUE(motor->motor_added);
  EXPECT_EQ(constraint_first_of(wheel), hinge) << "a motor is not the child's first constraint";
  kit_constraint_info info;
  // The settings are read from the hinge's kit constraint, because that is where the motor puts
  // them.
  ASSERT_TRUE(kit_constraint_get_info(hinge->kit, &info));
  EXPECT_TRUE(info.motor.on);
  EXPECT_FLOAT_EQ(info.motor.target_velocity, 2.0f);
  EXPECT_FLOAT_EQ(info.motor.max_force, 5000.0f);
  EXPECT_TRUE(constraint_motor_running(wheel));
  // The motor is switched off through the object it drives, without the motor object being named.
  constraint_motor_off(wheel);
  EXPECT_FALSE(constraint_motor_running(wheel));
}

TEST_F(constraint_scene, a_child_without_a_host_hangs_from_the_world_and_a_link_is_never_saved) {
  object* child = with_body({0, 20, 0});
  constraint_template t = of_kind(CONSTRAINT_KIND_BALL);
  // With the box at y 20 the pivot lies at y 21, fixed in the world.
  t.first_frame.position = {0, 1, 0};  // a metre above the box
  constraint_object* c = joint(t, nullptr, child);
  ASSERT_NE(c, nullptr) << message();
  // b starts from 0 and not from KIT_NO_OBJECT, so the value checked below must have been written
  // by the call.
  kit_object_id a = KIT_NO_OBJECT, b = 0;
  ASSERT_TRUE(kit_constraint_bodies(c->kit, &a, &b));
  EXPECT_EQ(b, KIT_NO_OBJECT);
  // Sixty steps of 1/60 s make one second. Under earth-like gravity a loose box would drop nearly
  // 5 m in that time, far beyond the 0.1 m allowed.
  for (int i = 0; i < 60; ++i) kit_world_step(physics_world_get(), 1.0f / 60.0f);
  const kit_vec3 at = kit_body_position(child->body);
  EXPECT_NEAR(at.y, 20.0f, 0.1f) << "the joint holds it up";

  // A link is an object without a kit joint, so it can be added to a child that already hangs from
  // a ball joint.
  constraint_object* link = joint(of_kind(CONSTRAINT_KIND_LINK), nullptr, child);
  ASSERT_NE(link, nullptr) << message();
  EXPECT_EQ(link->get_save_kind(), SAVE_KIND_NONE);
  EXPECT_EQ(link->kit, KIT_NO_CONSTRAINT);
}

TEST_F(constraint_scene, a_broken_end_moves_to_the_new_body_which_the_joint_then_holds) {
  object* host = with_body({0, 30, 0});
  object* child = with_body({0, 29, 0});
  constraint_template t = of_kind(CONSTRAINT_KIND_BALL);
  // Half a metre above the child's centre at y 29 puts the pivot at 29.5, midway between the two
  // boxes.
  t.first_frame.position = {0, 0.5f, 0};
  constraint_object* c = joint(t, host, child);
  ASSERT_NE(c, nullptr) << message();
  // Kept to show that moving an end replaces the kit joint with a new one.
  const kit_constraint_id before = c->kit;
  // The host's end moves to a piece that broke off: a fixed body where the host was.
  object* piece = probe({0, 30, 0}, zone_);
  kit_body_info fixed;
  fixed.shape = kit_shape_create_box({0.5f, 0.5f, 0.5f}, 0.0f);
  fixed.position = {0, 30, 0};
  fixed.mass = 10.0f;
  // A fixed piece can't fall, so in the steps below the child keeps its height only if the joint
  // really ties it to the piece.
  fixed.motion_type = KIT_MOTION_FIXED;
  piece->body = kit_body_create(fixed);
  ASSERT_NE(piece->body, KIT_NO_OBJECT) << kit_last_error();
  kit_shape_remove_reference(fixed.shape);
  kit_world_add_body(physics_world_get(), piece->body, true);
  // This body did not come from new_body, so it has to be listed by hand for TearDown.
  bodies_.push_back(piece->body);
  // The first flag picks the end to move: with true, c->host changes to the piece and the child
  // stays as it was.
  ASSERT_TRUE(constraint_break(c, true, piece, host, piece, BODY_NONE)) << message();
  EXPECT_EQ(c->host, piece->handle);
  EXPECT_NE(c->kit, before);
  kit_object_id a = KIT_NO_OBJECT, b = KIT_NO_OBJECT;
  ASSERT_TRUE(kit_constraint_bodies(c->kit, &a, &b));
  EXPECT_EQ(a, child->body);
  EXPECT_EQ(b, piece->body);
  // The deletion is carried out at once, so a constraint still bound to the old host would be
  // marked for destruction by the next check.
  object_destroy(host, w_, false);
  world_run_pending(w_, PENDING_DELETE);
  EXPECT_FALSE(c->is_being_destroyed()) << "the old host no longer holds it";
  for (int i = 0; i < 60; ++i) kit_world_step(physics_world_get(), 1.0f / 60.0f);
  EXPECT_NEAR(kit_body_position(child->body).y, 29.0f, 0.1f);

  // A new end without a body takes the constraint away.
  object* bare = probe({0, 30, 0}, zone_);
  // A failed move does not fall back to the old end: the call returns false and the constraint is
  // marked for destruction. c can still be read because the pending deletes have not run yet.
  EXPECT_FALSE(constraint_break(c, true, bare, piece, bare, BODY_NONE));
  EXPECT_TRUE(c->is_being_destroyed());
}

// Each case begins with a block that would make a ball joint and spoils one thing in it, so the
// refusal can be put down to that one change.
TEST_F(constraint_scene, bad_templates_and_ends_are_refused_with_a_reason_and_no_joint) {
  object* host = with_body({0, 40, 0});
  object* child = with_body({0, 39, 0});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* what;
    std::function<void(prop_block*)> spoil;
  } cases[] = {
      {"kind 6",
       [](prop_block* b) {
         // of_kind is static, so these lambdas can call it without capturing the fixture.
         constraint_template t = of_kind(6);
         property_block_set_constraint_template(b, t);
       }},
      {"kind -2",
       [](prop_block* b) {
         constraint_template t = of_kind(-2);
         property_block_set_constraint_template(b, t);
       }},
      {"a frame that is not a number",
       [nan](prop_block* b) {
         constraint_template t = of_kind(CONSTRAINT_KIND_BALL);
         t.second_frame.position.x = nan;
         property_block_set_constraint_template(b, t);
       }},
      {"a limit that is not a number",
       [nan](prop_block* b) {
         constraint_values v;
         v.max_limit = nan;
         property_block_set_constraint_template(b, of_kind(CONSTRAINT_KIND_HINGE, v));
       }},
      {"a short template",
       [host, child](prop_block* b) {
         // The block is emptied and rebuilt by hand with the same two ends, so that what is wrong
         // is the template's size of 100 bytes and not a missing key.
         prop_block_free(b);
         uint8_t bytes[100] = {};
         prop_block_set_transform(b, pk_op, {}, matrix33());
         prop_block_set_value(b, pk_template.hash, bytes, sizeof bytes);
         property_block_set_handle(pk_host_handle, b, host->handle);
         property_block_set_handle(pk_child_handle, b, child->handle);
       }},
      {"a child that names no object",
       [](prop_block* b) { property_block_set_handle(pk_child_handle, b, 0x12345678u); }},
      {"a child that is its host",
       [host](prop_block* b) { property_block_set_handle(pk_child_handle, b, host->handle); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    prop_block block;
    ASSERT_TRUE(constraint_props_build(of_kind(CONSTRAINT_KIND_BALL), &block, host->handle, child->handle, -1, -1, -1,
                                       matrix43{}));
    c.spoil(&block);
    // The count is taken before the attempt and compared after it, so a joint made and then left
    // behind by a refused object would show.
    const int joints = kit_world_constraint_count(physics_world_get());
    // Without this, a message from the case before could satisfy the check for a reason.
    msg_clear();
    EXPECT_EQ(object_create(w_, class_id("constraint"), &block, zone_, OBJECT_HANDLE_NONE), nullptr);
    EXPECT_NE(message(), "");
    EXPECT_EQ(kit_world_constraint_count(physics_world_get()), joints);
  }
}

}  // namespace
