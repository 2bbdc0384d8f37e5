// Patrols on foot: the squad's one cursor that only the leader moves on (a node event each time),
// a paused patrol that holds everyone without failing and resumes at the same node, orders
// changed away that fail the next arrival, the radio check-in's district and timer conditions,
// and the convoy lead's speed by the gaps behind it.
#include "ai/behaviours/patrols.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/behaviours/patrol_console.h"
#include "ai/planner/planner.h"
#include "base/console.h"
#include "base/message.h"
#include "characters/world_state_services.h"
#include "services/script_services.h"
#include "tests/ai/combat/soldier_fixture.h"
#include "tests/ai/squad_scene.h"
#include "world/level_objects/navpoint.h"
#include "world/level_objects/orders.h"
#include "world/object_names.h"
#include "world/script_event_ids.h"

namespace patrol_cases {
namespace {

using awareness_testing::advance_ms;

// The fixture tests build a small squad on a ring of patrol nodes, call the enter and update
// functions of action rows by hand, and read the outcome from the squad's patrol_route and
// patrol_point. Node events come back through this list, which a script hook set up for each test
// fills, and the district's control ratio goes in through g_control. Both are shared by the whole
// file and are set afresh before each fixture test. The bomber and convoy tests need no scene and
// call plain functions with numbers.
std::vector<std::pair<uint32_t, uint32_t>>& events() {
  static std::vector<std::pair<uint32_t, uint32_t>> e;
  return e;
}
// The hook installed in SetUp reads this at call time and ignores which human is asked about, so a
// test changes the ratio for everyone by writing here.
float g_control = 1.0f;

// A VIZ leader and member in a squad on patrol orders around a ring of four nodes 10 m apart.
class patrol_scene : public behaviour_bed::soldier_test {
 protected:
  void SetUp() override {
    soldier_test::SetUp();
    soldier_->status.target = OBJECT_HANDLE_NONE;
    member_ = make_npc({6.0f, 0.0f, 5.0f}, "ally");
    ASSERT_NE(member_, nullptr);
    soldier_->position = origin_ + vector3{5.0f, 0.0f, 5.0f};  // inside the ring, off its nodes
    const vector3 ring[4] = {{0, 0, 10}, {10, 0, 10}, {10, 0, 0}, {0, 0, 0}};
    // The loop makes the chain 0-1, 1-2, 2-3; the link from node 3 to node 0 after it closes the
    // ring, which a fifth arrival needs to land on the first node again.
    for (int i = 0; i < 4; ++i) {
      nodes_[i] = point(ring[i]);
      ASSERT_NE(nodes_[i], nullptr);
      if (i > 0) {
        ASSERT_TRUE(navpoint_link(nodes_[i - 1], nodes_[i], false));
      }
    }
    ASSERT_TRUE(navpoint_link(nodes_[3], nodes_[0], false));
    prop_block block;
    const vector3 p = origin_ + vector3{-20, 0, -20};
    const float xyz[3] = {p.x, p.y, p.z};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    // The patrol is given its first node as a handle, so the nodes have to exist before the patrol
    // is created.
    const uint32_t start = nodes_[0]->handle;
    prop_block_set_value(&block, pk_patrol_start.hash, &start, sizeof start);
    patrol_ = patrol_from_object(object_create(w_, object_type_id("object_patrol"), &block, zone_, OBJECT_HANDLE_NONE));
    // Freed ahead of the assertion, because a failed ASSERT returns from SetUp at once and would
    // skip it.
    prop_block_free(&block);
    ASSERT_NE(patrol_, nullptr) << thread_scratch_text();
    goal_scenes::squad_scene_definitions_load();
    goal_scenes::squad_scene_members_install();
    // The ids of the orders made here are collected in orders_made_, which is what lets TearDown
    // free them.
    squad_ = goal_scenes::squad_scene_create(w_, zone_, origin_, ORDERS_KIND_PATROL, {soldier_, member_}, patrol_,
                                             &orders_made_);
    ASSERT_NE(squad_, nullptr);
    for (npc* n : {soldier_, member_}) n->ai_info->duty.patrol = patrol_->handle;
    // The list is static and outlives a test, so events left by an earlier one would spoil the
    // counts below.
    events().clear();
    // A node reached comes as a record: the squad, the node, and the node's object as its pointer
    // (a record pointing elsewhere is kept with no node).
    script_services_get().raise_record = [](const script_event_record* r) {
      if (r->id != SCRIPT_EVENT_PATROL_NODE_REACHED) return;
      // The pointer is tested for null first; otherwise a null pointer would match a handle that
      // resolves to no object and count as a proper node.
      const bool points_at_node = r->pointer && r->pointer == object_from_handle(r->words[1]);
      events().push_back({r->words[0], points_at_node ? r->words[1] : OBJECT_HANDLE_NONE});
    };
    g_control = 1.0f;
    character_world_state_services_get().district_control_ratio = [](const human*) { return g_control; };
  }
  void TearDown() override {
    // The service tables are shared between tests, so the hooks set in SetUp are taken out here
    // and later tests do not run on this fixture's ratio or event list.
    script_services_reset();
    squad_object_hooks_reset();
    character_world_state_services_reset();
    for (int32_t id : orders_made_) orders_free_by_id(id);
    soldier_test::TearDown();
  }
  navpoint* point(vector3 at) {
    prop_block block;
    navpoint* p = nullptr;
    // If the transform cannot be written no object is made and p stays null; the block is freed
    // either way and the ASSERT in SetUp reports the missing node.
    if (prop_block_make_transform(origin_ + at, &block, matrix33{}, nullptr))
      p = navpoint_from_object(object_create(w_, object_type_id("navpoint"), &block, zone_, OBJECT_HANDLE_NONE));
    prop_block_free(&block);
    if (p) p->navpoint_type = NAVPOINT_PATROL;
    return p;
  }
  // Enters the patrol for both; the leader first.
  void start() {
    // The ASSERTs in this helper only leave the helper: after a failure the calling test goes on,
    // already marked as failed. A test that reads cursor_node() calls start() first, since
    // entering the patrol is what gives the squad its cursor.
    ai_action* a = row("default_patrol_action");
    for (npc* n : {soldier_, member_}) {
      ASSERT_TRUE(adopt(n, {a}));
      ASSERT_EQ(a->enter(n, nullptr), AI_STATUS_DONE);
    }
    ASSERT_EQ(squad_->patrol_route, patrol_->handle);
  }
  int update(npc* n) { return row("default_patrol_action")->update(n); }
  // The handle is resolved and used without a null check, so patrol_point must name a live
  // navpoint when this is called.
  vector3 cursor_node() const { return navpoint_from_handle(squad_->patrol_point)->position; }

  npc* member_ = nullptr;
  navpoint* nodes_[4] = {};
  object_patrol* patrol_ = nullptr;
  object_squad* squad_ = nullptr;
  std::vector<int32_t> orders_made_;
};

TEST_F(patrol_scene, only_the_leaders_arrival_moves_the_cursor_and_raises_the_node_event) {
  start();
  const object_handle first = squad_->patrol_point;
  // The leader is still about 7 m from every node at this point, so the member's position is the
  // only one that could move the cursor.
  member_->position = cursor_node();
  EXPECT_EQ(update(member_), AI_STATUS_RUNNING);
  EXPECT_EQ(squad_->patrol_point, first) << "a member at the node waits for the leader";
  std::vector<uint32_t> reached;
  for (int k = 0; k < 5; ++k) {
    // Noted before the update, because the leader's arrival changes patrol_point during that call.
    // With four nodes, the entry for k = 4 is the first node again.
    reached.push_back(squad_->patrol_point);
    soldier_->position = cursor_node();
    EXPECT_EQ(update(soldier_), AI_STATUS_RUNNING);
  }
  // An ASSERT, since the loop below indexes the list up to element 4.
  ASSERT_EQ(events().size(), 5u);
  for (size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(events()[k].first, squad_->handle);
    EXPECT_EQ(events()[k].second, reached[k]) << "node events in the walking order";
  }
  EXPECT_EQ(reached[4], reached[0]) << "the ring closes after four nodes";
}

TEST_F(patrol_scene, a_paused_patrol_holds_everyone_and_resumes_at_the_same_node) {
  start();
  const object_handle node = squad_->patrol_point;
  ASSERT_TRUE(patrol_set_paused(patrol_, true));
  EXPECT_FALSE(squad_accepts_orders(squad_)) << "a paused patrol takes no new orders";
  // The leader stands on the node for all 50 steps of 100 ms, so for those 5 seconds the pause
  // alone keeps the cursor still. The first update after the pause is lifted then counts as the
  // arrival without his having to move.
  soldier_->position = cursor_node();
  for (int t = 0; t < 50; ++t) {
    advance_ms(100);
    for (npc* n : {soldier_, member_}) EXPECT_EQ(update(n), AI_STATUS_RUNNING);
  }
  EXPECT_EQ(squad_->patrol_point, node);
  EXPECT_TRUE(events().empty());
  ASSERT_TRUE(patrol_set_paused(patrol_, false));
  EXPECT_EQ(update(soldier_), AI_STATUS_RUNNING);
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].second, node) << "resumed at the node it held";
}

TEST_F(patrol_scene, the_console_pauses_and_resumes_a_squads_patrol_by_name) {
  // start() is not called in this test, so the commands have to work on a squad that has not yet
  // entered its patrol.
  ASSERT_TRUE(patrol_console_register());
  object_set_name(squad_, "ring_squad");
  EXPECT_TRUE(console_execute("patrol_pause ring_squad"));
  EXPECT_TRUE(patrol_is_paused(patrol_));
  EXPECT_TRUE(console_execute("patrol_unpause ring_squad"));
  EXPECT_FALSE(patrol_is_paused(patrol_));
  // For an unknown or absent name the reply text is what gets checked, not the return value,
  // together with the patrol staying unpaused.
  console_execute("patrol_pause nobody");
  EXPECT_NE(std::string(thread_scratch_text()).find("no squad"), std::string::npos);
  EXPECT_FALSE(patrol_is_paused(patrol_));
  console_execute("patrol_pause");
  EXPECT_NE(std::string(thread_scratch_text()).find("Usage"), std::string::npos);
}

TEST_F(patrol_scene, orders_changed_away_from_a_patrol_fail_the_next_arrival) {
  start();
  soldier_->position = cursor_node();
  EXPECT_EQ(update(soldier_), AI_STATUS_RUNNING) << "a node reached on patrol orders";
  // The squad holds its orders by id, so the record is looked up and its kind changed in place;
  // the squad keeps the same orders id and patrol.
  orders* o = orders_from_id(squad_->orders);
  ASSERT_NE(o, nullptr);
  o->kind = ORDERS_KIND_DEFEND;
  // The first arrival has moved the cursor on, so this is the second node. The event count staying
  // at 1 shows that the refusal comes before any event is raised.
  soldier_->position = cursor_node();
  EXPECT_EQ(update(soldier_), AI_STATUS_FAILED);
  EXPECT_EQ(events().size(), 1u) << "the refused arrival moves nothing on";
}

TEST_F(patrol_scene, a_check_in_needs_its_timer_a_patrol_step_and_a_district_held_above_a_third) {
  start();
  ai_goal_context goal = ai_goal_context_init(nullptr);
  goal.patrol = patrol_;
  ai_action* check_in = row("patrol_check_in_action");
  const int32_t left = timestamp_time_left(soldier_->ai_info->patrol.action_timer);
  EXPECT_GE(left, PATROL_CHECK_IN_MIN_MS);
  EXPECT_LE(left, PATROL_CHECK_IN_MAX_MS);
  EXPECT_EQ(check_in->base_cost(soldier_, goal), -1) << "before its timer";
  // The timer was set to some length between the two limits when the patrol was entered, so
  // advancing by the upper limit runs it out whatever was drawn.
  advance_ms(PATROL_CHECK_IN_MAX_MS);
  // The limit is strict: 0.34 is enough, exactly one third is not. The last row has full control
  // and is refused by the patrol flag alone.
  const struct {
    float control;
    uint32_t patrol_flags;
    int expected;
  } rows[] = {{1.0f, PATROL_LOOPING, PATROL_CHECK_IN_COST},
              {0.34f, PATROL_LOOPING, PATROL_CHECK_IN_COST},
              {1.0f / 3.0f, PATROL_LOOPING, -1},
              {0.2f, PATROL_LOOPING, -1},
              {1.0f, PATROL_LOOPING | PATROL_NO_CHECK_IN, -1}};
  for (const auto& r : rows) {
    g_control = r.control;
    patrol_->patrol_flags = r.patrol_flags;
    EXPECT_EQ(check_in->base_cost(soldier_, goal), r.expected) << r.control << " " << r.patrol_flags;
  }
  // The check-in runs to its end and clears its timer.
  g_control = 1.0f;
  patrol_->patrol_flags = PATROL_LOOPING;
  ASSERT_TRUE(adopt(soldier_, {check_in}));
  EXPECT_EQ(check_in->enter(soldier_, row("default_patrol_action")), AI_STATUS_DONE);
  EXPECT_EQ(check_in->update(soldier_), AI_STATUS_DONE) << "no radio animation or line in the bed";
  // An expired timer and an unset one mean different things: expired allows the check-in, as in
  // the first rows above, while unset refuses it.
  EXPECT_FALSE(timestamp_valid(soldier_->ai_info->patrol.action_timer));
  EXPECT_EQ(check_in->base_cost(soldier_, goal), -1) << "not again until the patrol sets a new timer";
}

TEST_F(patrol_scene, the_drive_speed_is_the_next_nodes_10_without_one_and_a_starting_flyer_flies_10_faster) {
  start();
  navpoint_from_handle(squad_->patrol_point)->speed_limit = 25.0f;
  EXPECT_FLOAT_EQ(patrol_node_speed(squad_), 25.0f);
  // Without a cursor there is no node to ask, so the default applies; a null squad is accepted and
  // gives the same 10.
  squad_->patrol_point = OBJECT_HANDLE_NONE;
  EXPECT_FLOAT_EQ(patrol_node_speed(squad_), PATROL_DEFAULT_NODE_SPEED);
  EXPECT_FLOAT_EQ(patrol_node_speed(nullptr), 10.0f);
  EXPECT_FLOAT_EQ(patrol_flyer_limit(10.0f, true), 20.0f);
  EXPECT_FLOAT_EQ(patrol_flyer_limit(10.0f, false), 10.0f);
}

TEST(patrol_bomber, drops_at_most_one_bomb_per_500_ms_on_alternating_sides) {
  timestamp timer;
  bool side = false;
  std::vector<bool> sides;
  int drops = 0;
  // The twenty frames start at 0, 100, up to 1900 ms, so drops at 0, 500, 1000 and 1500 ms make
  // the four expected.
  for (int t = 0; t < 2000; t += 100) {  // 2 s in frames of 100 ms
    bool right = false;
    // The timer and the side live with the caller and must be kept from frame to frame: the timer
    // spaces the drops and the side alternates them. The third argument only reports the side of a
    // drop that is due.
    if (patrol_bomb_due(&timer, &side, &right)) {
      ++drops;
      sides.push_back(right);
    }
    advance_ms(100);
  }
  EXPECT_EQ(drops, 4) << "one every 500 ms";
  for (size_t i = 1; i < sides.size(); ++i) EXPECT_NE(sides[i], sides[i - 1]) << "drop " << i;
  // The matrix is left unturned, so the bomb's offsets can be read directly on the world axes: x
  // to the right, y up, z ahead.
  matrix33 level;
  const vector3 at{0, 100, 0};
  const vector3 right = patrol_bomb_point(at, level, true), left = patrol_bomb_point(at, level, false);
  EXPECT_FLOAT_EQ(right.y, 95.0f) << "5 m below";
  EXPECT_FLOAT_EQ(right.z, 1.5f) << "1.5 m ahead";
  EXPECT_FLOAT_EQ(right.x - left.x, 2.5f) << "1.25 m to each side";
}

TEST(convoy_lead_speed, stops_beyond_50_m_halves_beyond_30_m_between_consecutive_squads) {
  // Each gap is judged by itself, not the sum: 20 and 25 m make a convoy of 45 m that still drives
  // at 12. A gap of 31 halves that to 6, exactly 50 still halves, and 51 stops the lead. Either
  // gap can do it, and no_wait ignores both.
  const struct {
    float gap_a, gap_b;
    bool no_wait;
    float expected;
  } rows[] = {{20, 25, false, 12}, {20, 31, false, 6}, {50, 10, false, 6},
              {51, 10, false, 0},  {20, 60, false, 0}, {20, 60, true, 12}};
  for (const auto& r : rows) {
    // The lead is the first entry and the others lie behind it along -z, so gaps of 20 and 31 put
    // the squads at 0, -20 and -51.
    const vector3 squads[3] = {{0, 0, 0}, {0, 0, -r.gap_a}, {0, 0, -r.gap_a - r.gap_b}};
    EXPECT_FLOAT_EQ(convoy_lead_speed(12.0f, squads, 3, r.no_wait), r.expected) << r.gap_a << " " << r.gap_b;
  }
  const vector3 one{0, 0, 0};
  EXPECT_FLOAT_EQ(convoy_lead_speed(12.0f, &one, 1, false), 12.0f) << "a convoy of one never waits";
}

}  // namespace
}  // namespace patrol_cases
