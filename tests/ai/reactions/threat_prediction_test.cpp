// The incoming-object prediction: the three tests on their own as tables (the straight line's true
// closest approach, the arc under gravity, the flat car test), then the rules by object over
// characters in a world: cars by speed and driver, falling building pieces above and below, rounds
// and grenades with real bodies in a physics world.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/perception/perception.h"
#include "ai/reactions/threat_prediction.h"
#include "characters/human_services.h"
#include "characters/vehicle_services.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "physics/vehicle_contact.h"
#include "tests/ai/awareness_fixture.h"
#include "tests/weapons/weapon_rows.h"
#include "weapons/projectile.h"
#include "world/explosion_info.h"
#include "world/object_hierarchy.h"

namespace threat_prediction_cases {
namespace {

using awareness_testing::awareness_test;

// A record as the prediction fills it before a test runs: the object at `position` moving at
// `velocity`, the centre point at `centre`.
incoming_threat staged(const vector3& position, const vector3& velocity, const vector3& centre) {
  // Fills the inputs of the three tests and leaves the results at their defaults, so a test that
  // finds nothing is expected to show -1 for the time and the miss distance.
  incoming_threat t;
  t.velocity = velocity;
  // The offset points from the object to the centre. Reversed, an approaching object would look as
  // if it were leaving.
  t.offset = centre - position;
  t.distance = vector3_length(t.offset);
  t.speed = vector3_length(velocity);
  return t;
}

TEST(threat_tests, the_straight_line_gives_the_true_closest_approach_as_a_table) {
  // 0.5235988 is 30 degrees in radians. With the centre 6 m away, the closest point lies 6 cos 30
  // = 5.196 m along the path, reached after 2.598 s at 2 m/s, and 6 sin 30 = 3 m from the centre.
  const float c30 = std::cos(0.5235988f), s30 = std::sin(0.5235988f);
  struct row {
    const char* name;
    vector3 velocity;  // the object starts at the origin, the centre 6 m along +z
    float radius;
    bool found;
    float time;
    float miss;
    bool hit;
  };
  // Radii of 3.01 and 2.99 m enclose that 3 m miss. The rows that find nothing use 100 m, so it is
  // the direction or the lack of speed that rejects them and not the size; a right angle already
  // counts as not approaching.
  const row rows[] = {
      {"straight at the centre at 3 m/s", {0.0f, 0.0f, 3.0f}, 1.0f, true, 2.0f, 0.0f, true},
      {"30 degrees off at 2 m/s: 3 m wide after 6 cos 30 m",
       {2.0f * s30, 0.0f, 2.0f * c30},
       3.01f,
       true,
       6.0f * c30 / 2.0f,
       3.0f,
       true},
      {"the same with a 2.99 m radius misses",
       {2.0f * s30, 0.0f, 2.0f * c30},
       2.99f,
       true,
       6.0f * c30 / 2.0f,
       3.0f,
       false},
      {"moving away", {0.0f, 0.0f, -3.0f}, 100.0f, false, -1.0f, -1.0f, false},
      {"crossing at right angles", {3.0f, 0.0f, 0.0f}, 100.0f, false, -1.0f, -1.0f, false},
      {"at rest", {0.0f, 0.0f, 0.0f}, 100.0f, false, -1.0f, -1.0f, false},
  };
  for (const row& r : rows) {
    incoming_threat t = staged({}, r.velocity, {0.0f, 0.0f, 6.0f});
    EXPECT_EQ(threat_straight_line(&t, {}, r.radius), r.found) << r.name;
    EXPECT_NEAR(t.time, r.time, 1e-4f) << r.name;
    EXPECT_NEAR(t.miss_distance, r.miss, 1e-4f) << r.name;
    EXPECT_EQ(t.will_hit, r.hit) << r.name;
    // Without an approach there is no closest point to compare, so the position is checked for
    // found rows alone.
    if (r.found) {
      EXPECT_NEAR(vector3_distance(t.closest_point, vector3{0.0f, 0.0f, 6.0f}), r.miss, 1e-4f)
          << r.name << ": the closest point lies at the miss distance";
    }
  }
}

TEST(threat_tests, the_arc_under_gravity_takes_the_candidate_nearest_the_centre_as_a_table) {
  struct row {
    const char* name;
    vector3 position;
    vector3 velocity;
    float radius;
    bool found;
    float time;
    float miss;
    bool hit;
  };
  // The lobbed rows are at the centre's height twice, since 4.9 t - 4.9 t^2 is zero at t = 0 and
  // at t = 1. At the start the object is 2 m short, at t = 1 it has crossed them, so the later
  // candidate is nearer and must win.
  const row rows[] = {
      // 4.9 t^2 = 4.9 at t = 1.
      {"dropped from 4.9 m straight above", {0.0f, 5.9f, 0.0f}, {0.0f, 0.0f, 0.0f}, 1.0f, true, 1.0f, 0.0f, true},
      // Thrown 4.9 m/s up from 2 m beside at 2 m/s across: level again at t = 1, 2 m on.
      {"lobbed level across the centre", {-2.0f, 1.0f, 0.0f}, {2.0f, 4.9f, 0.0f}, 0.5f, true, 1.0f, 0.0f, true},
      {"lobbed level but 3 m to the side", {-2.0f, 1.0f, 3.0f}, {2.0f, 4.9f, 0.0f}, 2.0f, true, 1.0f, 3.0f, false},
      {"lying below and still: never rises",
       {0.0f, -3.0f, 0.0f},
       {0.0f, 0.0f, 0.0f},
       100.0f,
       false,
       -1.0f,
       -1.0f,
       false},
  };
  for (const row& r : rows) {
    // The centre is 1 m up: a drop from 5.9 m falls 4.9 m to reach it, and the lobs start level
    // with it.
    incoming_threat t = staged(r.position, r.velocity, {0.0f, 1.0f, 0.0f});
    EXPECT_EQ(threat_ballistic(&t, r.position, r.radius), r.found) << r.name;
    if (r.time >= 0.0f) {
      EXPECT_NEAR(t.time, r.time, 1e-3f) << r.name;
    }
    // The miss distance has a wider tolerance than the time because an error in time grows by the
    // object's speed: 0.001 s at 5 m/s is already 5 mm.
    if (r.found) {
      EXPECT_NEAR(t.miss_distance, r.miss, 1e-2f) << r.name;
    }
    EXPECT_EQ(t.will_hit, r.hit) << r.name;
  }
}

TEST(threat_tests, the_flat_car_test_as_a_table) {
  struct row {
    const char* name;
    vector3 position;
    vector3 velocity;
    bool found;
    float time;
    float miss;
    bool hit;
  };
  // The first row takes 20 m at 10 m/s, so 2 s. Passing 4 m aside is still found, with a time and
  // a miss distance, but is no hit for the radius of 2 m used here.
  const row rows[] = {
      {"20 m off at 10 m/s", {0.0f, 0.0f, -20.0f}, {0.0f, 0.0f, 10.0f}, true, 2.0f, 0.0f, true},
      {"passing 4 m to the side", {4.0f, 0.0f, -20.0f}, {0.0f, 0.0f, 10.0f}, true, 2.0f, 4.0f, false},
      {"moving away", {0.0f, 0.0f, -20.0f}, {0.0f, 0.0f, -10.0f}, false, -1.0f, -1.0f, false},
      {"horizontal speed below 4", {0.0f, 0.0f, -20.0f}, {0.0f, 0.0f, 3.9f}, false, -1.0f, -1.0f, false},
      {"steeply below the human", {0.0f, -10.0f, -4.0f}, {0.0f, 0.0f, 10.0f}, false, -1.0f, -1.0f, false},
  };
  for (const row& r : rows) {
    // The centre is 1 m above the car's position and yet the head-on row expects a miss of 0:
    // height does not enter the miss distance. It still matters for rejection, as the row 10 m
    // below and 4 m off shows.
    incoming_threat t = staged(r.position, r.velocity, {0.0f, 1.0f, 0.0f});
    EXPECT_EQ(threat_flat(&t, r.position, 2.0f), r.found) << r.name;
    EXPECT_NEAR(t.time, r.time, 1e-4f) << r.name;
    EXPECT_NEAR(t.miss_distance, r.miss, 1e-4f) << r.name;
    EXPECT_EQ(t.will_hit, r.hit) << r.name;
  }
}

// A car as the prediction sees it: an automobile of 2 x 1.5 x 4 m with a velocity and a driver.
class stand_in_car : public object {
 public:
  const char* get_class_name() override { return "test_car"; }
  void release() override {}
  void get_local_bbox(vector3* min, vector3* max) override {
    *min = {-1.0f, -0.75f, -2.0f};
    *max = {1.0f, 0.75f, 2.0f};
  }
  // Read through the vehicle services that the fixture installs, so a test moves the car for the
  // prediction by writing this field; no physics body is involved.
  vector3 velocity;
  // Not owned. The prediction tells the player's car from another by this pointer, and null stands
  // for a car without a driver.
  human* driver = nullptr;
};

// A building piece: a 2 m box carried by a body of the test's own.
class stand_in_piece : public object {
 public:
  const char* get_class_name() override { return "test_piece"; }
  void release() override {}
  // The box is centred on the position, unlike the smaller one that give_body puts into the
  // physics world.
  void get_local_bbox(vector3* min, vector3* max) override {
    *min = {-1.0f, -1.0f, -1.0f};
    *max = {1.0f, 1.0f, 1.0f};
  }
};

// The cast is unchecked, so the services built on it may be given nothing but a stand_in_car;
// `car_` is the one vehicle in these scenes.
stand_in_car* as_car(const object* o) { return static_cast<stand_in_car*>(const_cast<object*>(o)); }

// Gravity 0 keeps the rocket on a straight line, so its distance from the character when passing
// is simply its sideways offset.
const char* const ROCKET =
    "<Ammo_Type>projectile</Ammo_Type><Weapon_Class>launcher</Weapon_Class><Projectile_Info><Model>test_item"
    "</Model><Start_Speed>20</Start_Speed><Max_Speed>20</Max_Speed><Gravity>0</Gravity></Projectile_Info>";
// No gravity is given here, unlike in the rocket's row, and the thrown class sets it apart from a
// launcher's round.
const char* const GRENADE =
    "<Ammo_Type>projectile</Ammo_Type><Weapon_Class>thrown_grenade</Weapon_Class><Projectile_Info><Model>test_item"
    "</Model><Start_Speed>10</Start_Speed><Max_Speed>10</Max_Speed></Projectile_Info>";

class threat_scene_test : public awareness_test {
 protected:
  // The physics world is made once for the whole suite, so each case has to take its own bodies
  // out again, which TearDown does.
  static void SetUpTestSuite() { ASSERT_NE(physics_world_init(), nullptr) << thread_scratch_text(); }
  void SetUp() override {
    awareness_test::SetUp();
    character_vehicle_services& vs = character_vehicle_services_get();
    vs.vehicle_velocity = [](object* v) { return as_car(v)->velocity; };
    vs.vehicle_get_driver = [](const object* v) { return as_car(v)->driver; };
    vs.vehicle_has_wheels = [](object*) { return true; };
    vs.vehicle_class = [](object*) { return 0; };
    n_ = thinker();
    car_.type = OBJECT_TYPE_VEHICLE;
    car_.subtype = VEHICLE_SUBTYPE_AUTOMOBILE;
    car_.handle = 0x7a000001;
    ASSERT_TRUE(weapon_rows_load(weapon_record("rocket", 2, ROCKET) + weapon_record("grenade", 3, GRENADE)))
        << thread_scratch_text();
    blast_.radius = 6.0f;
    blast_.knockdown_radius = 3.0f;
    // The weapon row keeps a pointer to a member of this fixture, so the table must be cleared
    // before the fixture is destroyed; TearDown does that as its last step.
    const_cast<weapon_info*>(weapon_info_find("rocket"))->explosion = &blast_;
    weapon_table_hooks_get().explosion_vehicle_damage_max = [](const explosion_info*) { return 100.0f; };
  }
  void TearDown() override {
    // The list can hold projectiles as well as the building piece, so it is walked before the
    // projectiles are destroyed, while its pointers are still good. Setting BODY_NONE keeps a
    // released body from being used through its object afterwards.
    for (object* o : bodies_) {
      physkit_rigid_body_release(o->body);
      o->body = BODY_NONE;
    }
    projectiles_destroy_all();
    // Destroying the projectiles may leave removals queued in the physics world; they are carried
    // out here, while the character world is still up.
    physics_entity_remove_flush();
    weapon_table_hooks_reset();
    character_vehicle_services_reset();
    awareness_test::TearDown();
    weapon_table_main_clear();
  }
  // Makes a 0.2 m box whatever the object's own bounds are, at the object's present position, so
  // the position has to be set before the call. The speed limit of 100 m/s is above every speed
  // used in the tests.
  void give_body(object* o, const vector3& velocity) {
    physkit_body_create_info info;
    physkit_body_init_defaults(&info);
    info.shape_kind = PHYSKIT_SHAPE_KIND_BOX;
    info.box_size = {0.2f, 0.2f, 0.2f};
    info.position = o->position;
    info.max_linear_velocity = 100.0f;
    info.owner = o;
    o->body = physkit_rigid_body_create(info);
    ASSERT_NE(o->body, BODY_NONE);
    // Recording the object makes TearDown release the body; the object itself stays with its
    // owner.
    bodies_.push_back(o);
    physkit_body_set_linear_velocity(o->body, velocity);
  }
  // The offset is counted from the character and not from the world's origin, so the rows read as
  // distances from the target.
  projectile* launch(const char* row, const vector3& offset, const vector3& velocity, uint16_t pflags) {
    projectile* p = projectile_create(OBJECT_HANDLE_NONE, weapon_info_find(row), matrix33(), n_->position + offset,
                                      velocity, {}, 0xffffffffu, zone_);
    EXPECT_NE(p, nullptr) << thread_scratch_text();
    if (!p) return nullptr;
    // A body of the test's own is added only if the creation made none; a second one would replace
    // the first handle.
    if (p->body == BODY_NONE) give_body(p, velocity);
    // Set again for both kinds of body, so the prediction meets the row's exact velocity and not a
    // launch speed from the weapon row.
    physkit_body_set_linear_velocity(p->body, velocity);
    // The flags are replaced as a whole: a row with 0 is certain to have no power, whatever the
    // creation set.
    p->pflags = pflags;
    return p;
  }
  incoming_threat predict(object* o) {
    incoming_threat t;
    threat_predict(&t, o, n_);
    return t;
  }

  npc* n_ = nullptr;
  stand_in_car car_;
  stand_in_piece piece_;
  explosion_info blast_;
  std::vector<object*> bodies_;
};

TEST_F(threat_scene_test, cars_by_speed_driver_and_direction_as_a_table) {
  // The two drivers stand 30 and 40 m away and never sit in the car; they matter solely as the
  // answer to who drives it.
  npc* other = thinker({30.0f, 0.0f, 0.0f});
  player* p = local_player({40.0f, 0.0f, 0.0f});
  ASSERT_NE(p, nullptr);
  n_->team = p->team;  // a pedestrian friendly to the player
  struct row {
    const char* name;
    bool player_drives;
    float ahead;  // the car on the pedestrian's -z side, driving at it along +z
    float speed;
    bool threat;
    float predicted_speed;
  };
  // Within 10 m the player's car is taken as three times as fast, up to 15: 4 m/s counts as 12,
  // and 6 would be 18 but is capped. At 11 m the 4 m/s stay as they are and are too slow, just
  // like those of the NPC's car.
  const row rows[] = {
      {"an NPC's car at 4 m/s", false, 8.0f, 4.0f, false, 4.0f},
      {"an NPC's car at 6 m/s, 8 m off", false, 8.0f, 6.0f, true, 6.0f},
      {"the player's car at 4 m/s within 10 m: as fast as 12", true, 8.0f, 4.0f, true, 12.0f},
      {"the player's car at 6 m/s within 10 m: capped at 15", true, 8.0f, 6.0f, true, 15.0f},
      {"the player's car at 4 m/s 11 m off: a slow car", true, 11.0f, 4.0f, false, 4.0f},
      {"an NPC's car at 8 m/s driving away", false, 8.0f, -8.0f, false, 8.0f},
  };
  for (const row& r : rows) {
    car_.position = n_->position - vector3{0.0f, 0.0f, r.ahead};
    // The speed is signed, negative for driving away, while the prediction reports its size: -8
    // comes back as 8 with no threat.
    car_.velocity = {0.0f, 0.0f, r.speed};
    car_.driver = r.player_drives ? static_cast<human*>(p) : other;
    const incoming_threat t = predict(&car_);
    EXPECT_EQ(t.time >= 0.0f, r.threat) << r.name;
    EXPECT_EQ(t.will_hit, r.threat) << r.name;
    EXPECT_NEAR(t.speed, r.predicted_speed, 1e-4f) << r.name;
  }
}

TEST_F(threat_scene_test, falling_pieces_are_tested_from_above_and_not_far_below) {
  piece_.type = OBJECT_TYPE_MOVER;
  piece_.handle = 0x7a000002;
  vector3 centre;
  human_get_center_point(n_, &centre);
  // Measured from the character's centre, so a piece starting at rest takes exactly 1 s, as 4.9
  // t^2 = 4.9.
  piece_.position = centre + vector3{0.0f, 4.9f, 0.0f};
  give_body(&piece_, {});
  incoming_threat t = predict(&piece_);
  EXPECT_TRUE(t.will_hit) << "debris falling from straight above";
  EXPECT_NEAR(t.time, 1.0f, 1e-3f);
  // The human on a roof: the piece 10 m below and 2 m aside rises towards it.
  piece_.position = centre + vector3{2.0f, -10.0f, 0.0f};
  // The object and its body are moved together; otherwise the prediction could combine the new
  // place of one with the old place of the other.
  physkit_body_set_position(piece_.body, piece_.position);
  // 14 m/s upwards reaches 14 x 14 / 19.6 = 10 m, just the height of the centre. The arc therefore
  // does come up to the human, and it is the rule for pieces far below that has to turn it down.
  physkit_body_set_linear_velocity(piece_.body, {0.0f, 14.0f, 0.0f});
  t = predict(&piece_);
  EXPECT_FALSE(t.will_hit) << "a piece far below a human on a roof";
  EXPECT_EQ(t.time, -1.0f);
}

TEST_F(threat_scene_test, rounds_and_grenades_as_a_table) {
  struct row {
    const char* name;
    const char* weapon;
    vector3 offset;
    vector3 velocity;
    uint16_t pflags;
    bool hit;
  };
  const uint16_t powered = PROJECTILE_F_PROPELLED;
  // The rows at 4 and 6 m lie on either side of the 5 m allowed to a powered rocket, and both
  // start 20 m back. The last starts 5 m past the character and moves on.
  const row rows[] = {
      {"a grenade lying still beside the character", "grenade", {1.0f, 0.1f, 0.0f}, {}, 0, false},
      {"a rocket under power passing 4 m wide: inside its 5 m",
       "rocket",
       {4.0f, 1.0f, -20.0f},
       {0.0f, 0.0f, 20.0f},
       powered,
       true},
      {"a rocket under power passing 6 m wide", "rocket", {6.0f, 1.0f, -20.0f}, {0.0f, 0.0f, 20.0f}, powered, false},
      {"a rocket flying away", "rocket", {0.0f, 1.0f, 5.0f}, {0.0f, 0.0f, 20.0f}, powered, false},
  };
  for (const row& r : rows) {
    // Earlier projectiles stay in the world until TearDown, but each prediction is made for the
    // one just launched.
    projectile* p = launch(r.weapon, r.offset, r.velocity, r.pflags);
    ASSERT_NE(p, nullptr) << r.name;
    const incoming_threat t = predict(p);
    EXPECT_EQ(t.will_hit, r.hit) << r.name;
    // Picks out the grenade at rest, the one row without speed along z; with nothing moving there
    // is no time of arrival.
    if (r.velocity.z == 0.0f) {
      EXPECT_EQ(t.time, -1.0f) << r.name;
    }
  }
}

TEST_F(threat_scene_test, the_danger_passes_estimate_forwards_to_the_prediction) {
  car_.position = n_->position - vector3{0.0f, 0.0f, 8.0f};
  car_.velocity = {0.0f, 0.0f, 4.0f};
  ai_threat_estimate e;
  ASSERT_TRUE(threat_estimate(&car_, n_, &e));
  EXPECT_FALSE(e.will_hit) << "a slow car is no threat";
  EXPECT_EQ(e.time, -1.0f);
  // The estimate reports motion separately from danger: at 4 m/s the car moves and is still no
  // threat.
  EXPECT_TRUE(e.moving);
  car_.velocity = {0.0f, 0.0f, 8.0f};
  // The same record is used again, so the call must overwrite the earlier -1: 8 m at 8 m/s gives 1
  // s.
  ASSERT_TRUE(threat_estimate(&car_, n_, &e));
  EXPECT_TRUE(e.will_hit);
  EXPECT_NEAR(e.time, 1.0f, 1e-3f);
  // False means that there was no object to judge, which differs from true with will_hit false,
  // the answer for a harmless one.
  EXPECT_FALSE(threat_estimate(nullptr, n_, &e));
}

}  // namespace
}  // namespace threat_prediction_cases
