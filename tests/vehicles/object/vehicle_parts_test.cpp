// Parts and light records over hand-made mesh records: hit points by damage class, the part tree's
// rest transforms, links to wheels, shape counts, and the light records and effect rows.
#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "base/hash.h"
#include "vehicles/mesh/vehicle_mesh.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "vehicles/vehicle_classes.h"
#include "vehicles/vehicle_lights.h"
#include "vehicles/vehicle_parts.h"
#include "vehicles/vehicle_tweaks.h"

namespace {

// Builds small part lists in memory, runs the part and light functions on them and checks the
// fields they leave behind. part_def makes one definition, with parent -1 for a root, and
// parts_fixture turns a list of them into an automobile with initialised and posed parts. The
// tests then call the function under test directly, and one that changes the row, the pose or the
// maximum hit points afterwards must call it again to see the effect. The light tests add named
// points to the same mesh, or use a bare light record with no vehicle.
vehicle_mesh_part part_def(int kind, uint32_t damage_class, const vector3& position = {}, int parent = -1) {
  vehicle_mesh_part d;
  d.kind = vehicle_part_kind_hash(kind);
  d.damage_class = damage_class;
  d.position = position;
  d.parent = parent;
  d.flags = VEHICLE_PART_USE_DEF_POSITION | VEHICLE_PART_USE_DEF_ROTATION;
  return d;
}

// An automobile (never added to a world) whose model holds the given part definitions.
struct parts_fixture {
  automobile car;
  vehicle_mesh mesh;
  vehicle_info row;

  // Parents are given as indices into defs, and the child lists are derived from them here. The
  // car points at this fixture's own row and mesh, so a copied fixture would still refer to the
  // original's members.
  explicit parts_fixture(std::vector<vehicle_mesh_part> defs, int32_t max_hit_points = 1000) {
    mesh.parts = std::move(defs);
    for (size_t i = 0; i < mesh.parts.size(); ++i)
      if (mesh.parts[i].parent >= 0)
        mesh.parts[static_cast<size_t>(mesh.parts[i].parent)].children.push_back(int32_t(i));
    car.type = OBJECT_TYPE_VEHICLE;
    car.subtype = VEHICLE_SUBTYPE_AUTOMOBILE;
    car.info = &row;
    // Set before the parts are initialised, because their hit points are a share of this maximum:
    // 1000 gives a class 2 part 50.
    car.max_hit_points = car.hit_points = max_hit_points;
    car.model.mesh = &mesh;
    car.model_present = 1;
    car.model.part_count = static_cast<uint32_t>(mesh.parts.size());
    // Part i comes from definition i, so part(i) and mesh.parts[i] always match. The pose follows
    // once every part is initialised, as a child's rest position builds on its parent's.
    for (uint32_t i = 0; i < car.model.part_count; ++i) vehicle_part_init(&mesh.parts[i], &car.model.parts[i], &car);
    vehicle_parts_reset_pose(&car);
  }
  vehicle_part& part(int i) { return car.model.parts[i]; }
};

// The rows give class 2 a twentieth of the vehicle's maximum, class 3 a fifth, class 4 half, and
// classes 5 and 6 all of it, while glass has 200 whatever its class or vehicle. The result stays
// within 1 and 65535: a twentieth of 5 is 0.25 and becomes 1, and 100000 in class 5 becomes 65535,
// the most a uint16_t holds.
TEST(vehicle_parts, hit_points_follow_the_damage_class_with_glass_fixed_and_the_clamps) {
  vehicle_mesh_part glass = part_def(VEHICLE_PART_MISC, 5);
  glass.flags |= VEHICLE_PART_GLASS;
  const struct {
    int32_t vehicle_max;
    uint32_t damage_class;
    bool glass;
    uint16_t expected;
  } cases[] = {
      {1000, 0, false, 1},       {1000, 1, false, 1},       {1000, 2, false, 50},      {1000, 3, false, 200},
      {1000, 4, false, 500},     {1000, 5, false, 1000},    {1000, 5, true, 200},      {5, 2, false, 1},
      {100000, 5, false, 65535}, {100000, 6, false, 65535}, {100000, 4, false, 50000}, {100000, 1, true, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.vehicle_max << " class " << c.damage_class << (c.glass ? " glass" : ""));
    vehicle_mesh_part def = c.glass ? glass : part_def(VEHICLE_PART_MISC, c.damage_class);
    // The glass template was made with class 5, so the row's class is written over it; the last
    // row thus shows class 1 glass still getting 200 instead of 1.
    def.damage_class = c.damage_class;
    parts_fixture f({def}, c.vehicle_max);
    EXPECT_EQ(f.part(0).max_hit_points, c.expected);
    EXPECT_EQ(f.part(0).hit_points, c.expected);
  }
}

// Both kinds are defined in class 2, which would give 50 of 1000. A result of 1000 therefore shows
// that initialisation used another class, while the ordinary car's wheel keeps its 50.
TEST(vehicle_parts, collision_parts_and_a_tanks_wheels_are_hidden_in_class_six) {
  vehicle_mesh_part wheel = part_def(VEHICLE_PART_FRONT_WHEEL, 2);
  parts_fixture car({part_def(VEHICLE_PART_CHASSIS_COLLISION, 2), wheel}, 1000);
  EXPECT_TRUE(car.part(0).flags & VEHICLE_PART_HIDDEN);
  EXPECT_EQ(car.part(0).max_hit_points, 1000) << "counted in class 6";
  EXPECT_FALSE(car.part(1).flags & VEHICLE_PART_HIDDEN);
  EXPECT_EQ(car.part(1).max_hit_points, 50);
  parts_fixture tank({wheel}, 1000);
  tank.row.special_vehicle_type = 3;
  // The fixture has already initialised this wheel with the default row, so the part is
  // initialised again once the row says 3, the value that makes its wheels count as a tank's.
  vehicle_part_init(&tank.mesh.parts[0], &tank.part(0), &tank.car);
  EXPECT_TRUE(tank.part(0).flags & VEHICLE_PART_HIDDEN);
  EXPECT_EQ(tank.part(0).max_hit_points, 1000);
  EXPECT_EQ(tank.mesh.parts[0].damage_class, 2u) << "the shared definition is left alone";
}

// With false as the last argument the current points are scaled to the new maximum: 333 / 500 x
// 250 = 166.5 becomes 166, and 199 / 200 x 100 = 99.5 becomes 99. With true the part is filled up
// to the new maximum.
TEST(vehicle_parts, halving_the_maximum_keeps_each_parts_ratio_truncated) {
  parts_fixture f({part_def(VEHICLE_PART_MISC, 4), part_def(VEHICLE_PART_MISC, 3)}, 1000);
  f.part(0).hit_points = 333;  // of 500
  f.part(1).hit_points = 199;  // of 200
  f.car.max_hit_points = 500;
  for (int i = 0; i < 2; ++i) vehicle_part_reset_hit_points(&f.part(i), &f.car, false);
  EXPECT_EQ(f.part(0).max_hit_points, 250);
  EXPECT_EQ(f.part(0).hit_points, 166);  // 250 x 0.666
  EXPECT_EQ(f.part(1).max_hit_points, 100);
  EXPECT_EQ(f.part(1).hit_points, 99);
  vehicle_part_reset_hit_points(&f.part(0), &f.car, true);
  EXPECT_EQ(f.part(0).hit_points, 250);
}

// The second part hangs 0.5 along z from the door at (1, 0.5, 0), so its rest position is (1, 0.5,
// 0.5).
TEST(vehicle_parts, rest_and_world_transforms_follow_the_definition_chain_and_the_vehicle) {
  parts_fixture f(
      {part_def(VEHICLE_PART_DOOR, 3, {1.0f, 0.5f, 0.0f}), part_def(VEHICLE_PART_MISC, 1, {0.0f, 0.0f, 0.5f}, 0)});
  EXPECT_FLOAT_EQ(f.part(1).rest_position.x, 1.0f);
  EXPECT_FLOAT_EQ(f.part(1).rest_position.z, 0.5f);
  EXPECT_EQ(f.part(0).link_valid, 1) << "a door";
  // The vehicle turned a quarter about up and moved: the world pose follows, the rest pose stays.
  f.car.position = {10.0f, 0.0f, 0.0f};
  f.car.orientation = matrix33{{0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
  vehicle_parts_update_pose(&f.car, true);
  // The turn takes x to -z and z to x, so the rest point (1, 0.5, 0.5) becomes (0.5, 0.5, -1), and
  // adding the vehicle's x of 10 gives 10.5.
  EXPECT_NEAR(f.part(1).world_position.x, 10.5f, 1e-5f);
  EXPECT_NEAR(f.part(1).world_position.z, -1.0f, 1e-5f);
  EXPECT_NEAR(f.part(1).rest_position.x, 1.0f, 1e-5f);
  EXPECT_NEAR(f.part(1).rest_position.z, 0.5f, 1e-5f);
  // Without force, an absent chassis body leaves the pose alone.
  f.car.position = {0.0f, 0.0f, 0.0f};
  // A recomputed pose would put the part at x 0.5, so the old 10.5 shows that nothing was written.
  vehicle_parts_update_pose(&f.car, false);
  EXPECT_NEAR(f.part(1).world_position.x, 10.5f, 1e-5f);
}

// The arm lies at the origin and the wheel at x 0.5, one metre ahead or behind. Only the sign of z
// differs between the rows, so it alone decides the link; the linked length is the straight
// distance, sqrt(0.25 + 1). An arm without a link has index -1.
TEST(vehicle_parts, a_swing_arm_links_only_to_a_wheel_ahead_of_it) {
  const struct {
    float wheel_z;
    bool linked;
  } cases[] = {{1.0f, true}, {-1.0f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wheel_z);
    parts_fixture f(
        {part_def(VEHICLE_PART_SWING_ARM, 2), part_def(VEHICLE_PART_FRONT_WHEEL, 2, {0.5f, 0.0f, c.wheel_z})});
    vehicle_part_link_to_wheel(&f.part(0), &f.car);
    EXPECT_EQ(f.part(0).link_valid, c.linked ? 1 : 0);
    EXPECT_EQ(f.part(0).link_index, c.linked ? 1 : -1);
    if (c.linked) {
      EXPECT_NEAR(f.part(0).link_length, std::sqrt(1.25f), 1e-5f);
    }
  }
  // A wheel hub takes the nearest wheel, behind or not; a flyer's suspension parts are left alone.
  parts_fixture hub({part_def(VEHICLE_PART_WHEEL_HUB, 2), part_def(VEHICLE_PART_REAR_WHEEL, 2, {0.0f, 0.0f, -1.0f}),
                     part_def(VEHICLE_PART_REAR_WHEEL, 2, {0.0f, 0.0f, -3.0f})});
  vehicle_part_link_to_wheel(&hub.part(0), &hub.car);
  EXPECT_EQ(hub.part(0).link_index, 1);
  hub.car.subtype = VEHICLE_SUBTYPE_FLYER;
  // No part has index 7 here, so finding it unchanged proves that the call did not write the link
  // at all.
  hub.part(0).link_index = 7;
  vehicle_part_link_to_wheel(&hub.part(0), &hub.car);
  EXPECT_EQ(hub.part(0).link_index, 7);
}

TEST(vehicle_parts, shape_keys_add_the_ancestors_and_a_part_without_a_shape_has_no_children) {
  // The chassis's own two keys come first; a child's first key counts from its parent's.
  vehicle_mesh_part root = part_def(VEHICLE_PART_MISC, 2), child = part_def(VEHICLE_PART_MISC, 2, {}, 0);
  root.first_shape_key = 2;
  root.shape_key_count = 2;
  child.first_shape_key = 2;
  child.shape_key_count = 3;
  parts_fixture f({root, child});
  // The root's first key, 2, plus the child's own 2 gives 4, and three keys from there end at 6.
  EXPECT_EQ(vehicle_part_first_shape_key(&f.car, &f.part(1)), 4);
  EXPECT_EQ(vehicle_part_last_shape_key(&f.car, &f.part(1)), 6);
  EXPECT_EQ(vehicle_part_shape_child_count(&f.part(0)), 0) << "shape -1";
  EXPECT_EQ(vehicle_part_own_shape_key_count(&f.car, &f.part(0)), 0);
  f.car.model.chassis_key_count = 2;
  // Keys below 2 belong to the chassis and yield -1, as does 7, which lies past the last part's
  // keys. The root holds 2 and 3, the child 4 to 6.
  const struct { int key, part; } keys[] = {{1, -1}, {2, 0}, {3, 0}, {4, 1}, {6, 1}, {7, -1}};
  for (const auto& k : keys) EXPECT_EQ(vehicle_part_of_shape_key(&f.car, k.key), k.part) << k.key;
}

// ---- lights ----

prop_point point(const char* name) {
  prop_point p;
  p.name_crc = name_crc(name);
  return p;
}

// The 25 tail glares alone exceed the 20 records, so the brake glare finds no room. Each tag
// carries the index of its point in the mesh.
TEST(vehicle_lights, point_glares_fill_twenty_records_tail_lights_first) {
  vehicle_mesh_part body = part_def(VEHICLE_PART_MISC, 2);
  parts_fixture f({body});
  for (int i = 0; i < 25; ++i) f.mesh.prop_points.push_back(point("Taillight_Point_Glare"));
  f.mesh.prop_points.push_back(point("Brakelight_Point_Glare"));
  vehicle_setup_lights_and_exhaust(&f.car);
  ASSERT_EQ(f.car.model.light_count, 20u);
  for (uint32_t i = 0; i < 20; ++i) {
    EXPECT_EQ(f.car.model.lights[i].kind, VEHICLE_LIGHT_TAIL);
    EXPECT_EQ(f.car.model.lights[i].tag, vehicle_tag_make(VEHICLE_TAG_PROP, 0, static_cast<int>(i)));
  }
  // Fewer glares leave room for the brake and reverse lights, in that order.
  parts_fixture g({body});
  // The points are listed in another order than the expected records, which shows that the records
  // are grouped by kind and not by place in the mesh.
  for (const char* name : {"Reverselight_Point_Glare", "Taillight_Point_Glare", "Brakelight_Point_Glare"})
    g.mesh.prop_points.push_back(point(name));
  vehicle_setup_lights_and_exhaust(&g.car);
  ASSERT_EQ(g.car.model.light_count, 3u);
  EXPECT_EQ(g.car.model.lights[0].kind, VEHICLE_LIGHT_TAIL);
  EXPECT_EQ(g.car.model.lights[1].kind, VEHICLE_LIGHT_BRAKE);
  EXPECT_EQ(g.car.model.lights[2].kind, VEHICLE_LIGHT_REVERSE);
}

// Five points are offered but three rows come back, as many as the array holds. The first point's
// name selects the secondary row 8 for a head light only; a tail light with the same points gets
// the main row 7 throughout.
TEST(vehicle_lights, effect_rows_take_the_secondary_at_its_points_and_at_most_three_points) {
  prop_point_group group;
  for (const char* name : {"HeadlightSecondary_Glar", "glare", "glare", "glare", "glare"})
    group.second_points.push_back(point(name));
  vehicle_light light;
  light.group = &group;
  const struct {
    int kind;
    int rows[3];
  } cases[] = {{VEHICLE_LIGHT_HEAD, {8, 7, 7}}, {VEHICLE_LIGHT_TAIL, {7, 7, 7}}};
  for (const auto& c : cases) {
    light.kind = c.kind;
    int rows[VEHICLE_LIGHT_EFFECTS] = {-1, -1, -1};
    ASSERT_EQ(vehicle_light_effect_rows(&light, 7, 8, rows), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(rows[i], c.rows[i]) << "kind " << c.kind << " point " << i;
  }
  int rows[VEHICLE_LIGHT_EFFECTS];
  // A missing main row gives no effects even though the secondary row 8 is valid.
  EXPECT_EQ(vehicle_light_effect_rows(&light, -1, 8, rows), 0) << "no effect row";
  light.group = nullptr;
  EXPECT_EQ(vehicle_light_effect_rows(&light, 7, 8, rows), 0) << "a point glare";
}

// The function receives only a hash, so it can match whole names but no prefixes: the bare
// "headlight" gives no kind.
TEST(vehicle_lights, light_mesh_groups_take_their_kind_from_the_name) {
  EXPECT_EQ(vehicle_light_kind_of_group(name_crc("Headlight_Mesh")), VEHICLE_LIGHT_HEAD);
  EXPECT_EQ(vehicle_light_kind_of_group(name_crc("Strobelight_Mesh")), VEHICLE_LIGHT_STROBE);
  EXPECT_EQ(vehicle_light_kind_of_group(name_crc("headlight")), VEHICLE_LIGHT_NONE);
}

}  // namespace
