// The character proxy: the solver's planes against analytic answers, then proxies in small scenes
// with their listener calls recorded.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/physics/kit_character.h"
#include "platform/physics/kit_phantom.h"
#include "tests/platform/physics/kit_fixture.h"

namespace {

constexpr float RADIUS = 0.4f;  // the walkers' capsule: bottom 0.06 above the position, top at 1.8
// The rounding that every box here carries around its half extents. block() and slope() allow for
// it, so the coordinates the tests pass are those of the real surface.
constexpr float BOX_RADIUS = 0.01f;
constexpr float GRAVITY = 9.8f;

kit_vec3 operator+(kit_vec3 a, kit_vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
kit_vec3 operator-(kit_vec3 a, kit_vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
kit_vec3 operator*(kit_vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float dot(kit_vec3 a, kit_vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// ---- the solver ----

kit_surface_constraint plane(kit_vec3 normal, float distance = 0.0f) {
  // The normal points from the surface towards the proxy. A positive distance is a gap, a negative
  // one is depth inside the surface, and 0 means touching. The fields not set here keep their
  // defaults, so a test changes only what it is about.
  kit_surface_constraint c;
  c.normal = normal;
  c.distance = distance;
  return c;
}

// The planes are taken by value, so the pointer handed to the solver stays valid for the whole
// call even when the caller passes a braced list. With the default of one second, displacement
// reads directly as average velocity.
kit_solver_output solve(std::vector<kit_surface_constraint> planes, kit_vec3 velocity, float time = 1.0f) {
  kit_solver_input in;
  in.constraints = planes.data();
  in.count = int(planes.size());
  in.velocity = velocity;
  in.delta_time = time;
  kit_solver_output out;
  kit_solver_solve(in, &out);
  return out;
}

void expect_near(kit_vec3 got, kit_vec3 want, float tolerance, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, tolerance) << what;
  EXPECT_NEAR(got.y, want.y, tolerance) << what;
  EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

TEST(kit_solver, velocities_against_touching_planes) {
  kit_surface_constraint floor = plane({0, 1, 0}), wall = plane({-1, 0, 0}), back = plane({0, 0, -1});
  kit_surface_constraint sticky = floor;
  // With friction 1 the plane can hold a sideways speed as large as the speed into it. Falling at
  // 1, a sideways 0.5 is held to nothing, while 2 breaks loose and keeps its full speed.
  sticky.static_friction = 1.0f;
  // A 60 degree slope. Moving at (0, 0, 2) runs into it at 1.73 and would leave a slide of (0,
  // 0.87, 0.5), which climbs at speed 1; the extra upward friction must hold all of it.
  kit_surface_constraint climb = plane({0, 0.5f, -0.8660254f});
  climb.extra_up_static_friction = 3.75f;
  // The strong plane is 0.1 inside and pushes towards +x, straight into the weak one. Only one can
  // be satisfied, and the priority set below decides which.
  kit_surface_constraint strong = plane({1, 0, 0}, -0.1f), weak = plane({-1, 0, 0});
  strong.priority = 1;
  struct row {
    const char* what;
    std::vector<kit_surface_constraint> planes;
    kit_vec3 velocity, expected;
  } rows[] = {
      {"no plane", {}, {1, 2, 3}, {1, 2, 3}},
      {"slides on the floor", {floor}, {1, -1, 0}, {1, 0, 0}},
      {"leaves the floor freely", {floor}, {1, 2, 0}, {1, 2, 0}},
      {"runs along the crease", {floor, wall}, {1, -1, 1}, {0, 0, 1}},
      {"stops in a corner", {floor, wall, back}, {1, -1, 1}, {0, 0, 0}},
      {"static friction holds", {sticky}, {0.5f, -1, 0}, {0, 0, 0}},
      {"static friction lets go", {sticky}, {2, -1, 0}, {2, 0, 0}},
      {"extra up friction holds a climb", {climb}, {0, 0, 2}, {0, 0, 0}},
      {"the weaker opposed plane gives way", {weak, strong}, {0, 0, 0}, {1, 0, 0}},
  };
  // The step is short on purpose: leaving a depth of 0.1 at speed 1 takes 0.1 s, so after 0.01 s
  // the strong plane is still pushing and the expected 1 m/s is still there to see.
  for (const row& r : rows) expect_near(solve(r.planes, r.velocity, 0.01f).velocity, r.expected, 1e-4f, r.what);
}

TEST(kit_solver, planes_at_a_gap_are_reached_and_the_inside_is_left_at_the_recovery_speed) {
  // A floor 0.1 below, falling at 1: the fall ends at the floor after 0.1 of the second.
  kit_solver_output fall = solve({plane({0, 1, 0}, 0.1f)}, {2, -1, 0});
  // Only the fall ends at 0.1; the sideways 2 m/s goes on for the whole second, before and after
  // the hit.
  expect_near(fall.displacement, {2, -0.1f, 0}, 1e-4f, "fall");
  expect_near(fall.velocity, {2, 0, 0}, 1e-4f, "fall");
  // The solve covers the full time asked for and does not end at the first plane reached.
  EXPECT_FLOAT_EQ(fall.delta_time, 1.0f);
  EXPECT_EQ(fall.touched[0], 1);
  // 0.06 inside: pushed out at 1.0 until the plane is reached, then held.
  kit_solver_output short_push = solve({plane({1, 0, 0}, -0.06f)}, {0, 0, 0}, 0.03f);
  expect_near(short_push.displacement, {0.03f, 0, 0}, 1e-5f, "short");
  kit_solver_output long_push = solve({plane({1, 0, 0}, -0.06f)}, {0, 0, 0}, 0.5f);
  expect_near(long_push.displacement, {0.06f, 0, 0}, 1e-5f, "long");
  // The velocity is the one at the end of the step, not the average. The push ended after 0.06 s,
  // so the answer is 0 and not 0.06 / 0.5 = 0.12.
  expect_near(long_push.velocity, {0, 0, 0}, 1e-5f, "long");
  // A moving floor carries the proxy along its velocity; its speed is limited for the solver.
  kit_surface_constraint belt = plane({0, 1, 0});
  // The plane moves along its own normal, so it has to lift the proxy. Of the 20 m/s given here
  // only 10 may reach the result.
  belt.velocity = {0, 20, 0};
  expect_near(solve({belt}, {0, 0, 0}, 0.1f).velocity, {0, 10, 0}, 1e-4f, "belt");
}

// A proxy caught inside a car: the car's floor and roof both deep around the capsule (their
// normals all but opposed) and two ground planes 2.7 degrees apart, taken from a game run. The
// solver once solved the floor and roof as independent planes and answered some 240 m/s sideways
// for a wanted 15 m/s; nearly dependent planes now give way as dependent ones do.
TEST(kit_solver, nearly_opposed_planes_deep_around_the_proxy_give_no_runaway_speed) {
  const kit_vec3 roof_speed{-0x1.3a74acp-5f, -0x1.4d685ep-7f, 0x1.d1a2d2p-7f};
  // The last two planes are about 0.95 and 0.91 deep, and their normals point up and down,
  // cancelling almost exactly. Leaving one goes deeper into the other, so no velocity satisfies
  // both.
  std::vector<kit_surface_constraint> planes = {
      plane({0x1.7f91eep-5f, 0x1.fee06ep-1f, 0x1.7f71e4p-5f}, -0x1.30228p-11f),
      plane({-0x1.00dc66p-16f, 1.0f, 0.0f}, -0x1.b7514p-10f),
      plane({-0x1.159358p-8f, 0x1.fffed4p-1f, -0x1.48c478p-13f}, -0x1.e63ac2p-1f),
      plane({0x1.15929ap-8f, -0x1.fffed6p-1f, 0x1.48b0eep-13f}, -0x1.d21626p-1f),
  };
  planes[2].velocity = planes[3].velocity = roof_speed;
  // Equal priorities keep the solver from settling the conflict by rank, as it can in the strong
  // and weak row above; it has to notice that the planes are nearly dependent.
  for (kit_surface_constraint& c : planes) c.priority = 1;
  const kit_vec3 want{0x1.4d4ec2p+3f, 0x1.092614p+0f, 0x1.4be656p+3f};
  const kit_solver_output out = solve(planes, want, 0x1.11105ep-5f);
  // No answer may be faster than the wanted speed, the planes' speeds and the way out together.
  const float bound = std::sqrt(dot(want, want)) + std::sqrt(dot(roof_speed, roof_speed)) + 1.0f;
  EXPECT_LE(std::sqrt(dot(out.velocity, out.velocity)), bound);
  const float moved = std::sqrt(dot(out.displacement, out.displacement));
  // Displacement is checked on its own because the velocity is only that at the end of the step; a
  // burst of speed in the middle would show up here alone. The step is a thirtieth of a second, so
  // the limit is about 0.53 m.
  EXPECT_LE(moved, bound * 0x1.11105ep-5f + 1e-4f);
}

// ---- the movement utility ----

TEST(kit_movement, reaches_the_desired_velocity_at_the_gain_and_limits_each_change) {
  kit_movement_input in;
  in.desired_velocity = {-4, 0, 0};  // forward (0, 0, 1) and up: world (0, 0, 4)
  in.gain = 0.5f;
  for (int step = 1; step <= 4; ++step) {
    // The result is fed back as the current velocity, so each call closes half of what remains: 2,
    // 3, 3.5, then 3.75 of the wanted 4.
    in.current_velocity = kit_movement_calculate(in);
    expect_near(in.current_velocity, {0, 0, 4.0f * (1.0f - std::pow(0.5f, float(step)))}, 1e-5f, "gain");
  }
  // Along the side and against a moving surface.
  in = kit_movement_input{};
  in.desired_velocity = {0, 3, 0};
  in.surface_velocity = {0, 0, 1};
  // The second component of the wanted velocity runs along the side, here world +x. The wish is
  // relative to the surface, so the surface's own 1 m/s along z is added to it.
  expect_near(kit_movement_calculate(in), {3, 0, 1}, 1e-5f, "side");
  // No change longer than the limit.
  in = kit_movement_input{};
  in.desired_velocity = {-400, 0, 0};
  in.max_velocity_delta = 100.0f;
  kit_vec3 limited = kit_movement_calculate(in);
  EXPECT_NEAR(length(limited), 100.0f, 1e-3f);
  in.current_velocity = limited;
  // The limit is on the change per call and not on the speed: starting from 100, the next call
  // adds another 100 on the way to 400.
  EXPECT_NEAR(length(kit_movement_calculate(in) - limited), 100.0f, 1e-3f);
  // On a slope the wanted velocity follows the surface.
  in = kit_movement_input{};
  // A 30 degree slope rising along the forward direction. The wish is turned into the surface
  // without being shortened, so 2 m/s forward should climb at 2 * sin 30 = 1 m/s.
  in.surface_normal = {0, 0.8660254f, -0.5f};
  in.desired_velocity = {-2, 0, 0};
  kit_vec3 up_slope = kit_movement_calculate(in);
  EXPECT_NEAR(dot(up_slope, in.surface_normal), 0.0f, 1e-5f);
  EXPECT_NEAR(length(up_slope), 2.0f, 1e-5f);
  EXPECT_GT(up_slope.y, 0.9f);
}

// ---- proxies in scenes ----

class recorder : public kit_character_listener {
 public:
  std::vector<std::string> log;
  std::vector<kit_object_interaction_event> objects;
  std::vector<kit_character_proxy*> others;
  // These two switches turn the recorder from a pure observer into a listener that changes the
  // outcome. Both start off, so a test has to ask for it.
  bool zero_impulse = false;
  bool vertical_slopes = false;

  void process_constraints(kit_character_proxy*, const kit_character_contact*, int count,
                           kit_constraint_list* constraints) override {
    if (!vertical_slopes) return;
    // The bound is the count passed in and not the size of the list, because add() makes the list
    // longer; the planes added here are not visited again.
    for (int i = 0; i < count; ++i) {
      kit_surface_constraint c = constraints->items[i];
      // Walls and overhangs need no vertical copy, and ground up to about 26 degrees (cosine 0.9)
      // stays walkable. The 30 degree slope of the climbing test, with y 0.866, falls in between.
      if (c.normal.y <= 0.01f || c.normal.y >= 0.9f) continue;
      // Flattening (0.5, 0.866, 0) and scaling it back to unit length gives (1, 0, 0), a wall
      // across the climb. The y limits above leave a horizontal part of at least 0.43, so the
      // division cannot be by zero. The slanted plane itself stays in the list.
      c.normal.y = 0.0f;
      c.normal = c.normal * (1.0f / length(c.normal));
      constraints->add(c);
    }
  }
  void contact_added(kit_character_proxy*, const kit_character_contact& c) override {
    log.push_back("added " + std::to_string(c.object));
  }
  void contact_removed(kit_character_proxy*, const kit_character_contact& c) override {
    log.push_back("removed " + std::to_string(c.object));
  }
  void character_interaction(kit_character_proxy*, kit_character_proxy* other, const kit_character_contact&) override {
    others.push_back(other);
  }
  void object_interaction(kit_character_proxy*, const kit_object_interaction_event& e,
                          kit_object_interaction_result* r) override {
    // The event is stored before the result is touched, so objects holds the impulse the kit
    // worked out even when zero_impulse cancels it.
    objects.push_back(e);
    if (zero_impulse) r->impulse = {};
  }
  // Whole lines are compared, so looking for object 1 does not count entries for object 12.
  int count(const std::string& line) const {
    int n = 0;
    for (const std::string& l : log) n += l == line;
    return n;
  }
};

class kit_character_test : public kit_test {
 protected:
  void TearDown() override {
    // The proxies go before the base fixture tears down, since they still refer to phantoms placed
    // in its worlds.
    for (kit_character_proxy* p : proxies_) kit_character_proxy_destroy(p);
    kit_test::TearDown();
  }

  // The end centres are at 0.46 and 1.4; taking off and adding the radius gives the bottom at 0.06
  // and the top at 1.8. The position is therefore not the capsule's centre, and the height checks
  // below add these offsets.
  kit_shape* capsule() { return keep(kit_shape_create_capsule({0, RADIUS + 0.06f, 0}, {0, 1.8f - RADIUS, 0}, RADIUS)); }

  // Makes a capsule phantom, puts it into the world and builds a proxy on it. The phantom and the
  // position in info are overwritten; the caller's other settings are kept.
  kit_character_proxy* walker(kit_world* w, kit_vec3 position, kit_character_info info = {}) {
    kit_object_id phantom = kit_phantom_create_shape(KIT_PHANTOM_CACHING_SHAPE, capsule(), at(position), 0);
    EXPECT_TRUE(kit_world_add_phantom(w, phantom)) << kit_last_error();
    info.position = position;
    info.shape_phantom = phantom;
    kit_character_proxy* p = kit_character_proxy_create(info);
    EXPECT_NE(p, nullptr) << kit_last_error();
    // This gives up only the test's own reference, and only after the proxy exists; the phantom
    // goes on being used through the proxy.
    kit_object_remove_reference(phantom);
    proxies_.push_back(p);
    return p;
  }

  // A fixed box whose surface spans min..max.
  kit_object_id block(kit_world* w, kit_vec3 min, kit_vec3 max, uint8_t motion = KIT_MOTION_FIXED, float mass = 1.0f) {
    // The rounding is taken off the half extents so that box plus rounding fills min..max exactly:
    // a side from 2 to 3 gives 0.49 + 0.01. Each side must be longer than 0.02.
    kit_vec3 half = (max - min) * 0.5f - kit_vec3{BOX_RADIUS, BOX_RADIUS, BOX_RADIUS};
    kit_body_info info = body_info(box(half, BOX_RADIUS), (min + max) * 0.5f, motion);
    info.mass = mass;
    return add(w, info);
  }

  // A slab tilted by `degrees` about z, its top face through the origin, rising towards -x.
  kit_object_id slope(kit_world* w, float degrees) {
    float a = degrees * 3.14159265f / 180.0f;
    kit_vec3 normal{std::sin(a), std::cos(a), 0};
    // The centre is moved down the normal by the half height plus the rounding, which brings the
    // top face to the origin. At horizontal x the surface height is then -x * tan(angle).
    kit_body_info info = body_info(box({20, 0.5f, 20}, BOX_RADIUS), normal * -(0.5f + BOX_RADIUS), KIT_MOTION_FIXED);
    // A turn by the angle about -z, written as a quaternion. It takes straight up to the normal
    // above: for 60 degrees, (0.866, 0.5, 0).
    info.rotation = {0, 0, -std::sin(a / 2), std::cos(a / 2)};
    return add(w, info);
  }

  // The simplest controller: a horizontal wish and gravity while nothing holds the proxy up.
  static bool walk(kit_character_proxy* p, kit_vec3 wish, kit_world* step_world = nullptr) {
    kit_vec3 v = kit_character_proxy_velocity(p);
    if (!kit_character_proxy_set_position(p, kit_character_proxy_position(p))) return false;
    // The horizontal speed is replaced at each step, but the vertical one carries on from the last
    // solve. A floor brings it back to zero, so gravity adds up only while the proxy falls.
    kit_character_proxy_set_velocity(p, {wish.x, v.y - GRAVITY * STEP, wish.z});
    if (!kit_character_proxy_integrate(p, STEP)) return false;
    // Without a world only the proxy moves and the bodies stay where they are, even those with a
    // velocity. Tests in which a crate or platform has to move pass the world.
    return !step_world || kit_world_step(step_world, STEP);
  }

  static int support(kit_character_proxy* p, kit_vec3* normal = nullptr) {
    kit_support_info s;
    EXPECT_TRUE(kit_character_proxy_check_support(p, {0, -1, 0}, &s)) << kit_last_error();
    if (normal) *normal = s.surface_normal;
    return s.state;
  }

  std::vector<kit_character_proxy*> proxies_;
};

TEST_F(kit_character_test, walking_into_a_wall_slides_along_it_at_the_keep_distance) {
  kit_world* w = world();
  kit_object_id floor = ground(w, BOX_RADIUS);
  kit_object_id wall = block(w, {2, 0, -20}, {3, 3, 20});
  kit_character_proxy* p = walker(w, {0, 0, 0});
  recorder r;
  kit_character_proxy_add_listener(p, &r);
  // The wall's face is at x = 2, so the capsule should stop at 2 - 0.4 - 0.05 = 1.55, long before
  // the 120 steps are over. The rest of the run is pure sliding.
  for (int i = 0; i < 120; ++i) ASSERT_TRUE(walk(p, {3, 0, 1})) << kit_last_error();
  kit_vec3 at = kit_character_proxy_position(p);
  EXPECT_NEAR(2.0f - (at.x + RADIUS), 0.05f, 0.005f);  // from the wall
  // The proxy starts with its bottom 0.06 above the floor and settles to 0.05, so the resting
  // position is about -0.01 and not 0.
  EXPECT_NEAR(at.y + 0.06f, 0.05f, 0.005f);            // above the floor
  EXPECT_NEAR(at.z, 120 * STEP * 1.0f, 0.05f);         // sliding keeps the speed along the wall
  kit_vec3 v = kit_character_proxy_velocity(p);
  EXPECT_NEAR(v.x, 0.0f, 1e-3f);
  EXPECT_NEAR(v.z, 1.0f, 1e-3f);
  // One report over 120 steps shows that a contact which lasts is kept, not removed and added
  // again as the proxy slides.
  EXPECT_EQ(r.count("added " + std::to_string(wall)), 1);
  EXPECT_EQ(r.count("added " + std::to_string(floor)), 1);
  EXPECT_EQ(r.count("removed " + std::to_string(wall)), 0);
  EXPECT_TRUE(r.objects.empty());  // fixed bodies take no impulse
  // Half a metre back from the wall must end that contact, while the floor, still underfoot, keeps
  // its own.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(walk(p, {-3, 0, 0}));
  EXPECT_EQ(r.count("removed " + std::to_string(wall)), 1);
  EXPECT_EQ(r.count("removed " + std::to_string(floor)), 0);
}

TEST_F(kit_character_test, support_on_flat_ground_on_a_steep_slope_and_in_the_air) {
  kit_world* w = world();
  ground(w, BOX_RADIUS);
  slope(w, 60.0f);  // across the ground for |z| up to 20
  // Both z values lie beyond the slab's edge at 20, so this proxy has only flat ground below and
  // the next one, 20 m up, is still falling after half a second.
  kit_character_proxy* flat = walker(w, {0, 0.2f, 30});
  kit_character_proxy* air = walker(w, {0, 20, 35});
  // At x = -3 the slope's surface is 3 * tan 60 = 5.2 high; the proxy starts 1 m above it and has
  // to fall onto it.
  kit_character_proxy* steep = walker(w, {-3, 3 * std::tan(1.0471976f) + 1.0f, 0});
  for (int i = 0; i < 30; ++i) {
    ASSERT_TRUE(walk(flat, {}));
    ASSERT_TRUE(walk(air, {}));
  }
  kit_vec3 normal;
  EXPECT_EQ(support(flat, &normal), KIT_SUPPORT_SUPPORTED);
  expect_near(normal, {0, 1, 0}, 1e-3f, "flat");
  EXPECT_EQ(support(air), KIT_SUPPORT_UNSUPPORTED);
  // The fall lasts until the first contact appears in the manifold. The limit of 200 keeps a proxy
  // that misses the slope from looping for ever; the support check below would then fail.
  int steps = 0;
  while (kit_character_proxy_manifold_count(steep) == 0 && steps++ < 200) ASSERT_TRUE(walk(steep, {}));
  ASSERT_TRUE(walk(steep, {}));
  EXPECT_EQ(support(steep, &normal), KIT_SUPPORT_SLIDING);
  expect_near(normal, {0.8660254f, 0.5f, 0}, 1e-2f, "slope");
}

TEST_F(kit_character_test, walking_off_a_ledge_goes_from_supported_to_unsupported) {
  kit_world* w = world();
  block(w, {-10, -1, -10}, {0, 0, 10});
  kit_character_proxy* p = walker(w, {-2, 0.01f, 0});
  std::vector<int> states;
  for (int i = 0; i < 90; ++i) {
    ASSERT_TRUE(walk(p, {2, 0, 0}));
    states.push_back(support(p));
  }
  // The first few steps are left for the proxy to settle from its start just above the block.
  EXPECT_EQ(states[5], KIT_SUPPORT_SUPPORTED);
  EXPECT_EQ(states.back(), KIT_SUPPORT_UNSUPPORTED);
  size_t first_unsupported = 5;
  while (states[first_unsupported] != KIT_SUPPORT_UNSUPPORTED) ++first_unsupported;
  EXPECT_GT(first_unsupported, 55u);  // the edge is 2 m away at 2 m/s, the capsule 0.4 wide
  // Once support is lost it must not come back: a flicker at the rounded edge would show here.
  for (size_t i = first_unsupported; i < states.size(); ++i) EXPECT_EQ(states[i], KIT_SUPPORT_UNSUPPORTED) << i;
  EXPECT_LT(kit_character_proxy_position(p).y, -1.0f);
}

TEST_F(kit_character_test, vertical_planes_from_process_constraints_or_the_maximum_slope_stop_a_climb) {
  struct row {
    const char* what;
    bool listener_planes;
    float max_slope;
    bool climbs;
  } rows[] = {
      {"climbs", false, 1.5707964f, true},
      {"listener", true, 1.5707964f, false},
      {"maximum slope", false, 0.35f, false},
  };
  for (const row& c : rows) {
    kit_world* w = world();
    slope(w, 30.0f);
    kit_character_info info;
    info.max_slope = c.max_slope;
    kit_character_proxy* p = walker(w, {4, -4 * std::tan(0.5235988f) + 0.3f, 0}, info);
    recorder r;
    r.vertical_slopes = c.listener_planes;
    kit_character_proxy_add_listener(p, &r);
    // The proxy is dropped from just above the surface and settles first, so that the fall does
    // not count as part of the climb.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(walk(p, {}));
    kit_vec3 start = kit_character_proxy_position(p);
    for (int i = 0; i < 60; ++i) ASSERT_TRUE(walk(p, {-2, 0, 0}));
    kit_vec3 end = kit_character_proxy_position(p);
    if (c.climbs) {
      EXPECT_GT(end.y - start.y, 0.6f) << c.what;  // up to 1 m up a 30 degree slope
    } else {
      // The blocked walker must not slide back down either, which is why both height and x are
      // held to 2 cm.
      EXPECT_NEAR(end.y, start.y, 0.02f) << c.what;
      EXPECT_NEAR(end.x, start.x, 0.02f) << c.what;
    }
  }
}

TEST_F(kit_character_test, object_interaction_pushes_a_crate_unless_the_listener_zeroes_the_impulse) {
  struct row {
    const char* what;
    bool zero;
    float strength;
    float impulse;  // the kit's first impulse along x
  } rows[] = {
      {"pushes", false, 3.40282e38f, 20.0f},  // 2 m/s into 10 kg
      {"zeroed", true, 3.40282e38f, 20.0f},
      {"weak", false, 30.0f, 0.5f},  // strength x step
  };
  for (const row& c : rows) {
    kit_world* w = world();
    ground(w, BOX_RADIUS);
    kit_object_id crate = block(w, {1, 0, -0.5f}, {2, 1, 0.5f}, KIT_MOTION_DYNAMIC, 10.0f);
    // The crate is measured after a first step, so movement from being placed on the ground is
    // mostly left out.
    kit_world_step(w, STEP);
    kit_vec3 crate_start = kit_body_position(crate);
    kit_character_info info;
    info.character_strength = c.strength;
    kit_character_proxy* p = walker(w, {0, 0, 0}, info);
    recorder r;
    r.zero_impulse = c.zero;
    kit_character_proxy_add_listener(p, &r);
    for (int i = 0; i < 60; ++i) ASSERT_TRUE(walk(p, {2, 0, 0}, w));
    ASSERT_FALSE(r.objects.empty()) << c.what;
    // The first event is taken while the crate is still at rest, so the closing speed is the full
    // 2 m/s. Later events would see a crate already moving.
    const kit_object_interaction_event& e = r.objects.front();
    EXPECT_EQ(e.body, crate);
    EXPECT_NEAR(e.projected_velocity, 2.0f, 1e-3f) << c.what;
    EXPECT_NEAR(e.object_inverse_mass, 0.1f, 1e-6f) << c.what;
    // The zeroed row expects 20 as well: the listener changes the result and not the event. The
    // weak row is capped at 30 / 60 = 0.5.
    expect_near(e.object_impulse, {c.impulse, 0, 0}, 1e-2f, c.what);
    float moved = kit_body_position(crate).x - crate_start.x;
    if (c.zero) {
      EXPECT_NEAR(moved, 0.0f, 5e-3f);  // the crate's own settling
      // A crate that receives no impulse acts as a wall, and the walker stops at the usual keep
      // distance from it.
      EXPECT_NEAR(1.0f - (kit_character_proxy_position(p).x + RADIUS), 0.05f, 0.01f);
    } else if (c.impulse > 1.0f) {
      EXPECT_GT(moved, 0.3f) << c.what;
    } else {
      EXPECT_LT(moved, 0.05f) << c.what;  // too weak to overcome the crate's friction
    }
  }
}

TEST_F(kit_character_test, support_reports_the_velocity_of_a_moving_floor) {
  kit_world* w = world(weightless());
  kit_object_id platform = block(w, {-3, -1, -3}, {3, 0, 3}, KIT_MOTION_KEYFRAMED);
  ASSERT_TRUE(kit_body_set_linear_velocity(platform, {1, 0, 0}));
  kit_character_proxy* p = walker(w, {0, 0.01f, 0});
  // The proxy itself wishes for no movement, so the 1 m/s reported below can come only from the
  // platform.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(walk(p, {}, w));
  kit_support_info s;
  ASSERT_TRUE(kit_character_proxy_check_support(p, {0, -1, 0}, &s));
  EXPECT_EQ(s.state, KIT_SUPPORT_SUPPORTED);
  expect_near(s.surface_velocity, {1, 0, 0}, 1e-3f, "platform");
  expect_near(s.surface_normal, {0, 1, 0}, 1e-3f, "platform");
}

// Put far off the floor it stood on, a proxy that keeps its contacts still reports that floor's
// support. Dropping the moving contacts forgets a moving floor (no support, no surface velocity)
// and keeps a fixed one or one at rest; dropping all forgets every floor. Contacts cannot be dropped while an integrate
// runs on them.
TEST_F(kit_character_test, a_proxy_put_elsewhere_keeps_only_the_contacts_it_is_told_to) {
  kit_world* w = world(weightless());
  const struct {
    const char* what;
    uint8_t motion;
    float speed;
    bool moving_only;
    // Used three ways below: as the return value, as the contacts missing from the manifold and as
    // the new removal reports.
    int dropped;
    int support;
  } rows[] = {
      {"a moving floor, moving contacts dropped", KIT_MOTION_KEYFRAMED, 4.0f, true, 1, KIT_SUPPORT_UNSUPPORTED},
      {"a floor that may move, at rest, moving contacts dropped", KIT_MOTION_KEYFRAMED, 0.0f, true, 0,
       KIT_SUPPORT_SUPPORTED},
      {"a fixed floor, moving contacts dropped", KIT_MOTION_FIXED, 0.0f, true, 0, KIT_SUPPORT_SUPPORTED},
      {"a fixed floor, every contact dropped", KIT_MOTION_FIXED, 0.0f, false, 1, KIT_SUPPORT_UNSUPPORTED},
  };
  float x = 0.0f;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    kit_object_id floor = block(w, {x - 3, -1, -3}, {x + 3, 0, 3}, row.motion);
    if (row.speed > 0.0f) {
      ASSERT_TRUE(kit_body_set_linear_velocity(floor, {row.speed, 0, 0}));
    }
    kit_character_proxy* p = walker(w, {x, 0.01f, 0});
    recorder r;
    ASSERT_TRUE(kit_character_proxy_add_listener(p, &r));
    // The world is not stepped, so the floor with a speed of 4 stays under the proxy and its
    // contact lasts.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(walk(p, {}));
    kit_character_collector start, cast;
    ASSERT_TRUE(kit_character_proxy_integrate_begin(p, STEP));
    // After the refusal the same integrate must still run to its end, so a refused call may not
    // disturb it.
    EXPECT_EQ(kit_character_proxy_drop_contacts(p, row.moving_only), -1) << "refused during the integrate";
    ASSERT_TRUE(kit_character_proxy_cast(p, 0, -1, &start, &cast));
    ASSERT_TRUE(kit_character_proxy_integrate_finish(p, &start, &cast));
    ASSERT_EQ(kit_character_proxy_manifold_count(p), 1);
    // Counted just before the move, so that only removals caused by the drop are compared below.
    const int removed = r.count("removed " + std::to_string(floor));

    // The floor ends at z = 3. Setting the position does not by itself look for contacts again, so
    // the manifold still holds the floor left behind.
    ASSERT_TRUE(kit_character_proxy_set_position(p, {x, 0.01f, 50}));
    EXPECT_EQ(support(p), KIT_SUPPORT_SUPPORTED) << "the kept contact stands in for the new place";
    EXPECT_EQ(kit_character_proxy_drop_contacts(p, row.moving_only), row.dropped) << kit_last_error();
    EXPECT_EQ(kit_character_proxy_manifold_count(p), 1 - row.dropped);
    EXPECT_EQ(r.count("removed " + std::to_string(floor)), removed + row.dropped) << "reported once";
    kit_support_info s;
    ASSERT_TRUE(kit_character_proxy_check_support(p, {0, -1, 0}, &s));
    EXPECT_EQ(s.state, row.support);
    // Zero holds in all rows: the one floor with a speed is also the one whose contact was
    // dropped.
    expect_near(s.surface_velocity, {0, 0, 0}, 1e-6f, "no floor carries it");
    // The recorder goes out of scope with this row, while the proxy lives on until TearDown.
    EXPECT_TRUE(kit_character_proxy_remove_listener(p, &r));
    // The rows share one world; floors 6 m wide placed 20 m apart keep each proxy clear of the
    // others.
    x += 20.0f;
  }
}

TEST_F(kit_character_test, two_walkers_stop_against_each_other_and_report_each_contact_once) {
  kit_world* w = world();
  ground(w, BOX_RADIUS);
  kit_character_proxy* a = walker(w, {-1.5f, 0, 0});
  kit_character_proxy* b = walker(w, {1.5f, 0, 0});
  recorder ra, rb;
  kit_character_proxy_add_listener(a, &ra);
  kit_character_proxy_add_listener(b, &rb);
  for (int i = 0; i < 90; ++i) {
    size_t before_a = ra.others.size(), before_b = rb.others.size();
    ASSERT_TRUE(walk(a, {2, 0, 0}));
    ASSERT_TRUE(walk(b, {-2, 0, 0}));
    // Counts the contacts whose object is the phantom of a proxy. The lookup gives null for the
    // ground, so standing on it is not counted.
    auto touching = [](kit_character_proxy* p) {
      int n = 0;
      for (int k = 0; k < kit_character_proxy_manifold_count(p); ++k)
        n += kit_character_proxy_of_phantom(kit_character_proxy_manifold(p)[k].object) != nullptr;
      return n;
    };
    // A contact that lasts is reported again at each step, once per contact. The count is read
    // after both have walked, so it also relies on b's step leaving a's manifold alone.
    EXPECT_EQ(int(ra.others.size() - before_a), touching(a)) << i;
    EXPECT_EQ(int(rb.others.size() - before_b), touching(b)) << i;
  }
  // The distance between the surfaces of the two capsules; the limits lie around one and two keep
  // distances of 0.05.
  float gap = kit_character_proxy_position(b).x - kit_character_proxy_position(a).x - 2 * RADIUS;
  EXPECT_GT(gap, 0.04f);
  EXPECT_LT(gap, 0.11f);
  EXPECT_NEAR(kit_character_proxy_velocity(a).x, 0.0f, 1e-3f);
  EXPECT_NEAR(kit_character_proxy_velocity(b).x, 0.0f, 1e-3f);
  ASSERT_FALSE(ra.others.empty());
  ASSERT_FALSE(rb.others.empty());
  EXPECT_EQ(ra.others.front(), b);
  EXPECT_EQ(rb.others.front(), a);
}

TEST_F(kit_character_test, a_proxy_inside_a_box_leaves_it_at_the_recovery_speed) {
  kit_world* w = world(weightless());
  block(w, {1, -5, -5}, {3, 5, 5});
  kit_character_proxy* p = walker(w, {1.0f - RADIUS + 0.01f, 0, 0});  // 1 cm inside
  // The velocity is cleared before each step, so all movement measured comes from the recovery.
  auto still = [p] {
    kit_character_proxy_set_velocity(p, {});
    return kit_character_proxy_integrate(p, STEP);
  };
  ASSERT_TRUE(still());  // finds the box
  float x = kit_character_proxy_position(p).x;
  // From 1 cm inside to 5 cm outside is 6 cm, at 1/60 m per step about 3.6 steps. Only the first
  // three are therefore sure to run at full speed.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(still());
    float now = kit_character_proxy_position(p).x;
    EXPECT_NEAR(x - now, 1.0f * STEP, 1e-3f) << i;
    x = now;
  }
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(still());
  EXPECT_NEAR(1.0f - (kit_character_proxy_position(p).x + RADIUS), 0.05f, 2e-3f);
}

TEST_F(kit_character_test, random_steps_in_a_closed_room_never_leave_it) {
  kit_world* w = world(weightless());
  const float room = 3.0f;
  block(w, {-room - 1, -room - 1, -room - 1}, {room + 1, -room, room + 1});
  block(w, {-room - 1, room, -room - 1}, {room + 1, room + 1, room + 1});
  block(w, {-room - 1, -room, -room - 1}, {-room, room, room + 1});
  block(w, {room, -room, -room - 1}, {room + 1, room, room + 1});
  block(w, {-room, -room, -room - 1}, {room, room, -room});
  block(w, {-room, -room, room}, {room, room, room + 1});
  block(w, {-1, -room, -1}, {0, -1, 0});  // something to catch on
  kit_character_proxy* p = walker(w, {1, -1, 1});
  // A fixed seed makes each run take the same path, so a failing step number can be reproduced.
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    // The top 24 bits fit a float exactly and are spread over -1 up to, but not including, 1.
    return float(seed >> 8) / float(1 << 24) * 2.0f - 1.0f;
  };
  kit_vec3 heading;
  for (int i = 0; i < 10000; ++i) {
    // At up to 20 m/s per axis a heading covers as much as 2.7 m in its 8 steps, enough to reach a
    // wall and keep pressing on it.
    if (i % 8 == 0) heading = kit_vec3{next(), next(), next()} * 20.0f;  // runs long enough to grind on walls
    kit_character_proxy_set_velocity(p, heading + kit_vec3{next(), next(), next()} * 5.0f);
    ASSERT_TRUE(kit_character_proxy_integrate(p, STEP)) << kit_last_error();
    kit_vec3 at = kit_character_proxy_position(p);
    ASSERT_TRUE(std::fabs(at.x) < room - RADIUS + 0.01f && std::fabs(at.z) < room - RADIUS + 0.01f &&
                at.y + 0.06f > -room - 0.01f && at.y + 1.8f < room + 0.01f)
        << i << ": " << at.x << " " << at.y << " " << at.z;
  }
}

TEST_F(kit_character_test, split_integrate_matches_the_whole_and_checks_its_order) {
  kit_world* w = world();
  ground(w, BOX_RADIUS);
  block(w, {1, 0, -5}, {2, 2, 5});
  // The two proxies are 4 m apart along a wall that spans both, so they meet the same surfaces
  // without touching each other.
  kit_character_proxy* whole = walker(w, {0, 0, -2});
  kit_character_proxy* split = walker(w, {0, 0, 2});
  kit_character_collector start, cast;
  EXPECT_FALSE(kit_character_proxy_cast(split, 0, -1, &start, &cast));  // no begin yet
  EXPECT_FALSE(kit_character_proxy_integrate_finish(split, &start, &cast));
  for (int i = 0; i < 40; ++i) {
    // The solve takes speed away at the wall and the floor, so both proxies get the same velocity
    // again before each step.
    kit_character_proxy_set_velocity(whole, {2, -1, 0});
    kit_character_proxy_set_velocity(split, {2, -1, 0});
    ASSERT_TRUE(kit_character_proxy_integrate(whole, STEP));
    ASSERT_TRUE(kit_character_proxy_integrate_begin(split, STEP));
    int n = kit_character_proxy_cast_count(split);
    // Two work units over halves of the collidables.
    ASSERT_TRUE(kit_character_proxy_cast(split, 0, n / 2, &start, &cast));
    // The second range starts where the first ended and takes the remainder, so an odd count loses
    // nothing: 3 splits into 1 and 2. Both calls gather into the same collectors, which finish
    // then reads.
    ASSERT_TRUE(kit_character_proxy_cast(split, n / 2, n - n / 2, &start, &cast));
    ASSERT_TRUE(kit_character_proxy_integrate_finish(split, &start, &cast));
    kit_vec3 a = kit_character_proxy_position(whole), b = kit_character_proxy_position(split);
    ASSERT_NEAR(a.x, b.x, 1e-5f) << i;
    ASSERT_NEAR(a.y, b.y, 1e-5f) << i;
    ASSERT_NEAR(a.z + 4.0f, b.z, 1e-5f) << i;
  }
}

TEST_F(kit_character_test, creation_refuses_what_cannot_move) {
  kit_world* w = world();
  kit_object_id simple = kit_phantom_create_shape(KIT_PHANTOM_SIMPLE_SHAPE, capsule(), at({}), 0);
  kit_object_id aabb = kit_phantom_create_aabb({0, 0, 0}, {1, 1, 1}, 0, true);
  // Even a list holding a single capsule is refused: what counts is the kind of shape, not what is
  // inside it.
  kit_shape* list_children[1] = {capsule()};
  kit_shape* list = keep(kit_shape_create_list(list_children, nullptr, 1));
  kit_object_id listed = kit_phantom_create_shape(KIT_PHANTOM_CACHING_SHAPE, list, at({}), 0);
  kit_character_proxy* taken = walker(w, {});
  kit_character_info info;
  // In order: a phantom of the simple kind, a box phantom, an unsuitable shape, a phantom that
  // already has a proxy, and no phantom at all.
  for (kit_object_id bad : {simple, aabb, listed, kit_character_proxy_phantom(taken), KIT_NO_OBJECT}) {
    info.shape_phantom = bad;
    EXPECT_EQ(kit_character_proxy_create(info), nullptr) << bad;
  }
  kit_object_remove_reference(simple);
  kit_object_remove_reference(aabb);
  kit_object_remove_reference(listed);
  kit_object_id phantom = kit_phantom_create_shape(KIT_PHANTOM_CACHING_SHAPE, capsule(), at({}), 0);
  info.shape_phantom = phantom;
  info.max_cast_iterations = 0;
  EXPECT_EQ(kit_character_proxy_create(info), nullptr);
  // The iteration count is made valid again so that the NaN position is the only reason left to
  // refuse.
  info.max_cast_iterations = 10;
  info.position = {NAN, 0, 0};
  EXPECT_EQ(kit_character_proxy_create(info), nullptr);
  info.position = {};
  // The same phantom was in two refused attempts; success here shows that a refusal does not leave
  // it taken.
  kit_character_proxy* outside = kit_character_proxy_create(info);  // its phantom is in no world
  ASSERT_NE(outside, nullptr);
  EXPECT_FALSE(kit_character_proxy_integrate(outside, STEP));
  // This proxy was not made by walker(), so TearDown does not know it and it is destroyed here.
  kit_character_proxy_destroy(outside);
  kit_object_remove_reference(phantom);
  EXPECT_FALSE(kit_character_proxy_integrate(taken, 0.0f));
  // A phantom given a shape the proxy cannot cast refuses rather than letting it walk through walls.
  ASSERT_TRUE(kit_phantom_set_shape(kit_character_proxy_phantom(taken), list));
  EXPECT_FALSE(kit_character_proxy_integrate(taken, STEP));
  kit_support_info s;
  EXPECT_FALSE(kit_character_proxy_check_support(taken, {0, -1, 0}, &s));
}

}  // namespace
