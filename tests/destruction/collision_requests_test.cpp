#include "destruction/collision_requests.h"

#include <gtest/gtest.h>

#include "destruction/destruction_queue.h"
#include "physics/contact_listeners.h"
#include "world/object.h"

namespace {

class part_object : public object {
 public:
  const char* get_class_name() override { return "part"; }
  void release() override {}
};

struct collision_world {
  static inline int mtype = 1;
  static inline float mass = 1000.0f;
  static inline int heavy_class = 0, timer = 0, slice = 0;
};

class collision_requests_test : public ::testing::Test {
 protected:
  void SetUp() override {
    destruction_queue_reset();
    collision_world::mtype = 1;
    collision_world::mass = 1000.0f;
    collision_world::heavy_class = collision_world::timer = collision_world::slice = 0;
    building_.type = 2;
    building_.subtype = 1;
    building_.handle = 20;
    fragment_.type = 2;
    fragment_.subtype = 1;
    fragment_.handle = 21;
    crate_.type = 6;
    crate_.handle = 22;
    collision_request_hooks hooks;
    hooks.mtype = [](object*) { return collision_world::mtype; };
    hooks.shape_mass = [](object*) { return collision_world::mass; };
    hooks.piece_of = [](object*, uint32_t key) { return int(key); };
    hooks.joined = [](object* a, uint32_t ka, object* b, uint32_t kb) {
      return a->type == 2 && b->type == 2 && ka == 1 && kb == 2;
    };
    hooks.apply_heavy = [](object*, int c, int t, int s) {
      collision_world::heavy_class = c;
      collision_world::timer = t;
      collision_world::slice = s;
    };
    collision_request_hooks_install(&hooks);
  }
  void TearDown() override {
    collision_request_hooks_install(nullptr);
    destruction_queue_reset();
  }
  building_contact_event contact(object* a, object* b, uint32_t ka, uint32_t kb) {
    building_contact_event e;
    e.owner[0] = a;
    e.owner[1] = b;
    e.key[0] = ka;
    e.key[1] = kb;
    e.shape[0] = reinterpret_cast<const kit_shape*>(&shape_a_);
    e.shape[1] = reinterpret_cast<const kit_shape*>(&shape_b_);
    return e;
  }
  part_object building_, fragment_, crate_;
  int shape_a_ = 0, shape_b_ = 0;
};

TEST_F(collision_requests_test, joined_fragments_of_one_building_pass_through_and_make_no_request) {
  EXPECT_FALSE(building_contact_hook(contact(&building_, &fragment_, 1, 2)));
  EXPECT_EQ(destruction_queue_count(), 0);
  EXPECT_TRUE(building_contact_hook(contact(&building_, &fragment_, 1, 3)));  // not joined: two buildings
  ASSERT_EQ(destruction_queue_count(), 1);
  EXPECT_EQ(destruction_queue_at(0)->kind, DESTRUCTION_COLLISION_PAIR);
}

TEST_F(collision_requests_test, removing_the_last_touched_key_invalidates_the_request) {
  ASSERT_TRUE(building_contact_hook(contact(&building_, &crate_, 5, 7)));
  ASSERT_TRUE(building_contact_hook(contact(&building_, &crate_, 5, 8)));  // same piece: merged, second key
  ASSERT_EQ(destruction_queue_count(), 1);
  destruction_request* r = destruction_queue_at(0);
  EXPECT_EQ(r->kind, DESTRUCTION_COLLISION);
  EXPECT_EQ(r->target, building_.handle);
  EXPECT_EQ(r->part_count, 2);
  building_contact_removed_hook(contact(&building_, &crate_, 5, 7));
  EXPECT_EQ(r->flags & REQUEST_INVALID, 0);
  building_contact_removed_hook(contact(&building_, &crate_, 5, 8));
  EXPECT_NE(r->flags & REQUEST_INVALID, 0);
}

TEST_F(collision_requests_test, impact_energy_counts_motion_against_the_common_velocity) {
  collision_summary s;
  s.a = &building_;
  s.b = &crate_;
  s.mass_a = s.mass_b = 100.0f;
  s.velocity_b = {0, -2, 0};
  ASSERT_TRUE(collision_impact_energy(&s));
  EXPECT_FLOAT_EQ(s.energy, 0.5f * (100.0f + 100.0f) * 100.0f);
  EXPECT_FALSE(s.weak);
  s.velocity_b = {0, -0.5f, 0};
  ASSERT_TRUE(collision_impact_energy(&s));
  EXPECT_TRUE(s.weak);
  s.velocity_b = {0, std::numeric_limits<float>::infinity(), 0};
  EXPECT_FALSE(collision_impact_energy(&s));
}

TEST_F(collision_requests_test, heavy_dynamic_buildings_get_their_flags_and_timers) {
  struct {
    int mtype;
    float mass;
    int heavy, timer, slice;
  } cases[] = {
      {1, 300000.0f, 0xC, 30000, 1500}, {1, 60000.0f, 0x4, 10000, 0}, {1, 50000.0f, 0, 0, 0}, {0, 300000.0f, 0, 0, 0}};
  for (auto c : cases) {
    collision_world::mtype = c.mtype;
    collision_world::mass = c.mass;
    collision_world::heavy_class = collision_world::timer = collision_world::slice = 0;
    EXPECT_EQ(building_heavy_class(&building_), c.heavy) << c.mass;
    building_set_heavy(&building_, building_heavy_class(&building_));
    EXPECT_EQ(collision_world::timer, c.timer) << c.mass;
    EXPECT_EQ(collision_world::slice, c.slice) << c.mass;
  }
}

TEST_F(collision_requests_test, a_hit_from_a_vehicle_or_on_a_fixed_building_is_strong) {
  collision_world::mtype = 0;
  ASSERT_TRUE(building_contact_hook(contact(&building_, &crate_, 5, 7)));
  ASSERT_EQ(destruction_queue_count(), 1);
  EXPECT_NE(destruction_queue_at(0)->flags & REQUEST_STRONG, 0);
}

}  // namespace
