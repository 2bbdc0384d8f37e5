// The demo car's hinged parts in a physics scene: their bodies and hinges, the door state machine
// under a driven clock, the hinge reading, the slow-door filter, the console command and the demo
// script; and the physics helpers (anti-gravity, the closest-hit collector, the group counter).

#include <cmath>
#include <string>
#include <vector>

#include "app/console_on_play.h"
#include "base/clock.h"
#include "base/console.h"
#include "physics/body_actions.h"
#include "physics/collision_filter.h"
#include "render/resources/deformable_mesh_instance.h"
#include "tests/vehicles/object/vehicle_interaction_fixture.h"
#include "vehicles/interaction/vehicle_interaction.h"
#include "vehicles/vehicle_part_bodies.h"
#include "vehicles/vehicle_parts.h"
#include "vehicles/vehicle_physics_helpers.h"
#include "weapons/turret_fire.h"
#include "weapons/turret_rig.h"
#include "world/object_moved.h"

namespace {

// Every test here works on a car from the interaction fixture. The class adds the one frame step
// that the door tests share, so a door passes through its states at the same pace in each of them.
class vehicle_doors : public vehicle_interaction_test {
 protected:
  // One frame: the door's state machine, the physics step, the parts' poses from their bodies.
  static void frame(vehicle* v, vehicle_part* door) {
    // The state machine runs before the physics step, so what it asks of the hinge acts in the
    // same frame. The pose is then read back from the body, which leaves the hinge value and world
    // position a test looks at after this call up to date with the step.
    vehicle_door_update(door, v, VEHICLE_TEST_FRAME);
    physics_world_step();
    vehicle_parts_update_pose(v, true);
    game_clock_advance(33333, 33333);
  }
};

TEST(vehicle_hinge_reading, the_turn_against_the_axis_over_the_maximum_wrapped_and_clamped) {
  const vector3 axis{0.0f, -1.0f, 0.0f};
  const float max_angle = 1.2f;
  struct reading {
    float opening;  // in maximum angles
    float expected;
  };
  // With a maximum of 1.2 radians, an opening of 3.0 is a turn of 3.6 radians, more than half a
  // circle. The same rotation could be read as about -2.68, yet the expected value is 2.0: a wide
  // opening stays positive and is cut at twice the maximum. A small turn the other way, -0.24
  // radians, keeps its sign as -0.2.
  for (const reading& c :
       {reading{0.0f, 0.0f}, reading{0.5f, 0.5f}, reading{1.5f, 1.5f}, reading{3.0f, 2.0f}, reading{-0.2f, -0.2f}}) {
    matrix33 part;  // the identity: parent and rest rotation are the identity too
    // Opening counts as a turn against the axis, hence the minus sign: half open is -0.6 radians
    // about it.
    matrix33_rotate_about_axis(part, axis, -max_angle * c.opening);
    EXPECT_NEAR(vehicle_hinge_fraction_of(part, matrix33{}, matrix33{}, axis, max_angle), c.expected, 1e-4f)
        << c.opening;
  }
  // A turned parent and a rest rotation cancel out.
  matrix33 parent = matrix33_make_euler(0.1f, 0.2f, 1.0f), rest = matrix33_make_euler(0.0f, 0.0f, 0.3f), turn, part,
           tmp;
  matrix33_rotate_about_axis(turn, axis, -max_angle * 0.75f);
  matrix33_multiply(tmp, rest, turn);
  // The part is composed as rest, then turn, then parent. The reading has to take off both outer
  // rotations to get back to the 0.9 radian turn, which is 0.75 of the maximum.
  matrix33_multiply(part, tmp, parent);
  EXPECT_NEAR(vehicle_hinge_fraction_of(part, parent, rest, axis, max_angle), 0.75f, 1e-4f);
}

TEST_F(vehicle_doors, the_driver_door_opens_outward_on_its_hinge_and_closes_back_with_one_foley) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  vehicle_part* door = part(v, "Door_L");
  ASSERT_NE(door, nullptr);
  // The last argument is a duration in seconds and the speed is its reciprocal, so 0.5 gives 2.0.
  // Closing uses the same rule with a negative sign.
  vehicle_door_open(door, v, 0.5f);
  ASSERT_NE(door->body, BODY_NONE) << "the door got its own body: " << message() << " shape " << door->def->shape
                                   << " flags " << door->flags;
  ASSERT_NE(door->hinge_constraint, KIT_NO_CONSTRAINT);
  EXPECT_FLOAT_EQ(door->door_speed, 2.0f);
  std::vector<int> states{door->door_state};
  float widest = 0.0f, widest_x = 0.0f;
  // The request state is already in the list, so the loop starts with a door that isn't idle. The
  // 90 frames are only an upper bound, which keeps a stuck door from hanging the test.
  for (int i = 0; i < 90 && door->door_state != VEHICLE_DOOR_IDLE; ++i) {
    frame(v, door);
    // A state is noted only when it changes, so one that lasts many frames appears once and the
    // list can be compared with the exact sequence.
    if (states.back() != door->door_state) states.push_back(door->door_state);
    if (door->door_hinge_value > widest) widest = door->door_hinge_value, widest_x = door->world_position.x;
  }
  EXPECT_EQ(states, (std::vector<int>{VEHICLE_DOOR_OPEN_REQUESTED, VEHICLE_DOOR_OPENING, VEHICLE_DOOR_IDLE}));
  // The door is swung by a physical hinge, so the test accepts a reading slightly short of fully
  // open.
  EXPECT_GE(widest, 0.97f);
  EXPECT_LT(widest_x, -1.2f) << "the left door swings out to the left";
  EXPECT_TRUE(g_foleys.empty());

  vehicle_door_close(door, v, 0.5f);
  EXPECT_FLOAT_EQ(door->door_speed, -2.0f);
  states = {door->door_state};
  for (int i = 0; i < 120 && door->door_state != VEHICLE_DOOR_IDLE; ++i) {
    frame(v, door);
    if (states.back() != door->door_state) states.push_back(door->door_state);
  }
  EXPECT_EQ(states, (std::vector<int>{VEHICLE_DOOR_CLOSE_REQUESTED, VEHICLE_DOOR_CLOSING, VEHICLE_DOOR_IDLE}));
  ASSERT_EQ(g_foleys.size(), 1u) << "the close foley plays once";
  // The body made when the door opened is given up once it has closed, and the dynamic flag goes
  // with it.
  EXPECT_EQ(door->body, BODY_NONE) << "a shut door goes back into the car";
  EXPECT_FALSE(door->flags & VEHICLE_PART_DYNAMIC);
  stream_out(v);
}

TEST_F(vehicle_doors, opening_an_opening_door_only_changes_its_speed_and_closing_over_half_a_second_is_minus_two) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  vehicle_part* door = part(v, "Door_R");
  vehicle_door_open(door, v, 1.0f);
  frame(v, door);
  ASSERT_EQ(door->door_state, VEHICLE_DOOR_OPENING);
  const float progress = door->door_progress;
  // A second open request on a moving door must not start it over: state and progress stay as they
  // were and only the speed changes, to 1 / 0.25 = 4.
  vehicle_door_open(door, v, 0.25f);
  EXPECT_EQ(door->door_state, VEHICLE_DOOR_OPENING);
  EXPECT_FLOAT_EQ(door->door_speed, 4.0f);
  EXPECT_FLOAT_EQ(door->door_progress, progress);
  vehicle_door_close(door, v, 0.5f);
  EXPECT_EQ(door->door_state, VEHICLE_DOOR_CLOSE_REQUESTED);
  EXPECT_FLOAT_EQ(door->door_speed, -2.0f);
  stream_out(v);
}

TEST_F(vehicle_doors, a_door_keeps_its_own_filter_from_five_miles_an_hour_and_its_chassis_shapes_go_off) {
  struct drive {
    float mph;
    bool own_filter;
  };
  // The rows at 4.9 and 5.0 stand on either side of the limit, and exactly 5.0 already counts as
  // fast.
  for (const drive& c : {drive{0.0f, false}, drive{4.9f, false}, drive{5.0f, true}, drive{30.0f, true}}) {
    vehicle* v = car();
    ASSERT_NE(v, nullptr);
    // The speed has to be set before the door opens, because the filter is read straight after the
    // open call with no frame between. The factor turns miles an hour into metres a second, so 5
    // becomes about 2.24.
    v->speed = c.mph * 0.44704f;
    vehicle_part* door = part(v, "Door_L");
    vehicle_door_open(door, v, 0.5f);
    const uint32_t filter = physkit_body_get_filter_info(door->body);
    EXPECT_EQ(filter == door->collision_filter, c.own_filter) << c.mph;
    EXPECT_EQ(collision_filter_layer(filter) == VEHICLE_SLOW_DOOR_LAYER, !c.own_filter) << c.mph;
    // Only the layer differs for a slow door; the group stays that of the door's own filter.
    EXPECT_EQ(collision_filter_group(filter), collision_filter_group(door->collision_filter));
    uint32_t keys[8] = {};
    const int count = vehicle_part_collect_shape_filters(door, v, keys, 8);
    ASSERT_GT(count, 0);
    for (int i = 0; i < count; ++i) EXPECT_EQ(keys[i], COLLISION_INFO_DEFAULT_BODY) << "chassis key " << i;
    // The return value tells whether any shape changed. Opening the door has already put this
    // filter on its chassis shapes, so setting it again reports false.
    EXPECT_FALSE(vehicle_part_set_shape_filters(door, v, COLLISION_INFO_DEFAULT_BODY)) << "nothing left to change";
    stream_out(v);
    object_destroy(v, w_, false);
  }
}

TEST_F(vehicle_doors, a_hinged_part_of_a_hundredth_of_a_kilo_only_gets_its_render_instances) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  vehicle_part* hood = part(v, "Hood");
  const_cast<vehicle_mesh_part*>(hood->def)->mass = 0.01f;
  vehicle_part_make_dynamic(hood, v);
  // The dynamic flag alone doesn't prove that a part has a body: this hood is dynamic with neither
  // body nor hinge, so code that uses them must check the handles.
  EXPECT_TRUE(hood->flags & VEHICLE_PART_DYNAMIC);
  EXPECT_EQ(hood->body, BODY_NONE);
  EXPECT_EQ(hood->hinge_constraint, KIT_NO_CONSTRAINT);
  EXPECT_NE(hood->render_instance, nullptr);
  vehicle_part_make_static(v, hood);
  EXPECT_FALSE(hood->flags & VEHICLE_PART_DYNAMIC);
  EXPECT_EQ(hood->render_instance, nullptr);
  stream_out(v);
}

TEST_F(vehicle_doors, the_part_body_mass_takes_the_smaller_share_and_sixty_without_a_material) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  vehicle_part* door = part(v, "Door_L");
  const float mass = vehicle_part_body_mass(door, v);
  EXPECT_GT(mass, 0.0f);
  // The body's mass is capped at three tenths of the whole vehicle's.
  EXPECT_LE(mass, v->info->mass * 0.3f);
  auto* def = const_cast<vehicle_mesh_part*>(door->def);
  const float kept = def->mass;
  def->mass = 0.0f;
  EXPECT_FLOAT_EQ(vehicle_part_body_mass(door, v), VEHICLE_PART_BODY_DEFAULT_MASS);
  // The mass is put back before the material is changed. Left at zero, it would give the default
  // by itself and the next check would prove nothing about the material.
  def->mass = kept;
  def->material ^= 1u;  // a material no row has
  EXPECT_FLOAT_EQ(vehicle_part_body_mass(door, v), VEHICLE_PART_BODY_DEFAULT_MASS);
  def->material ^= 1u;
  stream_out(v);
}

TEST_F(vehicle_doors, the_demo_script_opens_the_driver_door_and_shuts_it_again) {
  vehicle* v = make("automobile", "test_car", {0.0f, 0.6f, 0.0f});
  ASSERT_NE(v, nullptr);
  stream_in(v);
  ASSERT_TRUE(vehicle_door_console_register());
  ASSERT_TRUE(console_on_play_register());
  // The script names the demo car's row; this world's car is its copy "test_car".
  ASSERT_EQ(run_demo_car_script("demo_doors.txt"), 2);
  console_on_play_run(VEHICLE_TEST_FRAME);
  vehicle_part* door = part(v, "Door_L");
  ASSERT_NE(door, nullptr);
  vehicle_parts_update_pose(v, true);
  // The closed position is taken before the first doors pass, so the distance measured below is
  // the door's own swing.
  const vector3 door_closed_at = door->world_position;
  // The frame's own passes take the door's pose from its body (the parked car's body sleeps) and
  // move what is drawn with it.
  float widest = 0.0f, widest_drawn = 0.0f;
  for (int i = 0; i < 180; ++i) {
    vehicle_doors_pass(VEHICLE_TEST_FRAME);
    physics_world_step();
    objects_moved_pass(VEHICLE_TEST_FRAME);
    game_clock_advance(33333, 33333);
    widest = std::max(widest, door->door_hinge_value);
    // A part that has gone back to static has no render instance, so the pointer is checked in
    // every frame.
    if (door->render_instance)
      widest_drawn = std::max(widest_drawn, vector3_length(door->render_instance->transform.position - door_closed_at));
  }
  EXPECT_GE(widest, 0.97f);
  EXPECT_GT(widest_drawn, 0.3f) << "the drawn door swings with its body";
  EXPECT_EQ(door->door_state, VEHICLE_DOOR_IDLE);
  EXPECT_FALSE(door->flags & VEHICLE_PART_DYNAMIC) << "shut again";
  // The command itself succeeds even for a wheel; the refusal is reported only through the
  // message.
  ASSERT_TRUE(console_execute("vehicle_door test_car Wheel_FL open 1"));
  EXPECT_NE(message().find("no hinged part"), std::string::npos) << message();
  stream_out(v);
}

// ---- the physics helpers ----

TEST_F(vehicle_doors, a_body_held_by_anti_gravity_keeps_its_height_whatever_its_mass) {
  // Two masses show that the lift scales with the body, since one fixed force could hold only one
  // of them level.
  for (float mass : {40.0f, 80.0f}) {
    physkit_body_create_info ci;
    physkit_body_init_defaults(&ci);
    ci.shape_kind = PHYSKIT_SHAPE_KIND_BOX;
    ci.box_size = vector3{1.0f, 1.0f, 1.0f};
    ci.position = vector3{5.0f, 10.0f, 5.0f};
    ci.mass = mass;
    // Without damping, any leftover force shows up as drift over the 90 steps.
    ci.linear_damping = 0.0f;
    const body_handle body = physkit_rigid_body_create(ci);
    ASSERT_NE(body, BODY_NONE);
    // Body adds are queued, so they are flushed before the action is attached to the body.
    physics_entity_add_flush();
    vehicle_antigravity* action = vehicle_antigravity_add(physics_world_get(), body);
    ASSERT_NE(action, nullptr) << message();
    for (int i = 0; i < 90; ++i) physics_world_step();
    vector3 at;
    matrix33 o;
    ASSERT_TRUE(physkit_body_get_transform(body, &at, &o));
    EXPECT_NEAR(at.y, 10.0f, 0.01f) << mass;
    // The action refers to the body, so it is removed before the body is released.
    vehicle_antigravity_remove(physics_world_get(), action);
    physkit_rigid_body_release(body);
  }
}

TEST(vehicle_physics_helpers, the_closest_hit_collector_keeps_the_smallest_fraction_and_its_deepest_key) {
  physkit_closest_ray_hit_collector c;
  struct hit {
    float fraction;
    uint32_t keys[3];
  };
  // The nearest hit comes second, so the collector must both replace a farther hit and turn down a
  // later one. Its path 4, 9 ends at the empty key, which makes 9 the deepest; the zeros after an
  // empty key in the other rows don't count.
  for (const hit& h :
       {hit{0.7f, {1, KIT_KEY_NONE, 0}}, hit{0.3f, {4, 9, KIT_KEY_NONE}}, hit{0.5f, {2, KIT_KEY_NONE, 0}}}) {
    kit_ray_hit r;
    r.fraction = h.fraction;
    r.root = 77;
    for (int i = 0; i < 3; ++i) r.path.keys[i] = h.keys[i];
    c.add_hit(r);
  }
  EXPECT_FLOAT_EQ(c.fraction, 0.3f);
  EXPECT_EQ(c.shape_key, 9u);
  EXPECT_EQ(c.root, 77u);
  kit_ray_hit keyless;
  keyless.fraction = 0.1f;
  // A nearer hit without keys must clear the stored key, or the 9 of the earlier hit would be
  // paired with the new fraction.
  c.add_hit(keyless);
  EXPECT_EQ(c.shape_key, KIT_KEY_NONE);
}

TEST_F(vehicle_doors, the_system_group_after_65535_is_the_first_dynamic_group) {
  uint32_t group = physics_next_system_group();
  // The counter may start anywhere, depending on what has used it before. The 70000 tries exceed
  // the whole 16-bit range, so the loop reaches 65535 from any start.
  for (int i = 0; i < 70000 && group != 65535u; ++i) group = physics_next_system_group();
  ASSERT_EQ(group, 65535u);
  EXPECT_EQ(physics_next_system_group(), COLLISION_FIRST_DYNAMIC_GROUP);
}

// A mounted gun's view of a door: what it writes (a speed and the open or close request) the door
// takes up in the next doors pass, and a view asked for later reads the door swinging open. The two
// doors of a car are its views' indices 0 and 1; a third is none, and the table of views refuses
// once it is full.
TEST_F(vehicle_doors, a_guns_view_opens_its_door_in_the_next_doors_pass_and_then_reads_it_open) {
  vehicle* v = car();
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(vehicle_answer_door_count(v, -1), 2);
  EXPECT_EQ(vehicle_answer_door(v, -1, 2), nullptr);
  turret_vehicle_door* view = vehicle_answer_door(v, -1, 0);
  ASSERT_NE(view, nullptr);
  vehicle_part* door = nullptr;
  // The view is matched to a door by position, to within a thousandth of a unit, so the test
  // doesn't depend on which door has index 0.
  for (const char* name : {"Door_L", "Door_R"})
    if (vector3_distance_squared(part(v, name)->world_position, view->position) < 1e-6f) door = part(v, name);
  ASSERT_NE(door, nullptr) << "the view stands where one of the doors is";
  EXPECT_EQ(view->state, VEHICLE_DOOR_IDLE);
  EXPECT_FLOAT_EQ(view->openness, 0.0f);
  view->speed = TURRET_DOOR_OPEN_SPEED;
  view->state = VEHICLE_DOOR_OPEN_REQUESTED;
  // Asking again must not refill the view from the door, which is still idle, as that would wipe
  // out the waiting request.
  EXPECT_EQ(vehicle_answer_door(v, -1, 0), view) << "asked again before the pass: the same view";
  EXPECT_FLOAT_EQ(view->speed, TURRET_DOOR_OPEN_SPEED) << "and the guns' request is kept";
  EXPECT_EQ(door->door_state, VEHICLE_DOOR_IDLE) << "the door waits for the pass";
  float opened = 0.0f;
  for (int i = 0; i < 60; ++i) {
    vehicle_doors_pass(VEHICLE_TEST_FRAME);
    if (i == 0) {
      EXPECT_FLOAT_EQ(door->door_speed, TURRET_DOOR_OPEN_SPEED);
    }
    physics_world_step();
    vehicle_parts_update_pose(v, true);
    game_clock_advance(33333, 33333);
    // The view is asked for anew in each frame because a doors pass frees the views handed out
    // before it.
    opened = vehicle_answer_door(v, -1, 0)->openness;
  }
  EXPECT_GE(opened, TURRET_DOOR_OPEN) << "the door swung open under the guns' request";
  // This pass empties the table, so the count below starts from zero.
  vehicle_doors_pass(VEHICLE_TEST_FRAME);

  // Full: a view for every door of six cars, then none.
  std::vector<vehicle*> cars{v};
  // Each car takes two views, so half as many cars as there are views fill the table exactly.
  for (int i = 1; i < VEHICLE_TURRET_DOOR_VIEWS / 2; ++i) {
    cars.push_back(make("automobile", "test_car", {12.0f * static_cast<float>(i), 0.6f, 0.0f}));
    ASSERT_NE(cars.back(), nullptr) << message();
    stream_in(cars.back());
  }
  for (vehicle* c : cars)
    for (int i = 0; i < 2; ++i) EXPECT_NE(vehicle_answer_door(c, -1, i), nullptr);
  vehicle* extra = make("automobile", "test_car", {-12.0f, 0.6f, 0.0f});
  ASSERT_NE(extra, nullptr);
  stream_in(extra);
  EXPECT_EQ(vehicle_answer_door(extra, -1, 0), nullptr);
  EXPECT_NE(std::string(message()).find("turret door views"), std::string::npos) << message();
  vehicle_doors_pass(VEHICLE_TEST_FRAME);
  EXPECT_NE(vehicle_answer_door(extra, -1, 0), nullptr) << "the pass freed them";
  // One more pass frees the last view before the cars are streamed out.
  vehicle_doors_pass(VEHICLE_TEST_FRAME);
  for (vehicle* c : cars) stream_out(c);
  stream_out(extra);
}

}  // namespace
