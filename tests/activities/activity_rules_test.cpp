// The framework's rules as tables: the block and hold calls and what each leaves running, the one
// current modal activity, the alert level's cancels, the liberated districts' refusal of some
// types, the camera's suspension; the modal cooldown and the spawner's hold; the multiplayer rule.
#include <gtest/gtest.h>

#include <functional>

#include "activities/activity_manager.h"
#include "activities/activity_table.h"
#include "ai/campaign/alert_level.h"
#include "app/match_state.h"
#include "services/activity_services.h"
#include "tests/activities/activity_bed.h"
#include "world/districts.h"

namespace activity_testing {
namespace {

// The helpers return null when an activity does not reach the state they promise, so each test
// checks the pointer before using it and a failure shows at the set-up.
class activity_rules : public activity_bed {
 protected:
  // A test activity of the type's family brought to Ready (modal, at a node) or Running (free).
  activity_base* offered(int type) {
    // A modal activity needs a node and one frame to get from Load to Ready. A free one has no
    // such stage and is Running as soon as run() succeeds. Loading with no district keeps the
    // liberated-district rule out of the tests that use this.
    if (activity_type_is_modal(type)) {
      test_modal* a = modal(type);
      if (!a->load(node(), ACTIVITY_DISTRICT_NONE)) return nullptr;
      frames(1);
      return a->s.state == ACTIVITY_STATE_READY ? a : nullptr;
    }
    test_free* a = free_activity(type);
    return a->run() ? a : nullptr;
  }
  // A modal activity brought on to Running.
  activity_base* running_modal(int type) {
    // start() only begins the change; Running is reached on the frame after it.
    activity_base* a = offered(type);
    if (!a || !a->start()) return nullptr;
    frames(1);
    return a->s.state == ACTIVITY_STATE_RUNNING ? a : nullptr;
  }
};

TEST_F(activity_rules, a_block_cancels_at_once_or_on_the_next_frame_and_holds_until_its_unblock) {
  const struct {
    const char* call;
    int type;
    bool running;
    // The two calls must name the same block bit or number, since an unblock lifts only its own.
    std::function<void()> block, unblock;
  } cases[] = {
      {"mission block, Ready", ACTIVITY_COURIER, false, activity_block_modal_for_mission,
       [] { activity_unblock_modal(ACTIVITY_BLOCK_MISSION); }},
      {"mission block, Running", ACTIVITY_HOUSE_ARREST, true, activity_block_modal_for_mission,
       [] { activity_unblock_modal(ACTIVITY_BLOCK_MISSION); }},
      {"ambient block", ACTIVITY_TANKS_A_LOT, false, activity_block_ambient_modal,
       [] { activity_unblock_modal(ACTIVITY_BLOCK_AMBIENT); }},
      {"diversion block", ACTIVITY_KILLING_SPREE, true, [] { activity_block_diversions(4); },
       [] { activity_unblock_diversions(4); }},
      {"camera suspension", ACTIVITY_AREA_DEFENSE, true, [] { activities_suspend(3); }, [] { activities_resume(3); }},
      {"mayhem hold", ACTIVITY_MAYHEM, true, [] { mayhem_hold(ACTIVITY_HOLD_DEMOLITIONS); },
       [] { mayhem_release_hold(ACTIVITY_HOLD_DEMOLITIONS); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    // The running flag matters for modal types alone; a free type comes out of offered() already
    // Running.
    activity_base* a = c.running && activity_type_is_modal(c.type) ? running_modal(c.type) : offered(c.type);
    ASSERT_NE(a, nullptr);
    c.block();
    frames(1);
    EXPECT_FALSE(a->is_active());
    // Each case uses a type of its own, so a total of 1 is this case's single cancel and nothing
    // left from an earlier one.
    EXPECT_EQ(activity_totals_get().cancelled[c.type], 1);
    // These frames carry the cancelled activity through its shutdown to Wait. The check after them
    // shows that the block is a lasting state and not just a one-time cancel.
    frames(40);
    ASSERT_EQ(a->s.state, ACTIVITY_STATE_WAIT);
    EXPECT_FALSE(a->can_start()) << "the block outlives the release";
    // The two families refuse at different points. A modal load is accepted despite the block and
    // given up on the next frame, so it needs another 40 frames to be released; a free run() is
    // refused outright.
    if (a->modal()) {
      // A blocked activity gives up its Load at the next frame.
      ASSERT_TRUE(a->load(node(), ACTIVITY_DISTRICT_NONE));
      frames(1);
      EXPECT_NE(a->s.state, ACTIVITY_STATE_READY);
      frames(40);
    } else {
      EXPECT_FALSE(a->run());
    }
    c.unblock();
    a->s.cooldown.value = 0;  // the cancel's cooldown is not what this case is about
    EXPECT_TRUE(a->can_start());
    // The cases share one manager, and a modal type left as current would make it refuse the next
    // case's run.
    activity_manager().current_modal = ACTIVITY_NONE;
  }
}

TEST_F(activity_rules, a_mission_blocks_the_modal_activities_from_its_start_to_its_end) {
  activity_base* offered_modal = offered(ACTIVITY_TANKS_A_LOT);
  activity_base* diversion = offered(ACTIVITY_CAR_BOMB);
  ASSERT_NE(offered_modal, nullptr);
  ASSERT_NE(diversion, nullptr);
  // The start and end of the mission go through the services table, so this also checks that the
  // wiring leads to the modal block.
  activity_services_get().mission_started();
  frames(1);
  EXPECT_FALSE(offered_modal->is_active());
  EXPECT_EQ(diversion->s.state, ACTIVITY_STATE_RUNNING) << "a mission leaves the diversions";
  frames(40);
  // With the cooldown out of the way, the refusal below can come only from the mission's block.
  // Once that is lifted the activity may start at once, with no frame in between.
  offered_modal->s.cooldown.value = 0;
  EXPECT_FALSE(offered_modal->can_start());
  activity_services_get().mission_ended();
  EXPECT_TRUE(offered_modal->can_start());
}

TEST_F(activity_rules, a_block_set_outside_the_calls_cancels_on_the_next_frame) {
  activity_base* a = offered(ACTIVITY_CONVOY);
  ASSERT_NE(a, nullptr);
  // Writing the mask directly skips the cancel that the block calls make. The activity therefore
  // stays Ready until the next frame's update notices the bit, though start() already refuses.
  a->s.block_mask |= 1u << ACTIVITY_BLOCK_MISSION;  // as a loaded game leaves it
  EXPECT_EQ(a->s.state, ACTIVITY_STATE_READY);
  EXPECT_FALSE(a->start()) << "no start while blocked";
  frames(1);
  EXPECT_EQ(a->s.state, ACTIVITY_STATE_SHUTDOWN);
}

TEST_F(activity_rules, each_block_call_leaves_its_exceptions_running) {
  const struct {
    const char* call;
    std::function<void()> block;
    // Both are brought up before the block, so the same call has to leave one alone and cancel the
    // other.
    int spared, hit;
  } cases[] = {
      {"ambient block spares the delivery", activity_block_ambient_modal, ACTIVITY_DELIVERY, ACTIVITY_COURIER},
      {"ambient block spares the demolitions master", activity_block_ambient_modal, ACTIVITY_DEMOLITIONS_MASTER,
       ACTIVITY_AREA_DEFENSE},
      {"diversion block spares the continuous attack", [] { activity_block_diversions(4); }, ACTIVITY_CONT_ATTACK,
       ACTIVITY_KILLING_SPREE},
      {"diversion block spares the mission rail", [] { activity_block_diversions(4); }, ACTIVITY_MISSION_VRAIL,
       ACTIVITY_CAR_BOMB},
      {"the mission block spares the diversions", activity_block_modal_for_mission, ACTIVITY_ASSASSINATION,
       ACTIVITY_TANKS_A_LOT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    // No case lifts its block, so each begins with a new world. Otherwise the ambient block of the
    // first two would still hold ACTIVITY_TANKS_A_LOT when the last case offers it.
    activity_world_init();
    activity_base* spared = offered(c.spared);
    activity_base* hit = offered(c.hit);
    ASSERT_NE(spared, nullptr);
    ASSERT_NE(hit, nullptr);
    // The state to keep differs by family, Ready for a modal type and Running for a free one, so
    // it is read here instead of being fixed.
    const int spared_state = spared->s.state;
    c.block();
    frames(1);
    EXPECT_EQ(spared->s.state, spared_state);
    // A spared type gets no block bit at all; it is not merely left uncancelled, and could be
    // started again later.
    EXPECT_EQ(spared->s.block_mask, 0u);
    EXPECT_FALSE(hit->is_active());
    EXPECT_EQ(activity_totals_get().cancelled[hit->type()], 1);
    EXPECT_NE(hit->s.block_mask, 0u);
  }
}

TEST_F(activity_rules, a_second_modal_run_is_refused_while_another_is_current) {
  activity_base* first = running_modal(ACTIVITY_DELIVERY);
  ASSERT_NE(first, nullptr);
  test_modal* second = modal(ACTIVITY_AREA_DEFENSE);
  // Setting the state by hand passes over load and start, so the refusal is that of run() itself,
  // which finds another type current.
  second->s.state = ACTIVITY_STATE_STARTING;  // as its own start path would leave it
  EXPECT_FALSE(second->run());
  EXPECT_EQ(activity_manager().current_modal, ACTIVITY_DELIVERY);
  EXPECT_EQ(first->s.state, ACTIVITY_STATE_RUNNING);
}

TEST_F(activity_rules, from_alert_level_2_modal_activities_offered_and_not_current_are_cancelled_but_the_delivery) {
  activity_base* delivery = offered(ACTIVITY_DELIVERY);
  activity_base* courier = offered(ACTIVITY_TANKS_A_LOT);
  ASSERT_NE(delivery, nullptr);
  ASSERT_NE(courier, nullptr);
  alert_level_set(1);
  frames(1);
  EXPECT_EQ(courier->s.state, ACTIVITY_STATE_READY) << "level 1 cancels nothing";
  // Neither activity is current, so both are open to the cancel and only the delivery's exemption
  // separates them.
  alert_level_set(2);
  frames(1);
  EXPECT_EQ(delivery->s.state, ACTIVITY_STATE_READY);
  EXPECT_EQ(courier->s.state, ACTIVITY_STATE_SHUTDOWN);
  // From level 3 only the delivery may start.
  alert_level_set(3);
  // The cancelled activity is brought back to Wait and its cooldown cleared, which leaves the
  // alert level as the reason it can't start.
  frames(40);
  courier->s.cooldown.value = 0;
  EXPECT_FALSE(courier->can_start());
  EXPECT_TRUE(delivery->is_active());
}

TEST_F(activity_rules, some_types_do_not_load_in_a_liberated_district_until_every_district_is) {
  // One district liberated and one still occupied: the rule looks at the district being loaded
  // until none is left occupied.
  district_stand_in_set_liberated(DISTRICT_HARBOUR, true);
  const int held[] = {ACTIVITY_VEHICLE_RAIL, ACTIVITY_COURIER, ACTIVITY_RAID_DEFEND, ACTIVITY_RAID_ATTACK,
                      ACTIVITY_HOUSE_ARREST};
  const int free_to_load[] = {ACTIVITY_TANKS_A_LOT, ACTIVITY_DELIVERY, ACTIVITY_CONVOY, ACTIVITY_AREA_DEFENSE,
                              ACTIVITY_DEMOLITIONS_MASTER};
  for (int type : held) {
    SCOPED_TRACE(activity_type_name(type));
    test_modal* a = modal(type);
    EXPECT_FALSE(a->load(node(), DISTRICT_HARBOUR));
    EXPECT_EQ(a->s.state, ACTIVITY_STATE_WAIT);
    EXPECT_EQ(a->s.node, OBJECT_HANDLE_NONE) << "a refused load holds nothing";
    // The refused load costs nothing: the same activity loads elsewhere at once, with no frames or
    // cooldown in between.
    EXPECT_TRUE(a->load(node(), DISTRICT_HILLS)) << "a district still occupied takes it";
    a->cancel();
    frames(40);
  }
  for (int type : free_to_load) {
    SCOPED_TRACE(activity_type_name(type));
    test_modal* a = modal(type);
    EXPECT_TRUE(a->load(node(), DISTRICT_HARBOUR));
    a->cancel();
    frames(40);
  }
  // This was the last occupied district. The same types that were refused in the harbour now load
  // there, so the refusal depends on the state of all districts.
  district_stand_in_set_liberated(DISTRICT_HILLS, true);
  for (int type : held) {
    SCOPED_TRACE(activity_type_name(type));
    test_modal* a = modal(type);
    EXPECT_TRUE(a->load(node(), DISTRICT_HARBOUR)) << "every district is liberated";
    a->cancel();
    frames(40);
  }
}

TEST_F(activity_rules, the_modal_cooldown_grows_with_the_open_activities_up_to_600000_ms) {
  // The wait is 180000 ms plus 60000 for each open activity: two give 300000 and seven reach
  // 600000 exactly. Ten would give 780000 and are held to the same limit.
  const struct {
    int open;
    int32_t wait_ms;
  } cases[] = {{0, 180000}, {2, 300000}, {7, 600000}, {10, 600000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.open);
    // The number is set before the cancel because the wait is worked out at that moment.
    activity_manager().open_activities = c.open;
    activity_base* a = offered(ACTIVITY_COURIER);
    ASSERT_NE(a, nullptr);
    a->cancel();
    frames(40);  // released; the cooldown runs from the cancel
    ASSERT_EQ(a->s.state, ACTIVITY_STATE_WAIT);
    EXPECT_EQ(timestamp_time_left(a->s.cooldown), c.wait_ms - 40 * FRAME_MS);
    // The release frames have already used up part of the wait, so only the rest is added. It
    // stops 1 ms short to show that the limit is exact.
    advance(c.wait_ms - 40 * FRAME_MS - 1);
    EXPECT_FALSE(a->can_start());
    advance(1);
    EXPECT_TRUE(a->can_start());
  }
}

TEST_F(activity_rules, the_spawners_hold_after_a_modal_end_restarts_between_90_and_120_s_by_the_seed) {
  int32_t first_run[4] = {};
  // The first pass records the four holds and the second, from the same seed, must draw them again
  // in the same order.
  for (int run = 0; run < 2; ++run) {
    activity_random_seed(99);
    for (int i = 0; i < 4; ++i) {
      activity_base* a = offered(ACTIVITY_AREA_DEFENSE);
      ASSERT_NE(a, nullptr);
      a->cancel();
      // The time left is read straight after the cancel, with no frame between, so it is the full
      // hold as drawn.
      const int32_t hold = timestamp_time_left(activity_manager().hold_cooldown);
      EXPECT_GE(hold, ACTIVITY_HOLD_MIN_MS);
      EXPECT_LE(hold, ACTIVITY_HOLD_MAX_MS);
      if (run == 0)
        first_run[i] = hold;
      else
        EXPECT_EQ(hold, first_run[i]) << "the same seed gives the same holds";
    }
  }
}

TEST_F(activity_rules, in_a_multiplayer_match_nothing_is_found_and_the_update_touches_nothing) {
  test_modal* a = modal(ACTIVITY_DELIVERY);
  // The load is made before the match begins and no frame follows it, so the activity is caught in
  // Load, a state that one ordinary frame would change to Ready.
  ASSERT_TRUE(a->load(node(), ACTIVITY_DISTRICT_NONE));
  g_multi_match.network_mode = 1;
  for (int type = 0; type < ACTIVITY_TYPE_COUNT; ++type) EXPECT_EQ(activity_get(type), nullptr) << type;
  // The calls are summed over every operation, so a call of any kind made during the match would
  // show as a difference.
  int calls_before = 0;
  for (int c : a->calls) calls_before += c;
  frames(5, 10000);
  // The block and the cancel go through the same lookup that now finds nothing, so they leave
  // neither a bit in the mask nor a change of state.
  activity_block_modal_for_mission();
  activity_cancel_all();
  int calls_after = 0;
  for (int c : a->calls) calls_after += c;
  EXPECT_EQ(calls_after, calls_before);
  EXPECT_EQ(a->s.state, ACTIVITY_STATE_LOAD);
  EXPECT_EQ(a->s.block_mask, 0u);
  // A type that can't be found has no phase to measure, and -1 says so. For the same reason none
  // counts as active, although one still sits in Load.
  EXPECT_EQ(activity_ms_since_phase(ACTIVITY_DELIVERY), -1);
  EXPECT_TRUE(activity_none_active());
}

}  // namespace
}  // namespace activity_testing
