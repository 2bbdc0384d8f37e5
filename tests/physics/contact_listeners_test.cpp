/*
 * Drives the contact code at two levels: by direct calls on bare owner objects, and through a
 * stepped kit world in which a crate falls onto a fixed box. Contact points gather into per-pair
 * records during a step, and contact_records_process hands them to handlers chosen by object type.
 * Touches follow a second path, where begins and ends are counted per pair, reported as events and
 * kept in rings that outlast the step. The handler tables, touch pool and step flag are shared
 * global state, so the fixtures and tests put back what they change.
 */
#include "physics/contact_listeners.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "destruction/collision_requests.h"
#include "destruction/destruction_queue.h"
#include "physics/collision_filter.h"
#include "physics/physics_tweaks.h"
#include "physics_fixture.h"
#include "platform/physics/kit_world.h"

namespace {

// A contact at the given x with its normal along +y. The x value tells points apart in the checks,
// and the one-sided normal shows whether a record has been swapped.
contact_point point_at(float x) {
  contact_point p;
  p.position = {x, 0, 0};
  p.normal = {0, 1, 0};
  return p;
}

std::vector<touch_event> g_touches;
void record_touch(const touch_event& e) { g_touches.push_back(e); }

class contact_buffer_test : public physics_test {
 protected:
  // Both owners start as type 4, so their pair uses the table slot that TearDown clears. Their
  // handles differ because the ring checks identify objects by handle.
  void SetUp() override {
    physics_test::SetUp();
    contact_record_points_clear();
    touch_pool_init();
    g_touches.clear();
    a_.type = b_.type = 4;
    a_.handle = 1;
    b_.handle = 2;
  }
  // The touch table and the step flag outlive the fixture, so a listener or a raised flag left
  // behind would change how the next test's touches are delivered.
  void TearDown() override {
    contact_record_points_clear();
    contact_touch_table()[collision_pair_index(4, 4)] = {};
    physics_in_step = 0;
    physics_test::TearDown();
  }
  owner_object a_, b_;
};

// The order of the two types does not matter: the index is larger * (larger + 1) / 2 + smaller.
// For 3 and 2 that is 6 + 2 = 8, and for 52 and 52 it is 1378 + 52 = 1430. A type outside 0 to 52
// gives 0, the same slot as the pair 0, 0.
TEST_F(contact_buffer_test, pair_index_covers_the_triangle_and_maps_outsiders_to_zero) {
  struct {
    int a, b, index;
  } cases[] = {{0, 0, 0}, {0, 1, 1}, {1, 1, 2}, {3, 2, 8}, {2, 3, 8}, {52, 52, 1430}, {53, 0, 0}, {-1, 4, 0}};
  for (auto c : cases) EXPECT_EQ(collision_pair_index(c.a, c.b), c.index) << c.a << "," << c.b;
}

TEST_F(contact_buffer_test, a_fifth_point_starts_a_second_record_and_a_full_buffer_uses_the_local_record) {
  // A record holds four points, so the fifth for the same pair, at x = 4, opens record 1 as its
  // first point.
  for (int i = 0; i < 5; ++i) contact_record_add_point(&a_, &b_, point_at(float(i)), nullptr);
  ASSERT_EQ(contact_record_count(), 2);
  EXPECT_EQ(contact_record_at(0)->point_count, 4);
  EXPECT_EQ(contact_record_at(1)->point_count, 1);
  EXPECT_FLOAT_EQ(contact_record_at(1)->points[0].position.x, 4.0f);

  // Each new owner forms a new pair and needs its own record. Two records are already taken, so
  // the last two of these calls find the buffer full and, with no local record passed, add
  // nothing.
  std::vector<owner_object> others(CONTACT_RECORD_CAPACITY);
  for (owner_object& o : others) contact_record_add_point(&a_, &o, point_at(0), nullptr);
  EXPECT_EQ(contact_record_count(), CONTACT_RECORD_CAPACITY);
  contact_record local;
  owner_object late;
  contact_record* r = contact_record_add_point(&late, &a_, point_at(7), &local);
  EXPECT_EQ(r, &local);  // still seen by the caller, not kept for after the step
  EXPECT_EQ(local.first, &late);
  EXPECT_EQ(local.point_count, 1);
}

TEST_F(contact_buffer_test, records_reach_after_step_and_pair_handlers_once_with_the_swapped_copy) {
  // Static, so that the captureless handlers below can reach them. They are cleared by hand
  // because statics keep their contents if the test is repeated in one process.
  static std::vector<contact_record> seen_first, seen_second, seen_pair;
  seen_first.clear(), seen_second.clear(), seen_pair.clear();
  b_.type = 5;
  contact_after_step_table()[4] = [](const contact_record& r) { seen_first.push_back(r); };
  contact_after_step_table()[5] = [](const contact_record& r) { seen_second.push_back(r); };
  contact_pair_table()[collision_pair_index(4, 5)] = [](const contact_record& r) { seen_pair.push_back(r); };
  contact_point p = point_at(1);
  p.first_velocity = {1, 0, 0};
  p.first_body = 10;
  p.second_body = 20;
  contact_record_add_point(&a_, &b_, p, nullptr);
  contact_record_add_point(&a_, &b_, point_at(2), nullptr);
  contact_records_process();
  contact_records_process();  // the buffer is empty the second time
  // The handlers are removed before the first ASSERT, which may leave the test early. This
  // fixture's TearDown does not clear these two tables.
  contact_after_step_table()[4] = contact_after_step_table()[5] = nullptr;
  contact_pair_table()[collision_pair_index(4, 5)] = nullptr;
  ASSERT_EQ(seen_first.size(), 1u);
  ASSERT_EQ(seen_second.size(), 1u);
  ASSERT_EQ(seen_pair.size(), 1u);
  EXPECT_EQ(seen_first[0].point_count, 2);
  // The type 5 handler sees the pair from its own side: b_ comes first, the normal is flipped from
  // +1 to -1, and the velocity and body id have changed places, so first_body is 20.
  EXPECT_EQ(seen_second[0].first, &b_);
  EXPECT_FLOAT_EQ(seen_second[0].points[0].normal.y, -1.0f);
  EXPECT_FLOAT_EQ(seen_second[0].points[0].second_velocity.x, 1.0f);
  EXPECT_EQ(seen_second[0].points[0].first_body, 20u);
}

// Touches are counted per pair. Two adds give one begin, the first remove leaves the pair
// touching, and the second gives the end. Outside a step the events arrive at once.
TEST_F(contact_buffer_test, touches_begin_once_end_once_and_cancel_within_a_step) {
  contact_touch_table()[collision_pair_index(4, 4)] = {record_touch, record_touch};
  touch_add(&a_, &b_);
  touch_add(&a_, &b_);
  touch_remove(&a_, &b_);
  EXPECT_TRUE(object_has_touches(&a_));
  touch_remove(&a_, &b_);
  EXPECT_FALSE(object_has_touches(&a_));
  ASSERT_EQ(g_touches.size(), 2u);
  EXPECT_EQ(g_touches[0].kind, 0);
  EXPECT_EQ(g_touches[1].kind, 1);

  g_touches.clear();
  // Within a step events wait for contact_records_process. A begin and an end of the same pair
  // cancel out there, so the listener hears nothing.
  physics_in_step = 1;
  touch_add(&a_, &b_);
  touch_remove(&a_, &b_);
  physics_in_step = 0;
  contact_records_process();
  EXPECT_TRUE(g_touches.empty());
}

TEST_F(contact_buffer_test, touch_events_beyond_the_queue_are_reconciled_after_the_step) {
  contact_touch_table()[collision_pair_index(4, 4)] = {record_touch, record_touch};
  // Each owner produces two events below, one for each order of the pair, so half the capacity
  // fills the queue exactly. The next two changes are the first to be dropped.
  std::vector<owner_object> others(TOUCH_EVENT_CAPACITY / 2);
  for (size_t i = 0; i < others.size(); ++i) {
    others[i].type = 4;
    others[i].handle = 100 + uint32_t(i);
  }
  touch_add(&a_, &b_);  // touching before the step: its end will be dropped
  g_touches.clear();
  physics_in_step = 1;
  for (owner_object& o : others) {
    touch_add(&a_, &o);
    touch_add(&o, &a_);
  }
  EXPECT_EQ(touch_events_dropped(), 0);
  touch_remove(&a_, &b_);  // queue full: the end waits
  touch_add(&b_, &a_);     // queue full: the begin waits
  EXPECT_EQ(touch_events_dropped(), 2);
  physics_in_step = 0;
  contact_records_process();
  // The queued begins plus the two dropped changes, which processing recovers by comparing what
  // touches now with what was last reported. The loop then checks that the late end and the late
  // begin arrive once each, with their own object order.
  ASSERT_EQ(g_touches.size(), size_t(TOUCH_EVENT_CAPACITY) + 2);
  int ends = 0, late_begins = 0;
  for (const touch_event& e : g_touches) {
    ends += e.kind == 1 && e.first == &a_ && e.second == &b_;
    late_begins += e.kind == 0 && e.first == &b_ && e.second == &a_;
  }
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(late_begins, 1);
  EXPECT_TRUE(object_has_touches(&b_));
  // The owners in the local vector die with the test, so the pool is emptied while they still
  // exist.
  touch_pool_init();
}

// The rings share one pool of nodes: a full pool refuses a new pair (the rings stay as they
// were) and takes one again once a pair has parted.
TEST_F(contact_buffer_test, a_full_contact_pool_refuses_a_new_pair_until_one_parts) {
  a_.type = 0;  // a human keeps every contact, with or without listeners
  std::vector<owner_object> others(TOUCH_NODE_COUNT);
  for (size_t i = 0; i < others.size(); ++i) {
    others[i].type = 4;
    others[i].handle = 100 + uint32_t(i);
    touch_add(&a_, &others[i]);
  }
  // One slot more than the pool has nodes, so a ring that wrongly grew would show up as a larger
  // count instead of being cut off by the array.
  std::vector<object_handle> ring(TOUCH_NODE_COUNT + 1);
  ASSERT_EQ(object_contact_ring(&a_, ring.data(), int(ring.size())), TOUCH_NODE_COUNT);
  touch_add(&a_, &b_);
  EXPECT_EQ(object_contact_ring(&a_, ring.data(), int(ring.size())), TOUCH_NODE_COUNT) << "refused";
  EXPECT_EQ(std::count(ring.begin(), ring.end(), b_.handle), 0);
  object_handle few[4];
  EXPECT_EQ(object_contact_ring(&a_, few, 4), 4) << "never more than the caller's room";
  // Parting one pair frees one node and the next add takes it. The total is therefore unchanged,
  // and only the handles show the exchange: b_ is in and others[7] is out.
  touch_remove(&a_, &others[7]);
  touch_add(&a_, &b_);
  const int n = object_contact_ring(&a_, ring.data(), int(ring.size()));
  EXPECT_EQ(n, TOUCH_NODE_COUNT);
  EXPECT_EQ(std::count(ring.begin(), ring.begin() + n, b_.handle), 1);
  EXPECT_EQ(std::count(ring.begin(), ring.begin() + n, others[7].handle), 0);
  EXPECT_TRUE(g_touches.empty()) << "no listener, no events";
  touch_pool_init();
}

// The faster of the two points decides: 100 * 2 * 2 * 0.5 = 200, against 50 for the point at 1
// m/s. The returned index and position must therefore belong to point 1.
TEST_F(contact_buffer_test, a_fixed_body_hit_by_100_mass_units_at_2_metres_a_second_gives_400_times_the_multiplier) {
  kit_shape* box = kit_shape_create_box({1, 1, 1}, 0.0f);
  kit_body_info fixed, moving;
  fixed.shape = moving.shape = box;
  fixed.motion_type = KIT_MOTION_FIXED;
  moving.mass = 100.0f;
  kit_object_id f = kit_body_create(fixed), m = kit_body_create(moving);
  contact_record r;
  r.point_count = 2;
  r.points[0].first_body = r.points[1].first_body = f;
  r.points[0].second_body = r.points[1].second_body = m;
  r.points[0].separating_speed = 1.0f;
  r.points[1].separating_speed = 2.0f;
  r.points[1].position = {3, 0, 0};
  // The multiplier is global. The checks before it is restored are EXPECTs, which do not return
  // early, so a failure cannot leave 0.5 behind for other tests.
  float saved = g_physics_tweaks.collision_damage_multiplier;
  g_physics_tweaks.collision_damage_multiplier = 0.5f;
  vector3 at;
  int index = -1;
  EXPECT_FLOAT_EQ(contact_impact_energy(r, &at, nullptr, nullptr, &index), 200.0f);
  EXPECT_EQ(index, 1);
  EXPECT_FLOAT_EQ(at.x, 3.0f);
  g_physics_tweaks.collision_damage_multiplier = saved;
  kit_object_remove_reference(f);
  kit_object_remove_reference(m);
  kit_shape_remove_reference(box);
}

}  // namespace

namespace {

// A kit scene: a building mover (fixed box) and a box dropped onto it, owned by small objects.
class contact_scene_test : public physics_test {
 protected:
  // Listeners and tables are in place before the bodies enter the world, so the first contact is
  // already seen. The crate starts just above the ground box, moving down at 2 m/s, so a few steps
  // bring them together.
  void SetUp() override {
    physics_test::SetUp();
    contact_listeners_install();
    physics_contact_tables_init(physics_world_get());
    contact_record_points_clear();
    destruction_queue_reset();
    box_ = kit_shape_create_box({1, 1, 1}, 0.0f);
    building_.type = 2;
    building_.subtype = 1;
    building_.handle = 77;
    crate_.type = 4;
    crate_.handle = 78;
    kit_body_info fixed;
    fixed.shape = box_;
    fixed.motion_type = KIT_MOTION_FIXED;
    fixed.position = {0, -1, 0};
    ground_ = add(fixed, &building_);
    kit_body_info falling;
    falling.shape = box_;
    falling.mass = 100.0f;
    falling.position = {0, 1.05f, 0};
    falling.linear_velocity = {0, -2, 0};
    crate_body_ = add(falling, &crate_);
  }
  // Each body leaves the world before the fixture drops its own reference, and the shared shape is
  // released after both. The listeners go once the bodies are out.
  void TearDown() override {
    for (kit_object_id id : {ground_, crate_body_}) {
      kit_world_remove_body(physics_world_get(), id);
      kit_object_remove_reference(id);
    }
    kit_shape_remove_reference(box_);
    physics_listeners_unregister(physics_world_get());
    contact_building_hooks_install(nullptr);
    contact_added_table()[4] = nullptr;
    contact_after_step_table()[4] = nullptr;
    destruction_handler_set(DESTRUCTION_COLLISION, nullptr);
    contact_record_points_clear();
    physics_test::TearDown();
  }
  // The owner pointer is attached before the body joins the world, so no contact can occur on a
  // body without one. The owner must outlive the body, which is why both owners are fixture
  // members.
  kit_object_id add(const kit_body_info& info, object* owner) {
    kit_object_id id = kit_body_create(info);
    kit_object_add_property(id, PHYSICS_PROPERTY_OWNER, reinterpret_cast<uintptr_t>(owner));
    EXPECT_TRUE(kit_world_add_body(physics_world_get(), id, true));
    return id;
  }
  // One frame of 1/30 s. Records are processed with the step flag still raised, and the buffer is
  // empty again before the next step.
  void step() {
    physics_in_step = 1;
    kit_world_step(physics_world_get(), 1.0f / 30.0f);
    contact_records_process();
    physics_in_step = 0;
  }
  kit_shape* box_ = nullptr;
  owner_object building_, crate_;
  kit_object_id ground_ = KIT_NO_OBJECT, crate_body_ = KIT_NO_OBJECT;
};

std::vector<object_handle> g_handled;
int g_after_step = 0;

// Global because the captureless resolve hook below needs to reach the fixture's building.
object* g_scene_building = nullptr;

TEST_F(contact_scene_test, a_box_dropped_on_a_fixed_building_is_a_request_handled_in_the_same_step) {
  // The real building hooks: the crate is a turret-kind owner, the building fixed.
  crate_.type = 6;
  collision_requests_install();
  collision_request_hooks collision;
  collision.mtype = [](object*) { return 0; };
  collision.shape_mass = [](object*) { return 1.0e6f; };
  collision_request_hooks_install(&collision);
  g_scene_building = &building_;
  destruction_queue_hooks queue;
  queue.resolve = [](object_handle h) { return h == g_scene_building->handle ? g_scene_building : nullptr; };
  destruction_queue_hooks_install(&queue);
  g_handled.clear();
  // The filter is what proves the timing: a request counts only if it arrives while the kit world
  // is still stepping, is marked strong and carries damage. One handled after the step would leave
  // g_handled empty.
  destruction_handler_set(DESTRUCTION_COLLISION, [](destruction_request& r) {
    if (kit_world_is_stepping(physics_world_get()) && (r.flags & REQUEST_STRONG) && r.amount.damage > 0) {
      g_handled.push_back(r.target);
    }
  });
  g_after_step = 0;
  contact_after_step_table()[6] = [](const contact_record&) { ++g_after_step; };
  // Stops at the first step that delivers a request, which is why exactly one after-step call is
  // expected below.
  for (int i = 0; i < 10 && g_handled.empty(); ++i) step();
  ASSERT_FALSE(g_handled.empty()) << "no kind-3 request reached its handler inside a step";
  EXPECT_EQ(g_handled[0], building_.handle);
  EXPECT_EQ(g_after_step, 1);  // the record of that step reached the after-step handler once
  EXPECT_EQ(destruction_queue_count(), 0);
  contact_after_step_table()[6] = nullptr;
  collision_request_hooks_install(nullptr);
  destruction_queue_hooks_install(nullptr);
}

TEST_F(contact_scene_test, rejecting_every_point_lets_the_box_fall_through) {
  contact_added_table()[4] = [](contact_record&) { return CONTACT_REJECT; };
  for (int i = 0; i < 20; ++i) step();
  // The ground box is centred at y = -1, so a crate below that height has sunk through it instead
  // of resting on top.
  EXPECT_LT(kit_body_position(crate_body_).y, -1.0f);
  EXPECT_EQ(contact_record_count(), 0);
}

std::vector<object_handle> ring_of(const object* o) {
  object_handle out[CONTACT_RING_CAPACITY];
  const int n = object_contact_ring(o, out, CONTACT_RING_CAPACITY);
  return {out, out + n};
}

// A human's ring names what it touches from the step the contact starts until the bodies part or
// either object's physics presence goes; the step's record buffer is empty after every step.
TEST_F(contact_scene_test, a_humans_contact_ring_is_kept_across_steps_until_the_bodies_part_or_one_goes) {
  crate_.type = 0;  // a human: nobody listens to its touches of this pair
  building_.type = 19;
  building_.subtype = 0;
  // Declared outside the loop so the ASSERT can tell a touch from running out of steps: n reaches
  // 10 only if the ring stayed empty.
  int n = 0;
  for (; n < 10 && ring_of(&crate_).empty(); ++n) step();
  ASSERT_LT(n, 10) << "the crate never touched the ground";
  EXPECT_EQ(ring_of(&crate_), std::vector<object_handle>{building_.handle});
  EXPECT_EQ(ring_of(&building_), std::vector<object_handle>{crate_.handle});
  for (int i = 0; i < 30; ++i) step();
  EXPECT_EQ(contact_record_count(), 0) << "the step's records are gone";
  EXPECT_EQ(ring_of(&crate_), std::vector<object_handle>{building_.handle}) << "kept while resting";

  // Parting: lifted well clear, the contact ends.
  kit_body_set_position(crate_body_, {0, 5, 0});
  kit_body_set_linear_velocity(crate_body_, {0, 0, 0});
  step();
  step();
  EXPECT_TRUE(ring_of(&crate_).empty());
  EXPECT_TRUE(ring_of(&building_).empty());

  // Touching again, then the crate's physics presence goes: both rings forget it at once.
  for (n = 0; n < 60 && ring_of(&crate_).empty(); ++n) step();
  ASSERT_FALSE(ring_of(&crate_).empty());
  // No step follows: dropping the crate's records must clear the building's ring as well, at once,
  // though only the crate is named.
  contact_records_drop(&crate_);
  EXPECT_TRUE(ring_of(&crate_).empty());
  EXPECT_TRUE(ring_of(&building_).empty());
}

// Pairs of other types are tracked only when someone listens to their touches.
TEST_F(contact_scene_test, a_pair_without_touch_listeners_and_without_a_human_has_no_ring) {
  // Ten steps are the same limit within which the human's test must see a touch, so an empty ring
  // here means the pair is not tracked, not that the crate is still in the air.
  for (int i = 0; i < 10; ++i) step();
  EXPECT_TRUE(ring_of(&crate_).empty());
  EXPECT_TRUE(ring_of(&building_).empty());
}

}  // namespace
