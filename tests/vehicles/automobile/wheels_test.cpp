// The automobile's wheels and suspension: the spring's rest length and force, which hits count for
// the wheel casts, the bent underside normal, the sub-stepped suspension on the demo car, a wheel
// over a cliff, and the demo car driving a full turn on its own wheels.
#include <cmath>
#include <cstring>
#include <string>

#include "platform/physics/kit_body.h"
#include "tests/vehicles/automobile/automobile_fixture.h"
#include "vehicles/automobile/automobile_input.h"
#include "vehicles/automobile/wheels.h"

namespace {

TEST(automobile_suspension, rest_length_and_spring_force_follow_the_axle_values) {
  // Four wheels of strength 5 carry 9.8 / 4 / 5 = 0.49 of compression at rest.
  EXPECT_NEAR(automobile_suspension_static_length(0.2f, 4, 5.0f), 0.2f + 0.49f, 1e-6f);
  // A strength of 0 from old data adds nothing rather than dividing by it.
  EXPECT_FLOAT_EQ(automobile_suspension_static_length(0.2f, 4, 0.0f), 0.2f);
  EXPECT_FLOAT_EQ(automobile_suspension_static_length(0.2f, 0, 5.0f), 0.2f);

  struct force_case {
    const char* name;
    float static_length, current, clipping, strength, power, mass, closing, expect;
  };
  const force_case cases[] = {
      {"power 1 is linear", 0.5f, 0.3f, 1.0f, 10.0f, 1.0f, 100.0f, 0.0f, 100.0f * 2.0f},
      {"power 2 squares clipping x compression x strength", 0.5f, 0.3f, 0.5f, 10.0f, 2.0f, 100.0f, 0.0f, 100.0f * 1.0f},
      {"compressing: the compression damping", 0.5f, 0.3f, 1.0f, 10.0f, 1.0f, 100.0f, -1.0f, 100.0f * (2.0f + 3.0f)},
      {"relaxing: the relaxation damping", 0.5f, 0.3f, 1.0f, 10.0f, 1.0f, 100.0f, 0.5f, 100.0f * (2.0f - 0.5f * 2.0f)},
      {"stretched past rest: no pull", 0.5f, 0.7f, 1.0f, 10.0f, 1.0f, 100.0f, 0.0f, 0.0f},
      {"relaxing fast: never negative", 0.5f, 0.4f, 1.0f, 10.0f, 1.0f, 100.0f, 5.0f, 0.0f},
  };
  for (const force_case& c : cases)
    EXPECT_NEAR(automobile_spring_force(c.static_length, c.current, c.clipping, c.strength, c.power, c.mass, c.closing,
                                        3.0f, 2.0f),
                c.expect, 1e-3f)
        << c.name;
}

TEST(automobile_suspension, the_current_length_comes_from_the_contact_plane) {
  const kit_vec3 hardpoint{0.0f, 1.0f, 0.0f}, down{0.0f, -1.0f, 0.0f}, up{0.0f, 1.0f, 0.0f};
  // Flat ground 1 below, radius 0.3: 0.7 of travel, within a length of 0.9.
  EXPECT_NEAR(automobile_suspension_length(hardpoint, down, {5.0f, 0.0f, 0.0f}, up, 0.3f, 0.9f), 0.7f, 1e-6f);
  // Ground higher than the radius reaches: 0; far below: the full length.
  EXPECT_FLOAT_EQ(automobile_suspension_length(hardpoint, down, {0.0f, 0.9f, 0.0f}, up, 0.3f, 0.9f), 0.0f);
  EXPECT_FLOAT_EQ(automobile_suspension_length(hardpoint, down, {0.0f, -3.0f, 0.0f}, up, 0.3f, 0.9f), 0.9f);
  // A wall along the suspension: the full length when a radius away, else 0.
  const kit_vec3 side{1.0f, 0.0f, 0.0f};
  EXPECT_FLOAT_EQ(automobile_suspension_length(hardpoint, down, {-0.5f, 0.0f, 0.0f}, side, 0.3f, 0.9f), 0.9f);
  EXPECT_FLOAT_EQ(automobile_suspension_length(hardpoint, down, {-0.1f, 0.0f, 0.0f}, side, 0.3f, 0.9f), 0.0f);
}

TEST(automobile_wheel_hits, a_ray_counts_a_surface_only_within_60_degrees_of_head_on) {
  const kit_vec3 down{0.0f, -1.0f, 0.0f};
  struct facing_case {
    float degrees;  // between the normal and straight against the ray
    bool counts;
  };
  for (const facing_case c : {facing_case{0.0f, true}, facing_case{59.0f, true}, facing_case{61.0f, false},
                              facing_case{90.0f, false}, facing_case{180.0f, false}}) {
    const float a = c.degrees * 3.14159265f / 180.0f;
    EXPECT_EQ(automobile_wheel_ray_faces(down, {std::sin(a), std::cos(a), 0.0f}), c.counts) << c.degrees;
  }
  // The collector keeps only the facing hit, whatever its order.
  physkit_closest_wheel_ray_hit_collector collector(nullptr, {0.0f, -2.0f, 0.0f});
  kit_ray_hit wall;
  wall.fraction = 0.2f;
  wall.root = 7;
  wall.normal = {0.9f, 0.436f, 0.0f};  // 64 degrees off
  kit_ray_hit ground = wall;
  ground.fraction = 0.6f;
  ground.root = 8;
  ground.normal = {0.0f, 1.0f, 0.0f};
  collector.add_hit(wall);
  EXPECT_FALSE(collector.has_hit());
  collector.add_hit(ground);
  EXPECT_EQ(collector.hit.root, 8u);
}

TEST(automobile_wheel_hits, an_underside_normal_is_bent_to_at_most_perpendicular) {
  const kit_vec3 down{0.0f, -1.0f, 0.0f};
  const kit_vec3 facing{0.0f, 1.0f, 0.0f};
  const kit_vec3 kept = automobile_wheel_bend_normal(facing, down);
  EXPECT_FLOAT_EQ(kept.y, 1.0f);
  for (const kit_vec3 under : {kit_vec3{0.6f, -0.8f, 0.0f}, kit_vec3{0.0f, -0.6f, 0.8f}, kit_vec3{1.0f, 0.0f, 0.0f}}) {
    const kit_vec3 n = automobile_wheel_bend_normal(under, down);
    const float along = n.x * down.x + n.y * down.y + n.z * down.z;
    EXPECT_LT(along, 0.0f) << under.x << " " << under.y;
    EXPECT_GT(along, -0.01f) << "no more than the margin against the suspension";
    EXPECT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1.0f, 1e-5f);
  }
  // A normal straight along the suspension keeps only the margin: it turns to face the wheel.
  const kit_vec3 flipped = automobile_wheel_bend_normal(down, down);
  EXPECT_FLOAT_EQ(flipped.y, 1.0f);
}

class automobile_wheels_test : public automobile_test {};

TEST_F(automobile_wheels_test, the_car_rests_on_the_games_wheels_at_the_models_wheel_places) {
  automobile* a = car();
  ASSERT_NE(a, nullptr);
  hk_custom_vehicle_instance* i = a->physics.instance;
  ASSERT_NE(dynamic_cast<hk_custom_vehicle_raycast_wheel_collide*>(i->wheel_collide()), nullptr);
  auto* suspension = dynamic_cast<hk_custom_vehicle_suspension*>(i->suspension());
  ASSERT_NE(suspension, nullptr);
  frame(90);
  const float mass = kit_body_mass(a->body);
  for (int w = 0; w < i->wheel_count(); ++w) {
    EXPECT_NE(i->wheel(w).contact_body, KIT_NO_OBJECT) << w;
    EXPECT_EQ(i->wheel_surface_a[w], 0) << "the ground has no owner: the default material, wheel " << w;
  }
  EXPECT_LT(a->speed, 0.05f);
  EXPECT_GT(a->orientation.up.y, 0.999f);
  // A frame of 1/20 s runs three sub-steps; their mean carries the car's weight.
  kit_vehicle_suspension_output out;
  kit_vehicle_collision_output collision[KIT_VEHICLE_MAX_WHEELS];
  for (int w = 0; w < i->wheel_count(); ++w) collision[w] = i->collision_output(w);
  physkit_body_activate(a->body);
  suspension->compute(*i, collision, 1.0f / 20.0f, &out);
  EXPECT_EQ(suspension->last_sub_steps, 3);
  EXPECT_TRUE(out.chassis_integrated);
  float total = 0.0f;
  for (int w = 0; w < i->wheel_count(); ++w) total += out.force[w];
  // Within the frame the springs lift the chassis, so later sub-steps push a little less.
  EXPECT_NEAR(total, mass * 9.8f, mass * 9.8f * 0.15f);
  EXPECT_TRUE(automobile_any_wheel_on_ground(a));
  suspension->compute(*i, collision, 1.0f / 60.0f, &out);
  EXPECT_EQ(suspension->last_sub_steps, 1);
}

TEST_F(automobile_wheels_test, a_wheel_over_a_cliff_reports_full_length_no_body_and_no_surface) {
  // Past the ground's edge (300 m out) nothing lies under the car.
  automobile* a = car({0.0f, 5.0f, 400.0f});
  ASSERT_NE(a, nullptr);
  frame(1);
  hk_custom_vehicle_instance* i = a->physics.instance;
  for (int w = 0; w < i->wheel_count(); ++w) {
    EXPECT_EQ(i->wheel(w).contact_body, KIT_NO_OBJECT) << w;
    EXPECT_FLOAT_EQ(i->collision_output(w).suspension_length, i->suspension()->lines[w].length) << w;
    EXPECT_EQ(i->wheel_surface_a[w], WHEEL_SURFACE_NONE);
    EXPECT_EQ(i->wheel_surface_b[w], WHEEL_SURFACE_NONE);
  }
  EXPECT_FALSE(automobile_any_wheel_on_ground(a));
}

TEST_F(automobile_wheels_test, the_ai_casts_rays_and_the_player_spheres_and_both_hold_the_car) {
  for (const bool ai : {true, false}) {
    automobile* a = car({ai ? 0.0f : 20.0f, 0.6f, 0.0f});
    ASSERT_NE(a, nullptr);
    automobile_set_ai_handling(a, ai, true);
    auto* collide = static_cast<hk_custom_vehicle_raycast_wheel_collide*>(a->physics.instance->wheel_collide());
    EXPECT_EQ(collide->use_rays, ai ? 1 : 0);
    EXPECT_GT(collide->max_wheel_radius, 0.2f);
    frame(60);
    EXPECT_GT(a->orientation.up.y, 0.999f) << ai;
    EXPECT_TRUE(a->physics.instance->every_wheel_touches()) << ai;
    EXPECT_LT(a->speed, 0.05f) << ai;
  }
}

TEST_F(automobile_wheels_test, the_demo_car_accelerates_turns_a_half_circle_and_stops_on_all_wheels) {
  automobile* a = car();
  ASSERT_NE(a, nullptr);
  frame(30);
  const vector3 heading = a->orientation.forward;
  ASSERT_TRUE(automobile_drive_for(a, 0.7f, 0.0f, 1.0f, 6000, 0));
  ASSERT_TRUE(automobile_drive_for(a, 0.0f, 1.0f, 0.0f, 4000, 6000));
  float top = 0.0f, turned = 0.0f;
  int airborne_frames = 0;
  for (int f = 0; f < 330; ++f) {
    frame();
    top = std::fmax(top, a->speed);
    const float c = vector3_dot(heading, a->orientation.forward);
    turned = std::fmax(turned, std::acos(std::fmin(std::fmax(c, -1.0f), 1.0f)) * 180.0f / 3.14159265f);
    if (!a->physics.instance->every_wheel_touches()) ++airborne_frames;
  }
  EXPECT_GT(top, 5.0f) << "accelerates";
  EXPECT_GT(turned, 90.0f) << "full steering turns it round";
  EXPECT_EQ(airborne_frames, 0) << "every wheel stays on the ground";
  EXPECT_LT(a->speed, 0.1f) << "stops";
  EXPECT_GT(a->orientation.up.y, 0.99f);
}

// The demo car with a swing arm, a hub and a steering joint at its front left wheel.
constexpr const char* SUSPENSION_PARTS = R"(
part Arm_FL
kind Swing Arm
flags 3
position -0.5 0.35 0.6
damage_class 2
box -0.05 -0.05 0 0.05 0.05 0.7 tyre
part Hub_FL
kind Wheel Hub
flags 3
position -0.7 0.35 1.35
damage_class 2
box -0.04 -0.1 -0.1 0.04 0.1 0.1 tyre
part Joint_FL
kind Steering Joint
flags 3
position -0.6 0.5 1.35
damage_class 2
box -0.05 -0.05 -0.05 0.05 0.05 0.05 tyre
)";

class automobile_suspension_parts_test : public automobile_test {
 protected:
  void SetUp() override {
    automobile_test::SetUp();
    ASSERT_TRUE(load_mesh("armcar", vehicle_content_text("vehicles/demo_car.txt") + SUSPENSION_PARTS));
    std::string row = vehicle_fixture_row("arm_car");
    row.replace(row.find("testcar.cmesh"), 13, "armcar.cmesh");
    load_tables(vehicle_fixture_row("test_car") + row);
    vehicle_table_records()[vehicle_info_index_by_name("arm_car")].stream_container = container();
  }
  vehicle_part* named(automobile* a, const char* name) {
    for (uint32_t k = 0; k < a->model.part_count; ++k)
      if (a->model.parts[k].def && strcmp(a->model.parts[k].def->name, name) == 0) return &a->model.parts[k];
    return nullptr;
  }
};

TEST_F(automobile_suspension_parts_test, arm_hub_and_joint_follow_their_wheels_travel_and_steering) {
  automobile* a = automobile_from_object(make("automobile", "arm_car", {0.0f, 0.6f, 0.0f}));
  ASSERT_NE(a, nullptr) << message();
  stream_in(a);
  ASSERT_EQ(a->physics_built, 1) << message();
  frame(30);
  vehicle_part* arm = named(a, "Arm_FL");
  vehicle_part* hub = named(a, "Hub_FL");
  vehicle_part* joint = named(a, "Joint_FL");
  ASSERT_TRUE(arm && hub && joint);
  ASSERT_TRUE(arm->link_valid && hub->link_valid && joint->link_valid);
  const vehicle_part* wheel = &a->model.parts[hub->link_index];
  int w = -1;
  for (uint32_t k = 0; k < a->physics.wheel_count; ++k)
    if (a->physics.wheel_parts[k] == wheel) w = static_cast<int>(k);
  ASSERT_GE(w, 0);
  // The wheel pushed 0.1 m up from its place in the model and steered a quarter radian left.
  a->orientation = matrix33{};
  a->position = vector3{};
  kit_vehicle_wheel_info& info = a->physics.instance->wheel(w);
  const vector3 wheel_at = wheel->def->position + vector3{0.0f, 0.1f, 0.0f};
  info.position = {wheel_at.x, wheel_at.y, wheel_at.z};
  matrix33 steer;
  matrix33_rotation_y(steer, 0.25f);
  info.steering_rotation = kit_quat_from_matrix33(steer);
  for (vehicle_part* p : {arm, hub, joint}) automobile_place_suspension_part(a, p);
  // The joint keeps its turn and rises with the wheel.
  EXPECT_NEAR(joint->world_position.y, 0.6f, 1e-4f);
  EXPECT_NEAR(joint->world_position.x, -0.6f, 1e-4f);
  EXPECT_NEAR(joint->world_orientation.forward.z, 1.0f, 1e-5f);
  // The hub turns with the steering about the wheel's centre: its 0.08 m inward offset swings.
  EXPECT_NEAR(hub->world_position.y, 0.45f, 1e-4f);
  const vector3 offset = hub->world_position - wheel_at;
  EXPECT_NEAR(vector3_length(offset), 0.08f, 1e-4f);
  EXPECT_GT(std::fabs(offset.z), 0.01f) << "the offset swung with the steering";
  EXPECT_NEAR(std::fabs(hub->world_orientation.forward.x), std::sin(0.25f), 1e-4f);
  // The arm stays at its pivot and turns so that its far end rises toward the wheel.
  EXPECT_NEAR(arm->world_position.z, 0.6f, 1e-4f);
  const float length = arm->link_length;
  const float expected = std::asin(0.1f / length);
  EXPECT_NEAR(arm->world_orientation.forward.y, std::sin(expected), 1e-3f);
  // Back at rest, straight ahead: everything sits where the model puts it.
  info.position = {wheel->def->position.x, wheel->def->position.y, wheel->def->position.z};
  info.steering_rotation = kit_quat{};
  for (vehicle_part* p : {arm, hub, joint}) automobile_place_suspension_part(a, p);
  EXPECT_NEAR(arm->world_orientation.forward.y, 0.0f, 1e-5f);
  EXPECT_NEAR(hub->world_position.x, -0.7f, 1e-4f);
  EXPECT_NEAR(joint->world_position.y, 0.5f, 1e-4f);
}

}  // namespace
