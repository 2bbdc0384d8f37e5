/*
 * Feeds hand-made contact events to the building contact hooks and reads the resulting requests
 * straight from the destruction queue. In the first fixture the hooks answer from collision_world,
 * so a test sets movement type and mass there and reads back what the heavy rule applied. The
 * second fixture uses real destroyable shapes, for the link walk and the default heavy rule.
 * Queue, hooks and match state are global, so what a test installs has to be taken out again.
 */
#include "destruction/collision_requests.h"

#include <gtest/gtest.h>

#include "app/match_state.h"
#include "base/timestamp.h"
#include "destruction/building_runtime.h"
#include "destruction/destruction_network.h"
#include "destruction/destruction_queue.h"
#include "destruction/zvk_mover.h"
#include "multi/destruction_frames.h"
#include "physics/contact_listeners.h"
#include "services/multiplayer_services.h"
#include "tests/destruction/destroyable_fixture.h"
#include "world/object.h"

namespace {

class part_object : public object {
 public:
  const char* get_class_name() override { return "part"; }
  void release() override {}
};

// Statics, because the hook lambdas capture nothing. They outlive a test, unlike the fixture's
// members, so SetUp puts each one back.
struct collision_world {
  static inline int mtype = 1;
  static inline float mass = 1000.0f;
  static inline uint32_t heavy_class = 0;
  static inline int timer = 0, slice = 0;
};

class collision_requests_test : public ::testing::Test {
 protected:
  void SetUp() override {
    destruction_queue_reset();
    collision_world::mtype = 1;
    collision_world::mass = 1000.0f;
    collision_world::heavy_class = 0;
    collision_world::timer = collision_world::slice = 0;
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
    // Answers for one order only: key 1 on the first object and key 2 on the second. Keys 1 and 3
    // count as separate buildings.
    hooks.joined = [](object* a, uint32_t ka, object* b, uint32_t kb) {
      return a->type == 2 && b->type == 2 && ka == 1 && kb == 2;
    };
    hooks.apply_heavy = [](object*, uint32_t c, int t, int s) {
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
    // The addresses of two ints serve as distinct shape identities; nothing these tests reach may
    // read through them.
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
  // Key 7 goes but key 8 still touches, so the request stands. Once the second is gone too it is
  // marked invalid, yet it stays in the queue, where r can still be read.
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
  // With equal masses and a at rest the common velocity is -1 m/s, so each side moves at 1 m/s
  // against it: 0.5 * (100 + 100) = 100, times the factor 100 gives 10000. At -0.5 m/s each side
  // has 0.25 m/s left, which gives 625 and counts as weak. An infinite speed makes the function
  // return false.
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

// A mass of 60000 gives 0x4 and 300000 gives 0xC, that is 0x4 and 0x8 together; 50000 still gives
// nothing. With movement type 0 even 300000 gives no class.
TEST_F(collision_requests_test, heavy_dynamic_buildings_get_their_flags_and_timers) {
  struct {
    int mtype;
    float mass;
    uint32_t heavy;
    int timer, slice;
  } cases[] = {
      {1, 300000.0f, 0xC, 30000, 1500}, {1, 60000.0f, 0x4, 10000, 0}, {1, 50000.0f, 0, 0, 0}, {0, 300000.0f, 0, 0, 0}};
  for (auto c : cases) {
    collision_world::mtype = c.mtype;
    collision_world::mass = c.mass;
    // Without this reset, a case that applies nothing would be judged by the timer and slice of
    // the case before it.
    collision_world::heavy_class = 0;
    collision_world::timer = collision_world::slice = 0;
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

TEST_F(collision_requests_test, a_building_key_naming_no_piece_and_an_unchecked_vehicle_in_a_match_make_no_request) {
  // piece_of hands 0xffff on as 65535, not as a negative number. The contact is kept all the same
  // and just makes no request.
  EXPECT_TRUE(building_contact_hook(contact(&building_, &crate_, 0xffff, 7)));
  EXPECT_EQ(destruction_queue_count(), 0);
  part_object truck;
  truck.type = 3;
  truck.handle = 23;
  g_multi_match.network_mode = 1;
  g_multi_match.host = 1;
  multiplayer_services_get().vehicle_damage_allowed = multi_vehicle_damage_allowed;
  g_destruction_frames.vehicle_damage_allowed = false;
  EXPECT_TRUE(building_contact_hook(contact(&building_, &truck, 5, 7)));
  EXPECT_EQ(destruction_queue_count(), 0);
  g_destruction_frames.vehicle_damage_allowed = true;
  EXPECT_TRUE(building_contact_hook(contact(&building_, &truck, 5, 7)));
  EXPECT_EQ(destruction_queue_count(), 1);
  // TearDown does not touch these globals, so they are put back here. The checks above are
  // EXPECTs, which lets a failed one still get this far.
  g_multi_match = multi_match_state{};
  destruction_frames_reset();
  multiplayer_services_reset();
}

TEST_F(collision_requests_test, the_contact_is_kept_in_the_building_frame) {
  building_.position = {10, 0, 0};
  building_.orientation.right = {0, 0, -1};  // a quarter turn about y
  building_.orientation.forward = {1, 0, 0};
  building_contact_event e = contact(&building_, &crate_, 5, 7);
  e.position = {12, 1, 0};
  e.normal = {1, 0, 0};
  ASSERT_TRUE(building_contact_hook(e));
  ASSERT_EQ(destruction_queue_count(), 1);
  // Seen from the building's origin the contact lies at (2, 1, 0). Projected on forward (1, 0, 0)
  // that gives z = 2, the height 1 stays y, and the normal turns into +z. Leaving out the origin
  // would give z = 12.
  const destruction_request& r = *destruction_queue_at(0);
  EXPECT_FLOAT_EQ(r.position.y, 1.0f);
  EXPECT_FLOAT_EQ(r.position.z, 2.0f);
  EXPECT_FLOAT_EQ(r.direction.z, 1.0f);
}

// Two fragments of one grid building, with the real link walk.
class joined_pieces_test : public destroyable_test {};

TEST_F(joined_pieces_test, only_links_with_flag_0x01_join_the_parts_of_one_building) {
  const destroyable_base* base = load_grid("joined", 3, 1, 1);
  ASSERT_NE(base, nullptr);
  zvk_mover a, b, c;
  for (zvk_mover* m : {&a, &b, &c}) {
    m->type = 2;
    m->subtype = 1;
  }
  a.shape = destroyable_shape_create(base, 9);
  b.shape = destroyable_shape_create(base, 9);
  c.shape = destroyable_shape_create(base, 10);
  ASSERT_TRUE(a.shape && b.shape && c.shape);
  ASSERT_GE(base->link_count, 2u);
  // The links belong to the base that all three shapes share, so one changed flag counts for a, b
  // and c at once. Flag 1 is cleared everywhere first, to show that a link alone does not join.
  destroyable_link* links = const_cast<destroyable_link*>(base->links);
  for (uint32_t i = 0; i < base->link_count; ++i) links[i].flags &= ~1;
  EXPECT_FALSE(building_pieces_joined(&a, 0, &b, 1));
  for (uint32_t i = 0; i < base->link_count; ++i) {
    if ((links[i].piece_a == 0 && links[i].piece_b == 1) || (links[i].piece_a == 1 && links[i].piece_b == 0)) {
      links[i].flags |= 1;
    }
  }
  EXPECT_TRUE(building_pieces_joined(&a, 0, &b, 1));
  EXPECT_TRUE(building_pieces_joined(&b, 1, &a, 0));
  EXPECT_FALSE(building_pieces_joined(&a, 0, &b, 2));       // not linked
  EXPECT_FALSE(building_pieces_joined(&a, 0, &c, 1));       // another building
  EXPECT_FALSE(building_pieces_joined(&a, 0, &b, 0xffff));  // no piece
  for (uint32_t i = 0; i < base->link_count; ++i) links[i].flags &= ~1;
}

// The one heavy-impact rule the collision path installs by default: the shape's flags, its timer,
// and for a very heavy dynamic building its slice time.
TEST_F(joined_pieces_test, the_building_movers_answers_mark_a_heavy_dynamic_shape_with_its_timer) {
  const destroyable_base* base = load_grid("heavy", 2, 1, 1);
  ASSERT_NE(base, nullptr);
  collision_requests_install();
  const struct {
    float mass;
    uint32_t flags;
    int min_timer_ms;
    bool sliced;
  } cases[] = {{300000.0f, SHAPE_HEAVY | SHAPE_VERY_HEAVY, 20000, true}, {60000.0f, SHAPE_HEAVY, 5000, false}};
  for (const auto& c : cases) {
    zvk_mover m;
    m.type = 2;
    m.subtype = 1;
    m.mtype = 1;
    m.handle = 0x7700;
    m.shape = destroyable_shape_create(base, 11);
    ASSERT_NE(m.shape, nullptr);
    destroyable_shape_set_piece(m.shape, 0, true);
    m.shape->total_mass = c.mass;
    ASSERT_EQ(building_heavy_class(&m), c.flags) << c.mass;
    building_set_heavy(&m, building_heavy_class(&m));
    EXPECT_EQ(m.shape->flags & (SHAPE_HEAVY | SHAPE_VERY_HEAVY), c.flags) << c.mass;
    // The timer is already running, so only a lower bound is tested: 20000 and 5000 against the
    // 30000 and 10000 handed over in the heavy test above.
    EXPECT_GT(timestamp_time_left(m.shape->timer), c.min_timer_ms) << c.mass;
    const building_runtime* r = building_runtime_find(&m);
    EXPECT_EQ(r && timestamp_valid(r->slice_time), c.sliced) << c.mass;
    // The next round's mover has the same handle and may get the same address. A record left from
    // the 300000 case could then show a slice time in the 60000 case, which expects none.
    building_runtime_forget(&m);
    destroyable_shape_release(m.shape);
    m.shape = nullptr;
  }
  // This fixture does not run the TearDown of collision_requests_test, so the installed hooks are
  // removed by hand.
  collision_request_hooks_install(nullptr);
  contact_building_hooks_install(nullptr);
}

}  // namespace
