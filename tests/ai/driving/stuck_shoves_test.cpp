// A stuck car's shoves under a driven clock: once stuck, what lies under its slab takes 250, 500
// and 50,000 damage a second apart from 3 s on and is then marked broken; moving 6 m from the
// stuck point starts the count again; the push boost is taken back once the car leaves its road's
// 5 m band. A yielding driver waits on the brake.
#include <gtest/gtest.h>

#include <vector>

#include "ai/driving/drive_record.h"
#include "ai/driving/route_nodes.h"
#include "ai/driving/speed_steering.h"
#include "ai/npc_ai_info.h"
#include "base/clock.h"
#include "characters/ai_services.h"
#include "destruction/general_mover.h"
#include "physics/collision_damage.h"
#include "physics/vehicle_contact.h"
#include "tests/ai/real_ai_records.h"
#include "tests/vehicles/object/vehicle_fixture.h"
#include "tests/world/level_objects/road_fixture.h"
#include "vehicles/ai_drive_record.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_push_strength.h"
#include "vehicles/vehicle_world.h"
#include "world/object_pool.h"
#include "world/object_type_registry.h"

namespace {

void advance_ms(int ms) { game_clock_advance(int64_t{ms} * 1000, int64_t{ms} * 1000); }

// A general mover that notes the damage it takes.
class noted_crate : public general_mover {
 public:
  const char* get_class_name() override { return "test_noted_crate"; }
  void release() override;
  bool serialize_prop_block(prop_block* block, bool read) override { return object::serialize_prop_block(block, read); }
  bool stream_in_out(bool in) override { return object::stream_in_out(in); }
  void on_destroy() override { object::on_destroy(); }
  void set_transform(const vector3& p, const matrix33& o, bool move_body) override {
    object::set_transform(p, o, move_body);
  }
  void update_render() override {}
  void get_local_bbox(vector3* min, vector3* max) override {
    *min = {-0.5f, -0.5f, -0.5f};
    *max = {0.5f, 0.5f, 0.5f};
  }
  bool take_hit(object_handle, float damage, const vector3*, const vector3*, object_handle, int, int) override {
    hits.push_back(damage);
    return true;
  }
  std::vector<float> hits;
};

object_class_pool<noted_crate, 2>& crate_pool() {
  static object_class_pool<noted_crate, 2> pool("test noted crates");
  return pool;
}
void noted_crate::release() {
  hits.clear();
  gm_flags = 0;
  crate_pool().give_back(this);
}

// The crate class's id (registered on first use), 0 when the registration was refused.
uint32_t crate_class() {
  static uint32_t id = 0;
  static const bool registered = object_type_registry_register(
      &id, "test_noted_crate", [] { return static_cast<object*>(crate_pool().take()); },
      [](uint8_t* type, uint8_t* subtype) {
        *type = OBJECT_TYPE_MOVER;
        *subtype = 0;
      },
      [] { return 0; }, [] { return "test_noted_crate"; }, 0, 2);
  return registered ? id : 0;
}

// The demo car on a straight road, and a crate wedged under its front (inside the slab at its
// lowest point).
class stuck_shoves_test : public vehicle_world_test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(world_classes_register()) << thread_scratch_text();
    road_network_wiring_install_hooks();
    vehicle_world_test::SetUp();
    path_roads_world_load();
    ASSERT_NE(crate_class(), 0u) << thread_scratch_text();
    std::vector<road_node_spec> nodes;
    for (float x : {0.0f, 50.0f, 100.0f})
      nodes.push_back({{x, 0.0f, 0.0f}, {50.0f / 3.0f / PATH_ROAD_TANGENT_SCALE, 0, 0}});
    prop_block block;
    road_block(&block, nodes, {});
    road_ = path_road_from_object(object_create(w_, class_id("object_path_road"), &block, zone_, OBJECT_HANDLE_NONE));
    ASSERT_NE(road_, nullptr) << thread_scratch_text();
    car_ = make("automobile", "test_car", {20.0f, 0.6f, 0.0f});
    ASSERT_NE(car_, nullptr) << message();
    stream_in(car_);
    car_->ai_drive.request.road = road_->handle;
    // A living driver with its AI record (the drive step reads what it does): the housekeeping
    // keeps the route (and the road it names).
    use_real_ai_records();
    object* driver = create("npc", car_->position + vector3{0, 0, 3}, zone_);
    ASSERT_NE(driver, nullptr) << thread_scratch_text();
    car_->driver_handle = driver->handle;
    vector3 lo, hi;
    car_->get_local_bbox(&lo, &hi);
    crate_ = static_cast<noted_crate*>(create_at(crate_class(), car_->position + vector3{0, lo.y + 0.4f, hi.z - 1.0f}));
    ASSERT_NE(crate_, nullptr);
  }
  void TearDown() override {
    vehicle_world_test::TearDown();
    physics_vehicle_services_reset();
    character_ai_services_reset();
    nav_hooks_reset();
  }

  object* create_at(uint32_t class_id, const vector3& at) {
    prop_block block;
    prop_block_place(&block, at);
    return object_create(w_, class_id, &block, zone_, OBJECT_HANDLE_NONE);
  }

  // Stuck for longer than 3 s: the next update starts the back-up.
  void stuck_now() {
    timestamp_set(car_->ai_drive.stuck_since, -(DRIVE_STUCK_MS + 100));
    EXPECT_TRUE(ai_drive_stuck_update(car_)) << "backing up";
    ASSERT_TRUE(timestamp_valid(car_->ai_drive.backup_since));
  }

  object_path_road* road_ = nullptr;
  vehicle* car_ = nullptr;
  noted_crate* crate_ = nullptr;
};

TEST_F(stuck_shoves_test, the_shoves_of_a_blocking_mover_escalate_a_second_apart_and_end_broken) {
  stuck_now();
  const ai_drive_record& r = car_->ai_drive;
  EXPECT_FLOAT_EQ(r.push_boost, 1.0f) << "stuck on its road: the push is boosted";
  advance_ms(DRIVE_SHOVE_FIRST_MS - 50);
  ai_drive_stuck_update(car_);
  EXPECT_TRUE(crate_->hits.empty()) << "no shove before 3 s";
  const std::vector<float> expected = {250.0f, 500.0f, 50000.0f};
  advance_ms(100);
  for (size_t i = 0; i < expected.size(); ++i) {
    ai_drive_stuck_update(car_);
    ASSERT_EQ(crate_->hits.size(), i + 1);
    EXPECT_FLOAT_EQ(crate_->hits[i], expected[i]);
    EXPECT_EQ(r.shove_count, static_cast<int>(i) + 1);
    advance_ms(DRIVE_SHOVE_EVERY_MS / 2);
    ai_drive_stuck_update(car_);
    EXPECT_EQ(crate_->hits.size(), i + 1) << "a second between shoves";
    advance_ms(DRIVE_SHOVE_EVERY_MS / 2);
  }
  EXPECT_EQ(crate_->gm_flags & GM_BREAK, 0u);
  ai_drive_stuck_update(car_);
  EXPECT_NE(crate_->gm_flags & GM_BREAK, 0u) << "the fourth shove breaks it";
  EXPECT_EQ(crate_->hits.size(), expected.size());
  EXPECT_EQ(r.shove_count, DRIVE_SHOVE_LEVELS);
  // Moving 6 m from the stuck point starts the count again.
  car_->set_transform(car_->position + vector3{-6.1f, 0, 0}, car_->orientation, false);
  ai_drive_stuck_update(car_);
  EXPECT_EQ(r.shove_count, 0);
  EXPECT_FALSE(timestamp_valid(r.shove_timer));
}

TEST_F(stuck_shoves_test, the_push_boost_lasts_while_the_car_keeps_within_its_roads_5_m_band) {
  const struct {
    float off_road;
    bool kept;
  } rows[] = {{4.9f, true}, {5.1f, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.off_road);
    car_->set_transform({20, 0.6f, 0}, car_->orientation, false);
    drive_push_boost_end(car_);
    stuck_now();
    ASSERT_FLOAT_EQ(car_->ai_drive.push_boost, 1.0f);
    car_->set_transform({20, 0.6f, row.off_road}, car_->orientation, false);
    ai_drive_housekeeping(car_);
    EXPECT_EQ(car_->ai_drive.push_boost > 0.0f, row.kept);
    EXPECT_EQ(timestamp_valid(car_->ai_drive.shove_timer), row.kept);
    car_->ai_drive.backup_since = timestamp{};
  }
}

// The boost is the car's push strength: it leans on a movable crate twice as hard (the crate's
// contact sees half the car's share) and, stuck again while boosted, three times; the strength
// goes back to 1 when the boost timer runs out, when the car leaves its road's band and when a new
// driver's record starts.
TEST_F(stuck_shoves_test, the_push_boost_is_the_cars_push_strength_until_it_is_taken_back) {
  physics_vehicle_services_get().state_of = vehicle_state_of;
  const struct {
    const char* what;
    void (*take_back)(vehicle* car);
  } rows[] = {
      {"the boost timer runs out",
       [](vehicle* car) {
         advance_ms(DRIVE_PUSH_BOOST_MS + 100);
         ai_drive_stuck_update(car);
       }},
      {"the car leaves its road's band",
       [](vehicle* car) {
         car->set_transform({20, 0.6f, 5.5f}, car->orientation, false);
         ai_drive_housekeeping(car);
       }},
      {"a new driver's record", [](vehicle* car) { ai_drive_reset(car); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    car_->set_transform({20, 0.6f, 0}, car_->orientation, false);
    car_->ai_drive.request.road = road_->handle;
    ASSERT_EQ(vehicle_push_strength(car_), 1.0f);
    stuck_now();
    EXPECT_EQ(vehicle_push_strength(car_), 2.0f);
    // The contact handler scales the car's side against the crate once it moves fast enough.
    car_->contact.physics_velocity = {0, 0, 5.0f};
    const object_handle pair[2] = {crate_->handle, car_->handle};
    float factors[2] = {};
    ASSERT_TRUE(mover_vehicle_mass_scaling(factors, pair, 0));
    EXPECT_FLOAT_EQ(factors[1], 0.5f);
    EXPECT_FLOAT_EQ(factors[0], 1.0f);
    // Stuck again while the boost runs: one step more.
    car_->ai_drive.backup_since = timestamp{};
    stuck_now();
    EXPECT_EQ(vehicle_push_strength(car_), 3.0f);
    ASSERT_TRUE(mover_vehicle_mass_scaling(factors, pair, 0));
    EXPECT_FLOAT_EQ(factors[1], 1.0f / 3.0f);
    row.take_back(car_);
    EXPECT_EQ(car_->ai_drive.push_boost, 0.0f);
    EXPECT_EQ(vehicle_push_strength(car_), 1.0f);
    EXPECT_FALSE(car_->contact.mass_scale_active) << "the boosted flag is cleared";
    EXPECT_FALSE(mover_vehicle_mass_scaling(factors, pair, 0)) << "the crate meets the car's own mass";
    car_->contact.physics_velocity = {};
    car_->ai_drive.backup_since = timestamp{};
  }
}

}  // namespace

// A driver that yields (to a person on its road, to a car at a junction) waits: while its yield
// time runs the car on its route is held (the pedals then hold the brake).
TEST_F(stuck_shoves_test, a_yielding_driver_is_held_until_its_yield_time_runs_out) {
  ai_drive_record& r = car_->ai_drive;
  route_node* route = route_node_straight(car_->position, car_->position + vector3{60.0f, 0.0f, 0.0f}, false);
  ASSERT_NE(route, nullptr);
  ai_drive_set_route(&r, route);
  ai_drive_set_mode(&r, AI_DRIVE_MODE_ON);
  ai_drive_step(car_, 1.0f / 30.0f);
  ASSERT_EQ(r.mode, AI_DRIVE_MODE_ON) << "drives along the route";
  EXPECT_FALSE(r.drive_flags & AI_DRIVE_HELD);
  EXPECT_FALSE(ai_drive_yielding(&r));
  timestamp_set(r.yield_until, 1500);
  EXPECT_TRUE(ai_drive_yielding(&r));
  ai_drive_step(car_, 1.0f / 30.0f);
  EXPECT_TRUE(r.drive_flags & AI_DRIVE_HELD);
  advance_ms(1600);
  EXPECT_FALSE(ai_drive_yielding(&r));
  ai_drive_step(car_, 1.0f / 30.0f);
  EXPECT_FALSE(r.drive_flags & AI_DRIVE_HELD) << "the yield time has run out";
}
