// What the scored activities count: the fixed handle sets, the relevance rules by object type, the
// marks of heavy damage and how long they last, the notices forwarded to the listening activities
// (those raised off the main thread only at the next activity frame), the object values and the
// team test.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "activities/activity_base.h"
#include "activities/activity_manager.h"
#include "activities/activity_relevance.h"
#include "activities/activity_table.h"
#include "characters/teams.h"
#include "destruction/zvk_mover.h"
#include "game/activity_services_wiring.h"
#include "game/audio_services_wiring.h"
#include "game/interface_services_wiring.h"
#include "game/multiplayer_services_wiring.h"
#include "game/script_services_wiring.h"
#include "services/activity_services.h"
#include "tests/characters/damage_fixture.h"
#include "vehicles/vehicle.h"
#include "world/gameplay_properties.h"
#include "world/object_hierarchy.h"

namespace {

using damage_testing::advance_ms;

// An object of a given type known only by its handle (the sets keep handles): no world object
// answers for it.
class loose_object : public object {
 public:
  // Only the type and the handle are set, since the relevance rules read an object's type and look
  // its handle up in the sets. Each test takes its own range of handles, so no two objects of a
  // test are mistaken for one another.
  loose_object(uint8_t object_type, object_handle h) {
    type = object_type;
    handle = h;
  }
  const char* get_class_name() override { return "loose_object"; }
  void release() override {}
};

// A vehicle outside the world (no row, nobody in it), known by its handle.
class loose_vehicle : public vehicle {
 public:
  explicit loose_vehicle(object_handle h) {
    type = OBJECT_TYPE_VEHICLE;
    handle = h;
  }
  void release() override {}
};

// A listening activity that writes each notice it hears into a shared log.
std::vector<std::string>* g_log = nullptr;
// The same overrides serve over the modal and the free base, so one log can hold both kinds. Each
// entry is the type number and the notice, as in "16 damage 20", which shows who heard it and, by
// its place in the log, in what order.
template <typename family>
class listener : public family {
 public:
  explicit listener(int32_t type) : family(type, false) {}
  // The amount is cut to a whole number to keep the entries exact strings: 120.0 is logged as 120
  // and anything from 0 up to just under 1 as 0.
  void on_damage(object*, object*, float amount, int) override { note("damage " + std::to_string(int(amount))); }
  void on_kill(object*, object*) override { note("kill"); }
  void on_structure_damage(object*, float) override { note("structure"); }
  void on_structure_destroyed(object*) override { note("destroyed"); }
  void on_explosion(const explosion_info*, object*) override { note("explosion"); }

 private:
  // With g_log null, outside a test's SetUp and TearDown, a notice is dropped rather than written
  // to a log that is gone.
  void note(const std::string& what) {
    if (g_log) g_log->push_back(std::to_string(this->type()) + " " + what);
  }
};

// The fixture puts its own listeners into the global activity table in place of what stood there.
// The table holds plain pointers to members of this object, so they must be taken out before the
// fixture is destroyed.
class activity_relevance : public damage_testing::damage_world_test {
 protected:
  void SetUp() override {
    damage_world_test::SetUp();
    ASSERT_TRUE(activity_services_wiring_install());
    // Marks and their peak are global and would carry over from an earlier test; the peak is
    // checked as an exact number further down, so it has to start from nothing.
    activity_relevant_reset();
    activity_relevant_peak_clear();
    g_log = &log_;
    activity_table_replace(ACTIVITY_VEHICLE_RAIL, &rail_);
    activity_table_replace(ACTIVITY_MAYHEM, &mayhem_);
    activity_table_replace(ACTIVITY_KILLING_SPREE, &spree_);
    activity_table_replace(ACTIVITY_AREA_DEFENSE, &defense_);
    activity_table_replace(ACTIVITY_ASSASSINATION, &assassin_);
  }
  void TearDown() override {
    // Emptying the entries comes first: the listeners die with the fixture, and a later notice
    // would otherwise be sent to a dead object.
    for (int type : {ACTIVITY_VEHICLE_RAIL, ACTIVITY_MAYHEM, ACTIVITY_KILLING_SPREE, ACTIVITY_AREA_DEFENSE,
                     ACTIVITY_ASSASSINATION})
      activity_table_replace(type, nullptr);
    g_log = nullptr;
    activity_relevant_reset();
    damage_world_test::TearDown();
    // The base fixture leaves the services tables at their defaults; the binary's other cases run
    // over the game's wiring.
    ASSERT_TRUE(audio_services_wiring_install() && script_services_wiring_install() &&
                activity_services_wiring_install() && interface_services_wiring_install() &&
                multiplayer_services_wiring_install());
  }
  // Clean-up steps of 100 ms up to `until_ms` after the fixture's start.
  void run_to(int until_ms) {
    // Time moves in whole steps with a clean-up after each, so a target between steps stops at the
    // step below: from 0, a target of 250 ends at 200, and a target of 0 does nothing. now_ms_
    // counts only the time passed here, not that of direct advance_ms calls.
    for (; now_ms_ + 100 <= until_ms; now_ms_ += 100) {
      advance_ms(100);
      activity_relevant_cleanup();
    }
  }

  int now_ms_ = 0;
  std::vector<std::string> log_;
  listener<activity_base_modal> rail_{ACTIVITY_VEHICLE_RAIL};
  listener<activity_base_free> mayhem_{ACTIVITY_MAYHEM};
  listener<activity_base_free> spree_{ACTIVITY_KILLING_SPREE};
  listener<activity_base_modal> defense_{ACTIVITY_AREA_DEFENSE};
  listener<activity_base_free> assassin_{ACTIVITY_ASSASSINATION};  // not a listener of the world's notices
};

TEST(handle_hash_set_test, takes_each_handle_once_up_to_its_500_slots_and_finds_only_what_it_holds) {
  handle_hash_set set;
  handle_hash_set_clear(&set);
  EXPECT_FALSE(handle_hash_set_contains(&set, 7));
  std::vector<bool> slot_taken(HANDLE_SET_SIZE, false);
  // Handles that share buckets (multiples of the bucket count) and plain ones.
  for (int i = 0; i < HANDLE_SET_SIZE; ++i) {
    // Odd i gives 500, 1500, 2500 and so on, which crowd into one bucket; even i gives 0x10000,
    // 0x10002 and so on. The two series never meet: the even ones run from 65536 to 66034, and the
    // one multiple of 500 in that span, 66000, would need i = 132, which is even.
    const object_handle h = i % 2 ? static_cast<object_handle>(i * HANDLE_SET_SIZE) : 0x10000u + i;
    const uint16_t slot = handle_hash_set_insert(&set, h);
    // These two checks stop the test before slot is used as an index into slot_taken, which has
    // one entry per slot.
    ASSERT_NE(slot, HANDLE_SET_END) << i;
    ASSERT_LT(slot, HANDLE_SET_SIZE);
    EXPECT_FALSE(slot_taken[slot]) << "slot " << slot << " given twice";
    slot_taken[slot] = true;
    // A repeated handle gets HANDLE_SET_END, the same answer as a full set, so a caller can't tell
    // the two apart from the return value. The repeat must not use up a slot either, or the count
    // would pass 500 before the loop ends.
    EXPECT_EQ(handle_hash_set_insert(&set, h), HANDLE_SET_END) << "handle " << h << " taken twice";
  }
  EXPECT_EQ(set.count, HANDLE_SET_SIZE);
  EXPECT_EQ(handle_hash_set_insert(&set, 0xabcdefu), HANDLE_SET_END) << "a full set takes no more";
  // 1500 went in at i = 3 and 0x10004 at i = 4. 0x10003 never did, since i = 3 took the other
  // branch, so a full set still has to say no to a handle it lacks.
  EXPECT_TRUE(handle_hash_set_contains(&set, 3u * HANDLE_SET_SIZE));
  EXPECT_TRUE(handle_hash_set_contains(&set, 0x10000u + 4));
  EXPECT_FALSE(handle_hash_set_contains(&set, 0x10000u + 3));
  handle_hash_set_clear(&set);
  EXPECT_FALSE(handle_hash_set_contains(&set, 3u * HANDLE_SET_SIZE));
  // The handle refused by the full set is taken after the clear, which shows that the slots are
  // free again and not merely that lookups fail.
  EXPECT_NE(handle_hash_set_insert(&set, 0xabcdefu), HANDLE_SET_END);
}

TEST_F(activity_relevance, damage_of_100_or_more_between_a_relevant_object_and_another_marks_both) {
  player* p = make_player();
  ASSERT_NE(p, nullptr);
  // The limit itself counts: 99.9 marks nothing and 100 marks both.
  const struct {
    float amount;
    bool marked;
  } cases[] = {{99.9f, false}, {100.0f, true}, {250.0f, true}};
  // Every object of every case gets a fresh handle, twelve in all. A reused one could still carry
  // the mark of an earlier case and would pass or fail for the wrong reason.
  object_handle next = 0x00a10000u;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.amount);
    // The player's vehicle (he damaged it last) and an enemy's, hit either way round.
    loose_vehicle own(next++);
    loose_object enemy(OBJECT_TYPE_MOVER, next++);
    loose_object other(OBJECT_TYPE_MOVER, next++), stranger(OBJECT_TYPE_MOVER, next++);
    // This makes the vehicle relevant by its damage record alone, without a mark, so the checks
    // after the notice can tell what the notice added.
    activity_vehicle_damaged(own.handle, p->handle);
    ASSERT_TRUE(activity_relevant_object(&own));
    ASSERT_FALSE(activity_relevant_object(&enemy));
    activity_notify_damage(&enemy, &own, c.amount, 0);
    EXPECT_EQ(activity_relevant_object(&enemy), c.marked);
    // Marked, the vehicle stays relevant after its damager's record has lapsed.
    activity_vehicle_damaged(own.handle, OBJECT_HANDLE_NONE);
    EXPECT_EQ(activity_relevant_object(&own), c.marked);
    // Two objects neither of which counts mark nothing, whatever the damage.
    activity_notify_damage(&other, &stranger, 1000.0f, 0);
    EXPECT_FALSE(activity_relevant_object(&other));
    EXPECT_FALSE(activity_relevant_object(&stranger));
  }
}

TEST_F(activity_relevance, a_mark_lasts_from_20_to_40_seconds_after_it_was_made) {
  // The times fall around the 20 s swaps. A mark made at 19900 sits through one swap at 20000 and
  // is dropped by the next at 40000, so it is last seen at 39900, 20 s on. One made at 20000 stays
  // until 60000 and is last seen 39.9 s on.
  const int mark_times[] = {0, 100, 10000, 19900, 20000, 35000};
  std::vector<std::unique_ptr<loose_object>> objects;
  for (int i = 0; i < static_cast<int>(std::size(mark_times)); ++i)
    objects.push_back(std::make_unique<loose_object>(OBJECT_TYPE_MOVER, 0x00b10000u + i));
  // Each object is asked every 100 ms: the last time it was still relevant, since its mark.
  std::vector<int> last_seen(objects.size(), -1);
  // The loop runs past the latest possible end, which is 35000 plus two periods, or 75000.
  for (int t = 0; t <= 90000; t += 100) {
    // The clean-up for time t runs before the marks of time t are made. That order puts the mark
    // at 20000 into the second period instead of the first, and so keeps it out of the peak of
    // four.
    run_to(t);
    for (size_t i = 0; i < objects.size(); ++i) {
      if (t == mark_times[i]) activity_mark_relevant(objects[i].get());
      if (t >= mark_times[i] && activity_relevant_object(objects[i].get())) last_seen[i] = t;
    }
  }
  for (size_t i = 0; i < objects.size(); ++i) {
    SCOPED_TRACE(mark_times[i]);
    const int lasted = last_seen[i] - mark_times[i];
    // The objects are asked every 100 ms, so the last yes can come up to 100 ms before the mark
    // really ends; the lower bound allows for that. An object never seen relevant keeps -1 and
    // fails here.
    EXPECT_GE(lasted, ACTIVITY_RELEVANT_SWAP_MS - 100);
    EXPECT_LT(lasted, 2 * ACTIVITY_RELEVANT_SWAP_MS);
  }
  // Marked at 0 (the timer's start), a mark lives two full periods.
  EXPECT_EQ(last_seen[0], 2 * ACTIVITY_RELEVANT_SWAP_MS - 100);
  EXPECT_EQ(activity_relevant_peak(), 4) << "the four marks of the first period";
}

TEST_F(activity_relevance, a_living_human_is_never_marked_and_a_killed_one_is) {
  player* p = make_player();
  npc* alive = make_npc({2, 0, 0});
  npc* killed = make_npc({4, 0, 0});
  ASSERT_TRUE(p && alive && killed);
  activity_mark_relevant(alive);
  // The player is relevant and 150 is over the limit, so only the victim being alive can keep him
  // unmarked.
  activity_notify_damage(alive, p, 150.0f, 100);
  EXPECT_FALSE(activity_relevant_object(alive));
  // The hit points are set to 0 before the notice because the marking looks at the human's state
  // at that moment; the notice itself does not take them away.
  killed->hit_points = 0.0f;
  activity_notify_damage(killed, p, 150.0f, 100);
  EXPECT_TRUE(activity_relevant_object(killed));
  // The player counts by his type, marked or not; nobody counts in a match.
  EXPECT_TRUE(activity_relevant_object(p));
  // A match overrides everything: both the player's type and the mark made just above stop
  // counting while network_mode is set.
  g_multi_match.network_mode = 1;
  EXPECT_FALSE(activity_relevant_object(p));
  EXPECT_FALSE(activity_relevant_object(killed));
  g_multi_match = multi_match_state{};
}

TEST_F(activity_relevance, a_vehicle_the_player_damaged_counts_for_40_seconds_and_only_while_he_was_the_last) {
  player* p = make_player();
  npc* other = make_npc({3, 0, 0});
  ASSERT_TRUE(p && other);
  loose_vehicle car(0x00c10000u);
  EXPECT_FALSE(activity_relevant_object(&car));
  activity_vehicle_damaged(car.handle, p->handle);
  EXPECT_TRUE(activity_relevant_object(&car));
  // The record holds at 39999 ms and is gone at 40000. No clean-up is called here, so the age is
  // judged when the vehicle is asked about.
  advance_ms(ACTIVITY_VEHICLE_DAMAGE_MS - 1);
  EXPECT_TRUE(activity_relevant_object(&car));
  advance_ms(1);
  EXPECT_FALSE(activity_relevant_object(&car)) << "damaged 40 s ago";
  activity_vehicle_damaged(car.handle, p->handle);
  // A vehicle keeps one last damager, so the second call replaces the player's record even though
  // it is fresh.
  activity_vehicle_damaged(car.handle, other->handle);
  EXPECT_FALSE(activity_relevant_object(&car)) << "another damaged it since";
  // The vehicles' damage notice keeps the record (its own slot, installed by the game).
  activity_services_get().physics_activity_notify_damage(&car, p, 50, 1000);
  EXPECT_TRUE(activity_relevant_object(&car));
}

TEST_F(activity_relevance, the_listening_types_hear_each_notice_in_their_order_while_unblocked) {
  loose_object a(OBJECT_TYPE_MOVER, 0x00d10000u), b(OBJECT_TYPE_MOVER, 0x00d10001u);
  // Neither object is relevant and 20 is below the marking limit, yet all four listeners hear it:
  // forwarding does not depend on relevance.
  activity_notify_damage(&a, &b, 20.0f, 0);
  EXPECT_EQ(log_, (std::vector<std::string>{"1 damage 20", "7 damage 20", "5 damage 20", "16 damage 20"}));
  log_.clear();
  // One listener is silenced by its hold mask and the other by its block mask, to show that either
  // is enough. Types 7 and 16 drop out of the log and the order of the rest stays as it was.
  mayhem_.s.hold_mask = 1;
  defense_.s.block_mask = 4;
  activity_notify_kill(&a, &b);
  activity_notify_structure_damage(&a, 0.5f);
  activity_notify_structure_destroyed(&a);
  activity_notify_explosion(nullptr, &b);
  EXPECT_EQ(log_, (std::vector<std::string>{"1 kill", "5 kill", "1 structure", "5 structure", "1 destroyed",
                                            "5 destroyed", "1 explosion", "5 explosion"}));
  log_.clear();
  g_multi_match.network_mode = 1;
  activity_notify_kill(&a, &b);
  g_multi_match = multi_match_state{};
  EXPECT_TRUE(log_.empty()) << "nothing is heard in a match";
}

TEST_F(activity_relevance, a_notice_raised_off_the_main_thread_is_heard_at_the_next_activity_frame) {
  player* p = make_player();
  ASSERT_NE(p, nullptr);
  loose_vehicle car(0x00e10000u);
  activity_vehicle_damaged(car.handle, p->handle);
  npc* victim = make_npc({2, 0, 0});
  ASSERT_NE(victim, nullptr);
  victim->hit_points = 0.0f;
  // The counts run on from test to test, so only the difference from this reading is checked.
  const activity_notice_counts before = activity_notice_counts_get();
  std::thread physics([&] {
    activity_notify_damage(victim, &car, 120.0f, 0);
    activity_notify_kill(victim, &car);
  });
  // The join comes before any check, so the log and the counts are read when no other thread can
  // be writing them.
  physics.join();
  // The marks are made at once, under the lock; the listeners have heard nothing yet.
  EXPECT_TRUE(activity_relevant_object(victim));
  EXPECT_TRUE(log_.empty());
  // A notice is queued once, not once per listener: two notices make two entries here, though they
  // become eight lines in the log.
  EXPECT_EQ(activity_notice_counts_get().queued - before.queued, 2);
  // Delivery keeps the order of raising: all four types hear the damage before any of them hears
  // the kill.
  activity_manager_update(false);
  EXPECT_EQ(log_, (std::vector<std::string>{"1 damage 120", "7 damage 120", "5 damage 120", "16 damage 120", "1 kill",
                                            "7 kill", "5 kill", "16 kill"}));
  log_.clear();
  EXPECT_EQ(activity_notices_deliver(), 0);
  EXPECT_TRUE(log_.empty()) << "each notice is heard once";
}

TEST_F(activity_relevance, a_hit_on_a_building_goes_to_the_running_activity_alone) {
  zvk_mover building;
  building.handle = 0x00f10000u;
  activity_services_get().activity_hit(&building, OBJECT_HANDLE_NONE, 3);
  EXPECT_TRUE(log_.empty()) << "no activity runs";
  // This type is not among the listeners of the world's notices, so its entry in the log can come
  // only from being the running activity.
  ASSERT_TRUE(assassin_.run());
  activity_services_get().activity_hit(&building, OBJECT_HANDLE_NONE, 3);
  EXPECT_EQ(log_, (std::vector<std::string>{"12 damage 0"}));
  // It must not still be running when TearDown takes it out of the table.
  assassin_.cancel();
}

TEST_F(activity_relevance, object_values_by_type_and_a_buildings_record_size_and_class) {
  gameplay_properties props;
  props.value = -1.0f;
  struct building_case {
    const char* what;
    vector3 extent;
    // -1 means the record gives no value and the size is used; 0 is a value like any other.
    float record_value;
    uint32_t importance;
    // -1 is no objective. An objective doubles what the class gave: 0.1 for the size, 0.2 with
    // class 3, 0.4 as an objective too.
    int32_t objective;
    float expected;
  } cases[] = {
      // 10 x 10 x 10 m at 0.0001 a cubic metre.
      {"plain", {10, 10, 10}, -1.0f, IMPORTANCE_NONE, -1, 0.1f},
      {"class 1", {10, 10, 10}, -1.0f, IMPORTANCE_LOW, -1, 0.11f},
      {"class 2", {10, 10, 10}, -1.0f, IMPORTANCE_MEDIUM, -1, 0.15f},
      {"class 3", {10, 10, 10}, -1.0f, IMPORTANCE_HIGH, -1, 0.2f},
      {"objective", {10, 10, 10}, -1.0f, IMPORTANCE_HIGH, 2, 0.4f},
      {"record value", {10, 10, 10}, 7.5f, IMPORTANCE_HIGH, 2, 7.5f},
      {"record value, tiny", {0.1f, 0.1f, 0.1f}, 7.5f, IMPORTANCE_NONE, -1, 7.5f},
      {"record zero", {100, 100, 100}, 0.0f, IMPORTANCE_NONE, -1, 0.0f},
  };
  for (const building_case& c : cases) {
    SCOPED_TRACE(c.what);
    zvk_mover building;
    props.value = c.record_value;
    props.importance = c.importance;
    building.mover_props = &props;
    building.team = 1;
    building.objective_index = c.objective;
    // No world fills in the box here, so it is set by hand. Only its extent matters: 10 x 10 x 10
    // gives 1000 cubic metres and 0.1.
    building.world_box.min = building.position;
    building.world_box.max = building.position + c.extent;
    // A record's value comes back untouched by size, class or objective, hence the exact
    // comparison. The box of 100 m a side would be worth 100 by its size and still gives the
    // record's 0.
    if (c.record_value != -1.0f)
      EXPECT_EQ(activity_object_value(&building), c.record_value) << "exactly the record's value";
    else
      EXPECT_FLOAT_EQ(activity_object_value(&building), c.expected);
  }
  player* p = make_player();
  ASSERT_NE(p, nullptr);
  loose_vehicle car(0x00f20000u);
  loose_object gun(6, 0x00f20001u), zone(OBJECT_TYPE_ZONE, 0x00f20002u);
  EXPECT_FLOAT_EQ(activity_object_value(p), 0.0f);     // "Human_cost"
  EXPECT_FLOAT_EQ(activity_object_value(&car), 0.1f);  // no row: "Vehicle_cost"
  EXPECT_FLOAT_EQ(activity_object_value(&gun), 0.1f);  // "Turret_cost"
  EXPECT_FLOAT_EQ(activity_object_value(&zone), 0.0f);
  EXPECT_FLOAT_EQ(activity_object_value(nullptr), 0.0f);
  g_multi_match.network_mode = 1;
  EXPECT_FLOAT_EQ(activity_object_value(&car), 0.0f);
  g_multi_match = multi_match_state{};
}

TEST_F(activity_relevance, teams_are_hostile_by_the_attitude_table_and_never_outside_its_teams) {
  team_attitudes_reset();
  // The loops go one step past each end of the table, so every pair with a team outside it is
  // tried in both places.
  for (int a = -1; a <= TEAM_COUNT; ++a) {
    for (int b = -1; b <= TEAM_COUNT; ++b) {
      // The range test stands first in the expected value, so team_get_attitude is never called
      // with a team outside the table.
      const bool inside = a >= 0 && a < TEAM_COUNT && b >= 0 && b < TEAM_COUNT;
      EXPECT_EQ(teams_are_hostile(a, b), inside && team_get_attitude(a, b) == ATTITUDE_HOSTILE) << a << " " << b;
    }
  }
  // One call is enough for both directions: the attitude is set for one team towards the other and
  // read back either way round.
  team_set_attitude(TEAM_CIVILIAN, ATTITUDE_HOSTILE, TEAM_VURUREDO);
  EXPECT_TRUE(teams_are_hostile(TEAM_CIVILIAN, TEAM_VURUREDO));
  EXPECT_TRUE(teams_are_hostile(TEAM_VURUREDO, TEAM_CIVILIAN));
  team_set_attitude(TEAM_CIVILIAN, ATTITUDE_NONE, TEAM_VURUREDO);
  EXPECT_FALSE(teams_are_hostile(TEAM_CIVILIAN, TEAM_VURUREDO));
  // The attitudes are global; the reset keeps the changes made here from later tests.
  team_attitudes_reset();
}

}  // namespace
