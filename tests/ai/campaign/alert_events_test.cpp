// Alert events and the world's alert on characters: building damage against the green threshold
// and the range, the building pool (once a second, full at 512), the kill of a VIZ soldier with
// its flat part, the kills counted on rising from green, and witnesses.
#include "ai/campaign/alert_events.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ai/campaign/alert_level.h"
#include "ai/campaign/campaign_services.h"
#include "ai/perception/look_state.h"
#include "base/xtbl.h"
#include "characters/human_instance.h"
#include "characters/teams.h"
#include "destruction/zvk_mover.h"
#include "tests/ai/awareness_fixture.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_state.h"

namespace alert_events_cases {
namespace {

using awareness_testing::advance_ms;
using awareness_testing::awareness_test;

// Reports damage, deaths and witnesses to the alert and checks what they add. A gain first
// collects in pending_gain, and alert_update later moves it into the alert value, so most tests
// read the pending sum and some advance the clock to see it arrive. What has been counted is
// remembered on the event, vehicle or character itself, which keeps a second report from adding
// again. The tables, the building pool and the alert state are shared by the whole program, so the
// fixture resets them around each test. Yellow starts at 100 here, which is why tests set 150 to
// leave green.
constexpr const char* LEVELS =
    "<root><Table><GameStateData>"
    "<SolidYellowMin>100</SolidYellowMin><SolidYellowMax>200</SolidYellowMax>"
    "<SolidOrangeMin>300</SolidOrangeMin><SolidOrangeMax>400</SolidOrangeMax>"
    "<SolidRedMin>500</SolidRedMin><SolidRedMax>600</SolidRedMax>"
    "<DecayRateGreen>1</DecayRateGreen><DecayRateYellow>1</DecayRateYellow>"
    "<DecayRateOrange>1</DecayRateOrange><DecayRateRed>1</DecayRateRed>"
    "<ContactGrowRate>1</ContactGrowRate><structure_damage_threshold>0.05</structure_damage_threshold>"
    "</GameStateData></Table></root>";
// The rows carry the cases the table test checks: a kind in lower case, a structure without
// death_value and a name that is no kind. Vehicles have no row, so they keep their built-in
// factors.
constexpr const char* VALUES =
    "<root><Table>"
    "<alert_values><Name>human</Name><importance_mul_low>1</importance_mul_low>"
    "<importance_mul_medium>2</importance_mul_medium><importance_mul_high>4</importance_mul_high>"
    "<damage_multiplier>10</damage_multiplier><death_value>20</death_value></alert_values>"
    "<alert_values><Name>Structure</Name><importance_mul_low>1</importance_mul_low>"
    "<importance_mul_medium>1</importance_mul_medium><importance_mul_high>2</importance_mul_high>"
    "<damage_multiplier>100</damage_multiplier></alert_values>"
    "<alert_values><Name>Tank</Name><importance_mul_low>9</importance_mul_low></alert_values>"
    "</Table></root>";

// Takes the reader as a parameter so both tables load the same way. The tree is closed whether or
// not the reader accepts it, and text that does not parse gives false.
bool read(bool (*reader)(const xml_node*, const char*), const char* text) {
  xml_node* t = xtbl_open_text(text);
  if (!t) return false;
  const bool ok = reader(t, "test");
  xtbl_close(t);
  return ok;
}

class alert_events_test : public awareness_test {
 protected:
  // Old tables are dropped before the new ones are read, and the world's alert restarts only once
  // both are in place. A table that fails to load stops the test here, before its body runs.
  void SetUp() override {
    awareness_test::SetUp();
    campaign_services_reset();
    campaign_notices_clear();
    alert_level_reset_tables();
    alert_value_reset_tables();
    alert_structures_clear();
    ASSERT_TRUE(read(alert_level_table_read, LEVELS));
    ASSERT_TRUE(read(alert_value_table_read, VALUES));
    alert_world_reset();
  }
  // The pool is emptied here because the full-pool test leaves its buildings registered when its
  // body ends and its movers are destroyed.
  void TearDown() override {
    alert_structures_clear();
    alert_level_reset_tables();
    alert_value_reset_tables();
    campaign_services_reset();
    awareness_test::TearDown();
  }
  // A building standing where a character stands (the event's object is looked up by handle).
  std::unique_ptr<zvk_mover> building_at(vector3 offset) {
    // The mover is never placed in the world; it borrows the character's handle, so a lookup finds
    // the character. If none could be made, the mover keeps its default handle.
    npc* stand = make_npc(offset);
    auto m = std::make_unique<zvk_mover>();
    if (stand) m->handle = stand->handle;
    return m;
  }
  // The gain noted so far that alert_update has not yet moved into the alert value.
  float pending() const { return alert_state_get().pending_gain; }
  // A dead VIZ soldier of the importance.
  npc* dead_soldier(vector3 offset, int importance) {
    // The hit points are set directly and no kill is reported, so a test decides for itself
    // whether alert_note_human_killed is called for this body.
    npc* n = make_npc(offset);
    if (!n) return nullptr;
    n->team = 1;
    human_instance_of(n)->importance = importance;
    n->hit_points = 0.0f;
    return n;
  }
};

TEST_F(alert_events_test, the_table_keeps_its_three_kinds_and_their_values) {
  const alert_value_info* human = alert_value_info_of(ALERT_KIND_HUMAN);
  ASSERT_NE(human, nullptr);
  EXPECT_FLOAT_EQ(human->importance_mul[2], 2.0f) << "matched without regard to case";
  EXPECT_FLOAT_EQ(human->death_value, 20.0f);
  EXPECT_FLOAT_EQ(alert_value_info_of(ALERT_KIND_STRUCTURE)->death_value, 0.0f) << "optional";
  EXPECT_EQ(alert_value_info_of(1), nullptr);
  EXPECT_FLOAT_EQ(alert_value_info_of(ALERT_KIND_VEHICLE)->importance_mul[1], 1.0f) << "\"Tank\" is no kind";
}

TEST_F(alert_events_test, building_damage_at_green_counts_only_past_the_threshold) {
  npc* stand = make_npc({5, 0, 0});
  ASSERT_NE(stand, nullptr);
  alert_event e;
  e.handle = stand->handle;
  e.kind = ALERT_KIND_STRUCTURE;
  e.importance = 3;
  e.counted_fraction = 0.10f;
  // Only 0.02 past the counted 0.10, below the threshold of 0.05. The counted fraction must stay
  // at 0.10, or a run of small hits would never add up to the threshold.
  e.now_fraction = 0.12f;
  alert_event_damage(e);
  EXPECT_FLOAT_EQ(pending(), 0.0f);
  EXPECT_FLOAT_EQ(e.counted_fraction, 0.10f);
  e.now_fraction = 0.16f;
  alert_event_damage(e);
  // Importance 3 picks the high multiplier, 2, and structures have a damage multiplier of 100, so
  // 0.16 - 0.10 = 0.06 gives 12.
  EXPECT_NEAR(pending(), 2.0f * 0.06f * 100.0f, 1e-3f) << "the whole 0.06";
  EXPECT_FLOAT_EQ(e.counted_fraction, 0.16f);
}

// A VIZ vehicle standing where a character stands (the event's object is looked up by handle).
class loose_vehicle : public vehicle {
 public:
  void release() override {}
};
// A vehicle with 100 hit points, so each point lost is 0.01 of its damage fraction. v.info points
// to the info beside it, so a copy would still refer to the original's info.
struct viz_vehicle {
  vehicle_info info;
  loose_vehicle v;
  explicit viz_vehicle(object_handle at) {
    info.default_team = TEAM_VIZ;
    v.handle = at;
    v.info = &info;
    v.max_hit_points = 100;
    v.hit_points = 100;
  }
};

TEST_F(alert_events_test, vehicle_damage_counts_only_for_tracked_viz_vehicles_and_a_destruction_in_grace_never) {
  ASSERT_NE(local_player({0, 0, 0}), nullptr);
  npc* stand = make_npc({5, 0, 0});
  ASSERT_NE(stand, nullptr);
  alert_value_set(150.0f);
  viz_vehicle car(stand->handle);
  car.v.hit_points = 80;
  alert_note_vehicle_damaged(&car.v, nullptr);
  EXPECT_FLOAT_EQ(pending(), 0.0f) << "not tracked";
  EXPECT_FLOAT_EQ(car.v.alert_damage_fraction, 0.0f) << "nothing changes when the tracked test fails";
  // The hits so far left the fraction at 0, so once the car is tracked its whole loss of 20 points
  // can still count.
  alert_vehicle_track(&car.v, true);
  stand->team = TEAM_VIZ;
  alert_note_vehicle_damaged(&car.v, stand);
  EXPECT_FLOAT_EQ(pending(), 0.0f) << "a VIZ attacker adds nothing";
  stand->team = TEAM_KORID;
  // The full 0.2 is added although the VIZ attacker was reported first: his report did not use up
  // the damage.
  alert_note_vehicle_damaged(&car.v, stand);
  EXPECT_NEAR(pending(), 0.2f, 1e-4f) << "0.2 of the built-in factors";
  EXPECT_FLOAT_EQ(car.v.alert_damage_fraction, 0.2f);
  EXPECT_EQ(alert_event_counts_get().vehicle_damage, 1);

  // Back to green: within the grace period the destruction is marked counted and never adds.
  alert_value_set(0.0f);
  // The value was set to 0 from yellow, and after this update the grace period is running. The
  // pending gain is read after it, so the comparison further down starts from what the update
  // left.
  alert_update();
  ASSERT_TRUE(alert_grace_running());
  const float before = pending();
  car.v.hit_points = 0;
  car.v.veh_flags |= VEH_F_DESTROYED;
  alert_note_vehicle_destroyed(&car.v, nullptr);
  EXPECT_TRUE(car.v.alert_marks & VEHICLE_ALERT_COUNTED);
  advance_ms(600);
  alert_update();
  ASSERT_FALSE(alert_grace_running());
  // The grace period is over, yet the car adds nothing, because the earlier report has already
  // marked it as counted.
  alert_note_vehicle_destroyed(&car.v, nullptr);
  EXPECT_FLOAT_EQ(pending(), before);
  EXPECT_EQ(alert_event_counts_get().vehicle_destroyed, 0);

  // The truck shares the car's handle but has its own mark, so it still counts. It was never
  // tracked either: a destruction, unlike damage, does not need that.
  viz_vehicle truck(stand->handle);
  truck.v.hit_points = 0;
  truck.v.veh_flags |= VEH_F_DESTROYED;
  alert_note_vehicle_destroyed(&truck.v, nullptr);
  EXPECT_EQ(alert_event_counts_get().vehicle_destroyed, 1) << "outside the grace period, also at green";
  EXPECT_TRUE(truck.v.alert_marks & VEHICLE_ALERT_COUNTED);
}

TEST_F(alert_events_test, a_viz_soldier_targeting_the_player_raises_a_green_alert_by_the_contact_rate) {
  player* p = local_player({0, 0, 0});
  ASSERT_NE(p, nullptr);
  p->team = TEAM_KORID;
  npc* soldier = thinker({20, 0, 0});
  ASSERT_NE(soldier, nullptr);
  soldier->team = TEAM_VIZ;
  ai_awareness* a = aw(soldier);
  ASSERT_NE(ai_awareness_add_enemy_at(a, p->handle, p->position, 1.0f, 0), nullptr);
  // He sees the player (a first contact): one who only remembers him adds nothing.
  ASSERT_NE(ai_awareness_new_entry(a, p->handle, AI_AW_FIRST_CONTACT, OBJECT_TYPE_HUMAN, p->position, 1.0f, 0),
            nullptr);
  a->look.target_handle = p->handle;
  a->look.target_kind = AI_AW_ENEMY_EXISTS;
  ASSERT_EQ(ai_awareness_current_target(a), p);
  // Without this first update the three seconds that follow would have no starting point to be
  // measured from.
  alert_update();  // the tick's clock starts
  for (int i = 0; i < 3; ++i) {
    advance_ms(1000);
    alert_update();
  }
  EXPECT_NEAR(alert_state_get().value, 3.0f, 0.05f) << "one character in contact, ContactGrowRate 1";
  // The value must hold at 3 through this second and the next, neither growing nor decaying.
  soldier->team = TEAM_KORID;
  advance_ms(1000);
  alert_update();
  EXPECT_NEAR(alert_state_get().value, 3.0f, 0.05f) << "only the VIZ side counts";
  // Back on the VIZ side, so that his death is the only thing left to keep him from counting.
  soldier->team = TEAM_VIZ;
  soldier->hit_points = 0.0f;
  advance_ms(1000);
  alert_update();
  EXPECT_NEAR(alert_state_get().value, 3.0f, 0.05f) << "nor the dead";
}

TEST_F(alert_events_test, damage_two_hundred_metres_from_the_player_is_absorbed) {
  ASSERT_NE(local_player({0, 0, 0}), nullptr);
  npc* far = make_npc({200, 0, 0});
  ASSERT_NE(far, nullptr);
  alert_value_set(150.0f);
  alert_event e;
  e.handle = far->handle;
  e.kind = ALERT_KIND_STRUCTURE;
  e.importance = 2;
  e.now_fraction = 0.5f;
  alert_event_damage(e);
  EXPECT_FLOAT_EQ(pending(), 0.0f);
  // The damage is marked as counted although it added nothing, so the same half cannot be added
  // later from closer by.
  EXPECT_FLOAT_EQ(e.counted_fraction, 0.5f);
  EXPECT_EQ(alert_event_counts_get().absorbed, 1);
}

TEST_F(alert_events_test, a_pooled_building_counts_at_most_once_a_second) {
  alert_value_set(150.0f);
  auto m = building_at({3, 0, 0});
  EXPECT_EQ(alert_structure_register(m.get(), 0), -1) << "no importance";
  // The returned slot has to be stored in the mover, since later reports find the building's
  // record through it.
  m->objective_index = alert_structure_register(m.get(), 2);
  ASSERT_GE(m->objective_index, 0);
  alert_structure_damaged(m.get(), 0.2f);
  alert_structure_pass();
  EXPECT_NEAR(pending(), 0.2f * 100.0f, 1e-3f);
  // The fraction is the total damage so far, not a further hit: from 0.2 to 0.3 adds 0.1 x 100 =
  // 10, and only when the next count is due.
  alert_structure_damaged(m.get(), 0.3f);
  // Stops short of the pace: with a pace of 1000 ms the passes at 250, 500 and 750 ms must add
  // nothing, and the step after the loop brings the total to 30.
  for (int ms = 250; ms < ALERT_EVENT_PACE_MS; ms += 250) {
    advance_ms(250);
    alert_structure_pass();
    EXPECT_NEAR(pending(), 20.0f, 1e-3f) << "counted again after " << ms << " ms";
  }
  advance_ms(250);
  alert_structure_pass();
  EXPECT_NEAR(pending(), 30.0f, 1e-3f);
  alert_structure_release(m.get());
  EXPECT_EQ(alert_structures_used(), 0);
}

TEST_F(alert_events_test, a_full_pool_refuses_and_that_building_never_counts) {
  alert_value_set(150.0f);
  // The pool is given raw pointers, so the movers are held by unique_ptr: their addresses stay the
  // same while the vector grows.
  std::vector<std::unique_ptr<zvk_mover>> movers;
  for (uint16_t i = 0; i < ALERT_STRUCTURES_MAX; ++i) {
    movers.push_back(std::make_unique<zvk_mover>());
    movers.back()->handle = 0x70000000u + i;
    ASSERT_GE(alert_structure_register(movers.back().get(), 1), 0) << i;
  }
  auto m = building_at({3, 0, 0});
  m->objective_index = alert_structure_register(m.get(), 3);
  EXPECT_EQ(m->objective_index, -1);
  // Had the building been accepted, this would have added 0.9 x 2 x 100 = 180.
  alert_structure_damaged(m.get(), 0.9f);
  alert_structure_pass();
  EXPECT_FLOAT_EQ(pending(), 0.0f);
  // A stale index naming another building's record is ignored too.
  m->objective_index = 0;
  alert_structure_damaged(m.get(), 0.9f);
  EXPECT_FLOAT_EQ(alert_structure_at(0)->now_fraction, 0.0f);
}

TEST_F(alert_events_test, a_kill_at_yellow_adds_its_gain_and_its_flat_part_at_the_next_tick) {
  alert_value_set(150.0f);
  npc* n = dead_soldier({2, 0, 0}, 2);
  ASSERT_NE(n, nullptr);
  alert_note_human_killed(n);
  // s(mul[2] x damage_multiplier x m) + m x mul[2] x death_value, no player: no scaling.
  EXPECT_NEAR(pending(), 2.0f * 10.0f + 2.0f * 20.0f, 1e-3f);
  alert_note_human_killed(n);
  EXPECT_NEAR(pending(), 60.0f, 1e-3f) << "counted once";
  advance_ms(ALERT_TICK_MS);
  alert_update();
  // 150 + 60 = 210, past the solid yellow maximum of 200: the gain is not cut off there.
  EXPECT_NEAR(alert_value_get(), 210.0f, 1e-3f);
}

TEST_F(alert_events_test, kills_at_green_count_on_rising_only_when_their_hook_had_not_run) {
  npc* heard = dead_soldier({2, 0, 0}, 1);
  npc* unheard = dead_soldier({3, 0, 0}, 1);
  ASSERT_NE(heard, nullptr);
  ASSERT_NE(unheard, nullptr);
  alert_note_human_killed(heard);  // at green: flagged, nothing added, never counted later
  EXPECT_FLOAT_EQ(pending(), 0.0f);
  // Setting the value is itself the rise from green; the dead are counted within this call, before
  // any update. Counting both would give 60 instead of 30.
  alert_value_set(150.0f);
  EXPECT_NEAR(pending(), 1.0f * 10.0f + 1.0f * 20.0f, 1e-3f) << "only the unheard kill";
  EXPECT_TRUE(unheard->human_flags[0] & HUMAN_F0_ALERT_COUNTED);
}

TEST_F(alert_events_test, two_witnesses_raise_yellow_a_second_later_unless_both_died) {
  for (int deaths : {0, 1, 2}) {
    // Clears the value and the witnesses of the round before, which would otherwise decide this
    // one.
    alert_world_reset();
    npc* a = make_npc({1, 0, 0});
    npc* b = make_npc({2, 0, 0});
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    alert_add_witness(a->handle);
    alert_add_witness(b->handle);
    // They die after being noted but before the tick, so whether they live is judged when the tick
    // comes. One survivor is enough, and the value then goes straight to 100, where yellow starts.
    if (deaths >= 1) a->hit_points = 0.0f;
    if (deaths >= 2) b->hit_points = 0.0f;
    advance_ms(ALERT_TICK_MS);
    alert_update();
    EXPECT_EQ(alert_level_get(), deaths == 2 ? 0 : 1) << deaths << " died";
    EXPECT_FLOAT_EQ(alert_value_get(), deaths == 2 ? 0.0f : 100.0f) << deaths << " died";
  }
}

}  // namespace
}  // namespace alert_events_cases
