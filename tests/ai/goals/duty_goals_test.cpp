// The duty, squad and scripted goals over small scenes: waiting under orders whatever happens,
// the despawn priorities, the idle despawn's 5000 ms, the salute's reach and angle, hidden
// corpses, the action-node choice, and for every goal one scene where it applies with its
// priority and one where it answers -1.
#include "ai/goals/duty_goals.h"

#include "ai/civilian/amb_viz_events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "ai/behaviours/patrols.h"
#include "ai/civilian/threaten_actions.h"
#include "ai/civilian_selection.h"
#include "ai/goals/goal_rules.h"
#include "ai/perception/awareness.h"
#include "ai/squads/squad_actions.h"
#include "app/mission_flow.h"
#include "base/clock.h"
#include "base/random.h"
#include "services/activity_services.h"
#include "tests/ai/civilian/bare_vehicle.h"
#include "tests/ai/goal_scene_fixture.h"
#include "world/level_objects/patrol.h"

namespace duty_goals_cases {
namespace {

using goal_scene::goal_scene_test;
using goal_scene::advance_ms;

// A world state whose one change from the default is WS_TARGET_ACQUIRED, passed where a goal must
// be rated while the character has an enemy.
ai_world_state under_fire() {
  ai_world_state s;
  ai_world_state_set(s, WS_TARGET_ACQUIRED);
  return s;
}

class duty_goals_test : public goal_scene_test {
 protected:
  // Every installed goal's rating for the character; the best one's class name.
  std::string best_goal(npc* n, const ai_world_state& current, int* best_priority) {
    // Stays empty when no goal applies, because the running best starts at -1 and a rating must be
    // strictly greater to replace it. Two goals with equal ratings leave the earlier row as the
    // winner.
    std::string best;
    *best_priority = -1;
    // One index serves both the installed goals and the row table, so the name found is right only
    // while the two are kept in the same order.
    for (int i = 0; i < AI_GOAL_ROWS; ++i) {
      const int p = ai_goals().goals[i]->evaluate(n, current);
      if (p > *best_priority) {
        *best_priority = p;
        best = ai_goal_row_at(i)->class_name;
      }
    }
    return best;
  }
};

TEST_F(duty_goals_test, orders_to_wait_win_over_everything_even_under_fire) {
  npc* n = guy();
  npc* mate = guy({2, 0, 0});
  // The scene depends on the squad existing: without its waiting orders the flags below would
  // decide the result, so the test stops here on null.
  ASSERT_NE(squad(ORDERS_KIND_WAIT, {n, mate}), nullptr);
  // The character is shot at, holds an enemy and has every script flag that asks for more.
  ai_npc_flag_set(n, AI_NF_CUSTOM_CIV_ACTION, true);
  // Each of these flags brings a high rating of its own in the tables below: 90300 for tied up,
  // 120000 for the custom civilian action and 100000 for an immediate despawn. Waiting has to beat
  // the largest of them, not just the idle goal.
  ai_npc_flag_set(n, AI_NF_TIED_UP, true);
  ai_npc_flag_set(n, AI_NF_DESPAWN_REQUESTED, true);
  ai_npc_flag_set(n, AI_NF_DESPAWN_NOW, true);
  EXPECT_EQ(rate(n, "wait_goal", under_fire()), AI_PRI_WAIT);
  int best = 0;
  // Rating the one goal does not show that it wins, so the whole goal table is searched as well.
  EXPECT_EQ(best_goal(n, under_fire(), &best), "wait_goal");
  // The number is written out here while the check above uses the constant, so changing
  // AI_PRI_WAIT breaks this line and shows that the order of priorities has moved.
  EXPECT_EQ(best, 160000);
}

// The request flag is the gate: without it even AI_NF_DESPAWN_NOW answers -1. Once requested,
// despawn now or a started removal gives 100000, being flee-prone lowers the rating to 20, and a
// plain request gives 3250.
TEST_F(duty_goals_test, despawn_priorities_by_flag) {
  struct row {
    const char* name;
    std::vector<int> flags;
    int expected;
  };
  // The row with all three flags fixes the precedence: despawn now outranks flee-prone, so the
  // answer is 100000 and not 20.
  const row rows[] = {
      {"not requested", {}, -1},
      {"not requested, despawn now alone", {AI_NF_DESPAWN_NOW}, -1},
      {"requested, no special condition", {AI_NF_DESPAWN_REQUESTED}, 3250},
      {"requested by a flee-prone character", {AI_NF_DESPAWN_REQUESTED, AI_NF_FLEE_PRONE}, 20},
      {"requested, despawn now", {AI_NF_DESPAWN_REQUESTED, AI_NF_DESPAWN_NOW, AI_NF_FLEE_PRONE}, 100000},
      {"requested, removal started", {AI_NF_DESPAWN_REQUESTED, AI_NF_REMOVAL_STARTED}, 100000},
  };
  // The local player stands close and sees them all: nobody may vanish at once.
  player* p = local_player({0, 0, 5});
  ASSERT_NE(p, nullptr);
  for (const row& r : rows) {
    // A new character for each row keeps the flags of one row from leaking into the next.
    npc* n = guy();
    for (int f : r.flags) ai_npc_flag_set(n, f, true);
    EXPECT_EQ(rate(n, "despawn_goal"), r.expected) << r.name;
  }
  // Once the player is more than 50 m away (or gone), a requested despawn may happen at once.
  npc* far = guy();
  // This is the same flag pair that rated 20 in the rows above, so the 100000 expected below can
  // come only from the player's distance or absence.
  ai_npc_flag_set(far, AI_NF_DESPAWN_REQUESTED, true);
  ai_npc_flag_set(far, AI_NF_FLEE_PRONE, true);
  // Moves the same player from 5 m to 51 m, just past the limit. The rating follows his current
  // position, with no new request needed.
  p->position = at({0, 0, 51});
  EXPECT_EQ(rate(far, "despawn_goal"), 100000) << "the player is 51 m away";
  // With no local player there is nobody to see the character vanish, so null counts like a
  // distant player and not like a close one.
  player_set_local(nullptr);
  EXPECT_EQ(rate(far, "despawn_goal"), 100000) << "no local player";
  // A vehicle flagged for removal despawns its rider at once.
  npc* rider = guy({5, 0, 0});
  ::vehicle* v = vehicle({5, 0, 0});
  seat(rider, v, 0);
  ai_npc_flag_set(rider, AI_NF_DESPAWN_REQUESTED, true);
  ai_vehicle_status_take(v->handle)->flags |= AI_VEH_REMOVING;
  EXPECT_EQ(rate(rider, "despawn_goal"), 100000);
}

TEST_F(duty_goals_test, idle_despawn_needs_five_seconds_of_idling_and_requests_the_despawn) {
  ASSERT_NE(local_player({0, 0, 5}), nullptr);  // close by: the despawn waits for him to leave
  npc* n = guy();
  ai_npc_flag_set(n, AI_NF_IDLE_DESPAWN_ALLOWED, true);
  ai_npc_flag_set(n, AI_NF_AMBIENT_DESPAWN, true);
  // Both permitting flags are already set, so the refusal comes from the idle timer, which nothing
  // has started yet.
  EXPECT_EQ(rate(n, "idle_despawn_goal"), -1) << "never idle";
  // Starts the idle period at the present moment; the clock is then moved by hand, so the edge can
  // be tested to the millisecond.
  timestamp_set(n->ai_info->duty.idle_since, 0);
  advance_ms(4999);
  EXPECT_EQ(rate(n, "idle_despawn_goal"), -1) << "4999 ms";
  // Brings the total to exactly 5000 ms, which already counts: the limit is inclusive.
  advance_ms(1);
  EXPECT_EQ(rate(n, "idle_despawn_goal"), 20) << "5000 ms";
  ai_npc_flag_set(n, AI_NF_DESPAWN_BLOCKED, true);
  EXPECT_EQ(rate(n, "idle_despawn_goal"), -1) << "blocked";
  // The block is lifted before the permission is withdrawn, so the next -1 has a single cause.
  ai_npc_flag_set(n, AI_NF_DESPAWN_BLOCKED, false);
  ai_npc_flag_set(n, AI_NF_IDLE_DESPAWN_ALLOWED, false);
  EXPECT_EQ(rate(n, "idle_despawn_goal"), -1) << "not allowed";

  // The goal's callback is called directly with a context built from the goal itself, so its side
  // effects are tested without running a planner.
  ai_goal_context c = ai_goal_context_init(ai_goals().goals[ai_goal_row_find("idle_despawn_goal")]);
  ai_goals().goals[ai_goal_row_find("idle_despawn_goal")]->on_plan_found(n, c);
  // The callback swaps one flag for the other: the ambient despawn is cleared and an ordinary
  // request takes its place, which is what despawn_goal looks for.
  EXPECT_FALSE(ai_npc_flag_get(n, AI_NF_AMBIENT_DESPAWN));
  EXPECT_TRUE(ai_npc_flag_get(n, AI_NF_DESPAWN_REQUESTED));
  // The player still stands 5 m away, so the request rates 3250 and not the 100000 of an immediate
  // despawn.
  EXPECT_EQ(rate(n, "despawn_goal"), 3250) << "the despawn takes over";
}

// A VIZ leader at its post beside a guarded box, and the leader of a patrolling squad placed
// around it.
class salute_test : public duty_goals_test {
 protected:
  void SetUp() override {
    duty_goals_test::SetUp();
    // The box is created first because the squad's defend orders below name it as their object.
    box_ = scene_object(goal_scene::scene_box_class(), {});
    saluter_ = guy();
    // The first character listed is the squad's leader, so saluter_ must stay in front of his
    // companion.
    ASSERT_NE(squad(ORDERS_KIND_DEFEND, {saluter_, guy({1, 0, -3})}, box_), nullptr);
    // Puts the guard position where he already stands, so he counts as being at his post from the
    // start.
    saluter_->ai_info->guard_position = saluter_->position;
    // Sets the salute timer to run out at once; while it runs the goal answers -1, as the
    // fifteen-second test shows.
    timestamp_set(saluter_->ai_info->duty.salute_timer, 0);
    // He starts 50 m behind the saluter, out of reach, and becomes a possible target only when
    // place() moves him.
    patroller_ = guy({0, 0, -50});
    ASSERT_NE(squad(ORDERS_KIND_PATROL, {patroller_, guy({3, 0, -50})}), nullptr);
  }
  // The patrolling leader `distance` away at `degrees` from the saluter's facing (+z).
  void place(float distance, float degrees) {
    // Degrees become radians, with 0 along +z. For 10 m at 44 degrees the offset is about x = 6.9
    // and z = 7.2. Only the patroller's position changes; nobody is turned.
    const float r = degrees * 3.14159265f / 180.0f;
    patroller_->position = saluter_->position + vector3{distance * std::sin(r), 0.0f, distance * std::cos(r)};
  }
  goal_scene::scene_prop* box_ = nullptr;
  npc* saluter_ = nullptr;
  npc* patroller_ = nullptr;
};

TEST_F(salute_test, a_leader_at_its_post_salutes_a_patrol_leader_within_twenty_metres_and_45_degrees) {
  // The rating is 325 although the patroller is still 50 m behind: it covers the saluter's own
  // state, while finding somebody to salute is left to the precondition step tested below.
  EXPECT_EQ(rate(saluter_, "salute_goal"), 325);
  struct row {
    const char* name;
    float distance;
    float degrees;
    bool saluted;
  };
  // The rows close in on both limits from each side. Exactly 20 m is still saluted and 20.05 m is
  // not; 44 degrees is inside and 46 is outside. The last row is near enough at 5 m but fails on
  // angle alone.
  const row rows[] = {
      {"straight ahead at 10 m", 10.0f, 0.0f, true},   {"exactly 20 m ahead", 20.0f, 0.0f, true},
      {"20.05 m ahead", 20.05f, 0.0f, false},          {"44 degrees to the side", 10.0f, 44.0f, true},
      {"46 degrees to the side", 10.0f, 46.0f, false}, {"behind", 5.0f, 180.0f, false},
  };
  for (const row& r : rows) {
    place(r.distance, r.degrees);
    // A new context for each row, so a target found for an earlier row cannot satisfy a later one.
    ai_goal_context c;
    EXPECT_EQ(before(saluter_, "salute_goal", &c), r.saluted) << r.name;
    // The context is checked only after a success; on refusal the return value is all that this
    // test relies on.
    if (r.saluted) {
      EXPECT_EQ(c.target, patroller_) << r.name;
      EXPECT_EQ(c.look_state, 5);
      EXPECT_EQ(c.aim_mode, 1);
    }
  }
}

TEST_F(salute_test, saluting_tells_the_leader_and_waits_fifteen_seconds) {
  place(10.0f, 0.0f);
  ai_goal_context c;
  // This step has to come first: it puts the patrol leader into the context as target, and
  // on_plan_found then works on that target.
  ASSERT_TRUE(before(saluter_, "salute_goal", &c));
  ai_goals().goals[ai_goal_row_find("salute_goal")]->on_plan_found(saluter_, c);
  // The salute is passed on by writing into the other character's state: the saluter's handle, a
  // reason bit and a reply timer.
  EXPECT_EQ(patroller_->ai_info->duty.saluter, saluter_->handle);
  EXPECT_TRUE(patroller_->ai_info->reaction.reasons & 2048u);
  // No time has passed since the callback, so the time left is the full delay that was set,
  // somewhere from 2000 to 3000 ms.
  const int32_t reply = timestamp_time_left(patroller_->ai_info->duty.salute_reply_timer);
  EXPECT_GE(reply, 2000);
  EXPECT_LE(reply, 3000);
  EXPECT_EQ(rate(saluter_, "salute_goal"), -1) << "the salute timer runs";
  // After the whole 15000 ms the goal is available again, so the limit is inclusive here too.
  advance_ms(15000);
  EXPECT_EQ(rate(saluter_, "salute_goal"), 325);
  // Only the team changes while the timer has already run out, so the -1 below is due to the team
  // alone.
  saluter_->team = 2;
  EXPECT_EQ(rate(saluter_, "salute_goal"), -1) << "civilians never salute";
}

TEST_F(duty_goals_test, a_hidden_corpse_is_never_examined_even_when_noticed) {
  local_player({0, 0, 30});
  npc* n = guy();
  npc* body = guy({5, 0, 0});
  // Zero hit points turn the character into a corpse for this goal.
  body->hit_points = 0.0f;
  // The body is made known in two ways, as the noticed corpse and as an awareness entry. The
  // hidden flag must shut out both, or the goal would still find it through the other.
  n->ai_info->duty.noticed_corpse = body->handle;
  ai_awareness_add_object(aw(n), body, AI_AW_CORPSE, 1.0f, 0);
  EXPECT_EQ(rate(n, "examine_corpse_goal"), 1150);
  ai_goal_context c;
  ASSERT_TRUE(before(n, "examine_corpse_goal", &c));
  EXPECT_EQ(c.target, body);

  ai_npc_flag_set(body, AI_NF_HIDDEN_CORPSE, true);
  // Both the rating and the precondition step must refuse; either one alone would leave a way to
  // the hidden body.
  EXPECT_EQ(rate(n, "examine_corpse_goal"), -1);
  EXPECT_FALSE(before(n, "examine_corpse_goal", &c));

  // A visible one among the facts is still examined; the hidden noticed one is passed over.
  npc* other = guy({8, 0, 0});
  other->hit_points = 0.0f;
  ai_awareness_add_object(aw(n), other, AI_AW_CORPSE, 1.0f, 0);
  // The noticed corpse still names the hidden body, so success means that the search went on to
  // the awareness entries. The context last held the hidden body as target, so the check below
  // also shows that it was replaced.
  ASSERT_TRUE(before(n, "examine_corpse_goal", &c));
  EXPECT_EQ(c.target, other);
}

// The claims the choice tries, in order; the listed nodes refuse.
struct claim_log {
  std::vector<object_handle> tried;
  std::vector<object_handle> refusing;
};
// Stands in for the real claim: the choice hands back the user pointer untouched, and through it
// this function reaches the log of the current run.
bool log_claim(object_handle node, void* user) {
  claim_log& log = *static_cast<claim_log*>(user);
  // Recorded before the decision, so refused nodes appear in the list too and the full order of
  // attempts can be compared.
  log.tried.push_back(node);
  for (object_handle r : log.refusing)
    if (r == node) return false;
  return true;
}

TEST(action_node_choice, preferred_nearest_first_then_the_others_or_a_random_one_after_idling) {
  // Each candidate holds a handle, a distance value used for ranking and the preferred mark. 0x102
  // and 0x104 are preferred with the same 400, which tests the tie, while the nearest of all,
  // 0x103 with 25, is not preferred.
  const ai_node_candidate nodes[] = {
      {0x101, 100.0f, false}, {0x102, 400.0f, true}, {0x103, 25.0f, false},
      {0x104, 400.0f, true},  {0x105, 900.0f, true}, {0x106, 49.0f, false},
  };
  const int count = static_cast<int>(std::size(nodes));
  claim_log log;
  // Being preferred counts before being near: 0x102 at 400 is taken although 0x103 lies at 25. The
  // tie with 0x104 goes to the one listed first.
  EXPECT_EQ(ai_action_node_choose(nodes, count, 0, log_claim, &log), 0x102u) << "the earlier of two equally near";
  // A successful claim ends the search, so nothing is claimed and then left behind.
  EXPECT_EQ(log.tried, (std::vector<object_handle>{0x102}));

  // With all three preferred nodes refusing, the attempts run 0x102, 0x104, 0x105 by distance and
  // then go on to 0x103, the nearest of the rest.
  log = claim_log{{}, {0x102, 0x104, 0x105}};
  EXPECT_EQ(ai_action_node_choose(nodes, count, 0, log_claim, &log), 0x103u);
  EXPECT_EQ(log.tried, (std::vector<object_handle>{0x102, 0x104, 0x105, 0x103})) << "then the others, nearest first";

  // 0x103 refuses as well, so the next nearest, 0x106 at 49, is taken. Reaching it shows that at
  // exactly 5000 ms the nearest-first order still holds.
  log = claim_log{{}, {0x102, 0x104, 0x105, 0x103}};
  EXPECT_EQ(ai_action_node_choose(nodes, count, 5000, log_claim, &log), 0x106u) << "5000 ms is not yet past";

  // Past 5000 ms one of the others is drawn for a single attempt, the same one for the same seed.
  std::vector<object_handle> drawn;
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    random_seed(seed);
    // Idling does not change the first part: the three preferred nodes are still tried in order,
    // and only the pick among the rest becomes random.
    log = claim_log{{}, {0x102, 0x104, 0x105}};
    const object_handle got = ai_action_node_choose(nodes, count, 5001, log_claim, &log);
    // Three refused preferred nodes and one draw make four attempts.
    ASSERT_EQ(log.tried.size(), 4u);
    EXPECT_TRUE(got == 0x101 || got == 0x103 || got == 0x106) << got;
    // The same seed is set again just before the second run, because the first has already used up
    // random numbers. A separate log keeps the two lists of attempts apart.
    random_seed(seed);
    claim_log again{{}, {0x102, 0x104, 0x105}};
    EXPECT_EQ(ai_action_node_choose(nodes, count, 5001, log_claim, &again), got) << "seeded";
    drawn.push_back(got);
  }
  // The count of results equal to the first would be eight if all seeds gave the same node; any
  // smaller count shows that the draw varies.
  EXPECT_NE(std::count(drawn.begin(), drawn.end(), drawn.front()), static_cast<long>(drawn.size()))
      << "the draw is not always the same node";

  // All six nodes refuse, yet only four are tried: the three preferred and one drawn. The choice
  // then returns no node instead of working through the other two.
  log = claim_log{{}, {0x102, 0x104, 0x105, 0x101, 0x103, 0x106}};
  EXPECT_EQ(ai_action_node_choose(nodes, count, 9000, log_claim, &log), OBJECT_HANDLE_NONE);
  EXPECT_EQ(log.tried.size(), 4u) << "a refused draw is not retried";
}

// ---- one scene where each goal applies, one where it does not ----

class duty_goal_table_test : public duty_goals_test {
 public:
  using duty_goals_test::guy;
  using duty_goals_test::scene_object;
  using duty_goals_test::seat;
  using duty_goals_test::squad;
  using duty_goals_test::vehicle;
  // Covers the goals that hang on a single flag. The character stands at the default place and
  // belongs to no squad made here.
  npc* flagged(int name) {
    npc* n = guy();
    ai_npc_flag_set(n, name, true);
    return n;
  }
  // The returned character is listed first and so leads a squad of two. The orders' position is
  // given relative to the scene, which lets a case set its distance from the orders with one
  // vector.
  npc* in_squad(int kind, vector3 orders_at = {}) {
    npc* n = guy();
    squad(kind, {n, guy({1, 0, 1})}, nullptr, orders_at);
    return n;
  }
  // Builds a patrol whose start is a navpoint 40 m along +z. The point must exist first, since the
  // patrol refers to it by handle in its property block.
  object_patrol* patrol(uint32_t flags) {
    object* start = create_navpoint();
    prop_block block;
    const vector3 p = at({0, 0, 40});
    // The property takes raw bytes and a size, so the vector is first laid out as three plain
    // floats.
    const float xyz[3] = {p.x, p.y, p.z};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    const uint32_t h = start ? start->handle : OBJECT_HANDLE_NONE;
    prop_block_set_value(&block, pk_patrol_start.hash, &h, sizeof h);
    object_patrol* p_obj =
        patrol_from_object(object_create(w_, object_type_id("object_patrol"), &block, zone_, OBJECT_HANDLE_NONE));
    EXPECT_NE(p_obj, nullptr) << thread_scratch_text();
    // The flags are written into the finished object and are not part of the property block.
    if (p_obj) p_obj->patrol_flags = flags;
    return p_obj;
  }
  // A VIP whose nearest bodyguard stands the distance away on foot.
  npc* guarded(float distance) {
    npc* n = flagged(AI_NF_VIP);
    // Static so that the hook below can use it without a capture. It is set again on every call,
    // so the hook answers with the guard of the current scene.
    static npc* g_guard = nullptr;
    g_guard = guy({distance, 0, 0});
    // The hook is global and outlives this function; the reset in TearDown removes it before the
    // next case.
    activity_services_get().nearest_bodyguard = [](npc*) -> object* { return g_guard; };
    return n;
  }
  // An escorted character 20 m away seated in a real car of `seats` seats (driver's key 0), the
  // passenger seats filled by others when `full`; the escort that is to follow it.
  npc* escort_of_seated(int seats, bool full) {
    // Both descriptions are static because the car is built from their addresses and is still in
    // use after this function returns. The fields are filled in again on each call, so the seat
    // count of an earlier case does not remain.
    static vehicle_interaction_info seat_info{};
    static vehicle_info car_info;
    seat_info.seat_count = seats;
    car_info.vehicle_interaction = &seat_info;
    car_info.default_team = -1;
    car_info.max_hitpoints = 1000;
    car_info.abandon_hitpoints = -1;
    npc* n = guy();
    npc* escorted = guy({20, 0, 0});
    ::vehicle* v = bare_vehicle_testing::bare_car_create(w_, zone_, at({20, 0, 0}), &car_info);
    // A null result reaches the test body, where the assertion on the character reports the failed
    // scene.
    if (!v) return nullptr;
    bare_vehicle_testing::bare_car_seat(v, escorted, 0);
    // Key 0 is the driver, so the passengers start at 1. With two seats and full set, one
    // passenger is added at key 1; without full the loop does not run and that seat stays free.
    for (int key = 1; full && key < seats; ++key) bare_vehicle_testing::bare_car_seat(v, guy({20, 0, 0}), key);
    // The squad has a single member and defends the seated human, so the escort is its leader.
    squad(ORDERS_KIND_DEFEND, {n}, escorted);
    return n;
  }
  // Each call creates another navpoint at the same spot, 40 m along +z. Cases that need the
  // cursor's node use this one, apart from the start point that patrol() makes for itself.
  object* create_navpoint() {
    prop_block block;
    const vector3 p = at({0, 0, 40});
    const float xyz[3] = {p.x, p.y, p.z};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    return object_create(w_, object_type_id("navpoint"), &block, zone_, OBJECT_HANDLE_NONE);
  }
};

// A patrolling soldier threatens a civilian on its squad's way ahead even beyond 5 m, but not one
// as far behind it.
TEST_F(duty_goal_table_test, a_patrolling_soldier_threatens_a_civilian_ahead_on_the_patrol_way) {
  npc* soldier = guy({}, TEAM_VIZ);
  ASSERT_NE(squad(ORDERS_KIND_PATROL, {soldier}, patrol(0)), nullptr);  // the next point lies 40 m along +z
  vector3 dir;
  // The direction is checked first, since the meaning of ahead and behind in the rest of the test
  // depends on it.
  ASSERT_TRUE(patrol_walk_direction(soldier, &dir));
  EXPECT_NEAR(dir.z, 1.0f, 1e-5f);
  // Both civilians are 7 m away, beyond the 5 m reach, and get the same kind of awareness entry.
  // The side they stand on is the only thing left to decide between them.
  npc* behind = guy({0, 0, -7}, TEAM_CIVILIAN);
  npc* ahead = guy({0, 0, 7}, TEAM_CIVILIAN);
  for (npc* c : {behind, ahead})
    ai_awareness_new_entry(&soldier->ai_info->awareness, c->handle, AI_AW_UNFRIENDLY, OBJECT_TYPE_HUMAN, c->position,
                           1.0f, 0);
  EXPECT_EQ(threaten_find_target(soldier), static_cast<human*>(ahead));
  // Only the civilian is moved; his awareness entry is not touched here.
  ahead->position = at({0, 0, -7.5f});
  EXPECT_EQ(threaten_find_target(soldier), nullptr) << "both behind, beyond 5 m";
}

using table = duty_goal_table_test;

// One scene and the rating it must give, where -1 means that the goal does not apply.
struct goal_case {
  const char* goal;
  const char* scene;
  int expected;
  // A plain function pointer, so the scene lambdas cannot capture and must build everything
  // through the fixture they are given. It returns the character to rate, and null fails the test.
  npc* (*make)(table& t);
};

// Cases mostly come in pairs that differ in one condition, so a wrong rating points to that
// condition. A row's index becomes part of its test name, so inserting a row renames those after
// it.
const goal_case DUTY_CASES[] = {
    {"wait_goal", "orders kind 11", 160000, [](table& t) { return t.in_squad(ORDERS_KIND_WAIT); }},
    {"wait_goal", "orders kind 3", -1, [](table& t) { return t.in_squad(ORDERS_KIND_PATROL); }},
    {"idle_goal", "anyone", 1, [](table& t) { return t.guy(); }},
    {"custom_orders_goal", "orders kind 17", 120000, [](table& t) { return t.in_squad(17); }},
    {"custom_orders_goal", "orders kind 11", -1, [](table& t) { return t.in_squad(ORDERS_KIND_WAIT); }},
    {"custom_civ_action_goal", "flagged", 120000, [](table& t) { return t.flagged(AI_NF_CUSTOM_CIV_ACTION); }},
    {"custom_civ_action_goal", "not flagged", -1, [](table& t) { return t.guy(); }},
    {"move_to_location_goal", "flagged", 120000, [](table& t) { return t.flagged(AI_NF_MOVE_TO_LOCATION); }},
    {"move_to_location_goal", "no order", -1, [](table& t) { return t.guy(); }},
    {"tied_up_goal", "tied up", 90300, [](table& t) { return t.flagged(AI_NF_TIED_UP); }},
    {"tied_up_goal", "free", -1, [](table& t) { return t.guy(); }},
    {"recover_from_stuck_goal", "stuck on foot", 130000, [](table& t) { return t.flagged(AI_NF_STUCK); }},
    {"recover_from_stuck_goal", "stuck in a vehicle", -1,
     [](table& t) {
       table& s = t;
       npc* n = s.flagged(AI_NF_STUCK);
       // The same stuck flag as in the case before; taking a seat is what turns 130000 into -1.
       s.seat(n, s.vehicle(), 0);
       return n;
     }},
    {"fodder_goal", "orders kind 9, riding", 95000,
     [](table& t) {
       table& s = t;
       npc* n = s.in_squad(ORDERS_KIND_FODDER);
       // The orders alone are not enough: the same squad on foot rates -1 in the next case.
       s.seat(n, s.vehicle(), 0);
       return n;
     }},
    {"fodder_goal", "orders kind 9, on foot", -1, [](table& t) { return t.in_squad(ORDERS_KIND_FODDER); }},
    {"return_to_orders_pos_goal", "20 m from the orders' position", 40,
     [](table& t) {
       return t.in_squad(ORDERS_KIND_DEFAULT, {20, 0, 0});
     }},
    {"return_to_orders_pos_goal", "5 m from it", -1,
     [](table& t) {
       return t.in_squad(ORDERS_KIND_DEFAULT, {5, 0, 0});
     }},
    {"use_action_node_goal", "flee-prone", 100, [](table& t) { return t.flagged(AI_NF_FLEE_PRONE); }},
    {"use_action_node_goal", "flee-prone node user", 55000,
     [](table& t) {
       npc* n = t.flagged(AI_NF_FLEE_PRONE);
       // One more flag lifts the same flee-prone character from 100 to 55000.
       ai_npc_flag_set(n, AI_NF_ACTION_NODE_USER, true);
       return n;
     }},
    {"use_action_node_goal", "flee-prone, walking with a mood", -1,
     [](table& t) {
       npc* n = t.flagged(AI_NF_FLEE_PRONE);
       n->anim_mood = 5;
       return n;
     }},
    {"use_action_node_goal", "flee-prone, nodes refused", -1,
     [](table& t) {
       npc* n = t.flagged(AI_NF_FLEE_PRONE);
       ai_npc_flag_set(n, AI_NF_NODE_REFUSED, true);
       return n;
     }},
    {"ambient_viz_goal", "the event's first squad", 60,
     [](table& t) {
       npc* n = t.in_squad(ORDERS_KIND_DEFAULT);
       // The event is tied to the character by naming his own squad. Its kind then sets the
       // rating: 60 for a drive-by and 98000 for a fly-by.
       amb_viz_event_get().squad_a = n->ai_info->squad;
       amb_viz_event_get().kind = AMB_VIZ_DRIVE_BY;
       return n;
     }},
    {"ambient_viz_goal", "the event's first squad in a fly-by", 98000,
     [](table& t) {
       npc* n = t.in_squad(ORDERS_KIND_DEFAULT);
       amb_viz_event_get().squad_a = n->ai_info->squad;
       amb_viz_event_get().kind = AMB_VIZ_FLY_BY;
       return n;
     }},
    {"ambient_viz_goal", "no event", -1, [](table& t) { return t.in_squad(ORDERS_KIND_DEFAULT); }},
    {"guard_object_goal", "guarding a box", 300,
     [](table& t) {
       table& s = t;
       npc* n = s.guy();
       s.squad(ORDERS_KIND_DEFEND, {n}, s.scene_object(goal_scene::scene_box_class(), {10, 0, 0}));
       return n;
     }},
    {"guard_object_goal", "guarding a human", -1,
     [](table& t) {
       table& s = t;
       npc* n = s.guy();
       // The human stands at the same 10 m as the box in the case before, so it is the kind of
       // object guarded that rules the goal out.
       s.squad(ORDERS_KIND_DEFEND, {n}, s.guy({10, 0, 0}));
       return n;
     }},
    {"roadblock_goal", "a full roadblock squad", 350,
     [](table& t) {
       table& s = t;
       npc* n = s.guy();
       s.squad(ORDERS_KIND_ROADBLOCK, {n, s.guy({2, 0, 0})}, s.scene_object(goal_scene::scene_box_class(), {10, 0, 0}));
       return n;
     }},
    {"roadblock_goal", "its driver", 96000,
     [](table& t) {
       table& s = t;
       npc* n = s.guy();
       s.squad(ORDERS_KIND_ROADBLOCK, {n, s.guy({2, 0, 0})}, s.scene_object(goal_scene::scene_box_class(), {10, 0, 0}));
       s.seat(n, s.vehicle(), 0);
       return n;
     }},
    {"roadblock_goal", "a member missing", -1,
     [](table& t) {
       table& s = t;
       npc* n = s.guy();
       // The same orders and box with one character instead of two: a squad that is not full does
       // not hold a roadblock.
       s.squad(ORDERS_KIND_ROADBLOCK, {n}, s.scene_object(goal_scene::scene_box_class(), {10, 0, 0}));
       return n;
     }},
    {"patrol_path_goal", "a patrol member", 250,
     [](table& t) {
       table& s = t;
       npc* n = s.guy();
       // The rated character is listed second, so this is the value for a member and not for the
       // leader.
       s.squad(ORDERS_KIND_PATROL, {s.guy({1, 0, 0}), n}, s.patrol(0));
       return n;
     }},
    {"patrol_path_goal", "the leader of a leader-only patrol", 90210,
     [](table& t) {
       table& s = t;
       npc* n = s.guy();
       // Here he comes first and the patrol carries flag 0x4; together they raise the rating from
       // 250 to 90210.
       s.squad(ORDERS_KIND_PATROL, {n, s.guy({1, 0, 0})}, s.patrol(0x4));
       return n;
     }},
    {"patrol_path_goal", "in the vehicle of a running courier chase", 70000,
     [](table& t) {
       // The hook says yes for whoever is asked and the character is not actually seated, so the
       // rating of 70000 rests on its answer alone.
       activity_services_get().courier_chase_is_courier_vehicle = [](const human*) { return true; };
       table& s = t;
       npc* n = s.guy();
       s.squad(ORDERS_KIND_PATROL, {s.guy({1, 0, 0}), n}, s.patrol(0));
       return n;
     }},
    {"patrol_path_goal", "no patrol", -1, [](table& t) { return t.in_squad(ORDERS_KIND_PATROL); }},
    {"follow_leader_goal", "a member far from its leader and the orders' position", 610,
     [](table& t) {
       table& s = t;
       npc* n = s.guy({40, 0, 0});
       // The rated character is second in the list and 10 m from the leader. The next case has the
       // same two places but makes the rated one leader, who has nobody to follow.
       s.squad(ORDERS_KIND_DEFAULT, {s.guy({30, 0, 0}), n});
       return n;
     }},
    {"follow_leader_goal", "the leader itself", -1,
     [](table& t) {
       table& s = t;
       npc* n = s.guy({30, 0, 0});
       s.squad(ORDERS_KIND_DEFAULT, {n, s.guy({40, 0, 0})});
       return n;
     }},
    {"wait_for_squad_goal", "a member 20 m behind", 500,
     [](table& t) {
       table& s = t;
       npc* n = s.guy();
       // The leader is the one rated: he waits for a member 20 m off, but not for one 5 m off as
       // in the last case of this goal.
       s.squad(ORDERS_KIND_DEFAULT, {n, s.guy({20, 0, 0})});
       return n;
     }},
    // A patrol member waits at the node the patrol's cursor points to for his leader to come and
    // move the cursor on: the leader does not wait for him (the two would wait for good).
    {"wait_for_squad_goal", "a patrol member 40 m off at the cursor's node", -1,
     [](table& t) {
       table& s = t;
       npc* n = s.guy();
       object_patrol* patrol = s.patrol(0);
       object_squad* squad = s.squad(ORDERS_KIND_PATROL, {n, s.guy({0, 0, 40})}, patrol);
       object* node = s.create_navpoint();  // 40 m along +z
       // The cursor can be stored only once squad, patrol and node all exist, as it is made from
       // their handles. The member stands at the node's own place, so his 40 m do not hold the
       // leader back.
       if (squad && patrol && node) patrol_cursor_store(squad, {patrol->handle, node->handle, 0});
       return n;
     }},
    {"wait_for_squad_goal", "a patrol member 20 m behind, off the node", 500,
     [](table& t) {
       table& s = t;
       npc* n = s.guy();
       object_patrol* patrol = s.patrol(0);
       // This member is 20 m to the side and about 45 m from the node at (0, 0, 40), so the
       // exception for the cursor's node does not cover him.
       object_squad* squad = s.squad(ORDERS_KIND_PATROL, {n, s.guy({20, 0, 0})}, patrol);
       object* node = s.create_navpoint();
       if (squad && patrol && node) patrol_cursor_store(squad, {patrol->handle, node->handle, 0});
       return n;
     }},
    {"wait_for_squad_goal", "a member 5 m away", -1,
     [](table& t) {
       table& s = t;
       npc* n = s.guy();
       s.squad(ORDERS_KIND_DEFAULT, {n, s.guy({5, 0, 0})});
       return n;
     }},
    {"reinforcement_goal", "100 m from the orders' position", 4200,
     [](table& t) {
       return t.in_squad(ORDERS_KIND_ATTACK, {100, 0, 0});
     }},
    {"reinforcement_goal", "40 m from it", 1800,
     [](table& t) {
       return t.in_squad(ORDERS_KIND_ATTACK, {40, 0, 0});
     }},
    {"reinforcement_goal", "a tracked member of a raid's squad, on foot", 4200,
     [](table& t) {
       // The raid hook and the tracked flag together give 4200, although the orders are of the
       // default kind and name no distant position.
       activity_services_get().raid_lists_squad = [](const npc*) { return true; };
       npc* n = t.in_squad(ORDERS_KIND_DEFAULT);
       ai_npc_flag_set(n, AI_NF_ACTIVITY_TRACKED, true);
       return n;
     }},
    {"reinforcement_goal", "12 m from it, out of contact", 1800,
     [](table& t) {
       return t.in_squad(ORDERS_KIND_ATTACK, {12, 0, 0});
     }},
    {"reinforcement_goal", "12 m from it with its target a first contact: arrived", -1,
     [](table& t) {
       npc* n = t.in_squad(ORDERS_KIND_ATTACK, {12, 0, 0});
       npc* foe = t.guy({20, 0, 0});
       // First contact takes two things: the character's target and an awareness entry of that
       // kind for the same human. With both, 12 m counts as arrived, while without them the case
       // before still gives 1800.
       n->status.target = foe->handle;
       ai_awareness_new_entry(&n->ai_info->awareness, foe->handle, AI_AW_FIRST_CONTACT, OBJECT_TYPE_HUMAN,
                              foe->position, 1.0f, 0);
       return n;
     }},
    {"reinforcement_goal", "there", -1,
     [](table& t) {
       return t.in_squad(ORDERS_KIND_ATTACK, {3, 0, 0});
     }},
    {"move_with_human_goal", "20 m from the escorted human", 4400,
     [](table& t) {
       table& s = t;
       npc* n = s.guy();
       s.squad(ORDERS_KIND_DEFEND, {n}, s.guy({20, 0, 0}));
       return n;
     }},
    {"move_with_human_goal", "5 m from it", 600,
     [](table& t) {
       table& s = t;
       npc* n = s.guy();
       s.squad(ORDERS_KIND_DEFEND, {n}, s.guy({5, 0, 0}));
       return n;
     }},
    {"move_with_human_goal", "escorting a human seated in a car with a free passenger seat", 4400,
     [](table& t) { return t.escort_of_seated(2, false); }},
    {"move_with_human_goal", "escorting a human seated in a car whose passenger seats are taken", 600,
     [](table& t) { return t.escort_of_seated(2, true); }},
    {"move_with_human_goal", "attacking a human 20 m away (attack orders bind the squad to nobody)", -1,
     [](table& t) {
       table& s = t;
       npc* n = s.guy();
       // The distance is the same 20 m that rates 4400 under defend orders, so the kind of orders
       // makes the difference.
       s.squad(ORDERS_KIND_ATTACK, {n}, s.guy({20, 0, 0}));
       return n;
     }},
    {"move_with_human_goal", "escorting a box", -1,
     [](table& t) {
       table& s = t;
       npc* n = s.guy();
       s.squad(ORDERS_KIND_DEFEND, {n}, s.scene_object(goal_scene::scene_box_class(), {10, 0, 0}));
       return n;
     }},
    {"wait_for_bodyguards_goal", "a VIP without bodyguards near", -1, [](table& t) { return t.flagged(AI_NF_VIP); }},
    {"wait_for_bodyguards_goal", "a VIP whose bodyguard stands 20 m off", AI_PRI_WAIT_FOR_BODYGUARDS,
     [](table& t) { return t.guarded(20.0f); }},
    {"wait_for_bodyguards_goal", "a VIP whose bodyguard has come within 10 m", -1,
     [](table& t) { return t.guarded(10.0f); }},
    {"move_out_of_way_goal", "asked by nobody while its timer runs", 3450,
     [](table& t) {
       npc* n = t.guy();
       // No asker is set, so the running timer is enough for 3450. Once an asker is named he must
       // also be near: 1 m keeps the rating and 5 m drops it to -1, although the timer is the
       // same.
       timestamp_set(n->ai_info->duty.move_away_timer, 2000);
       return n;
     }},
    {"move_out_of_way_goal", "asked by a human 1 m away", 3450,
     [](table& t) {
       table& s = t;
       npc* n = s.guy();
       timestamp_set(n->ai_info->duty.move_away_timer, 2000);
       n->ai_info->duty.move_away_asker = s.guy({1, 0, 0})->handle;
       return n;
     }},
    {"move_out_of_way_goal", "asked by a human 5 m away", -1,
     [](table& t) {
       table& s = t;
       npc* n = s.guy();
       timestamp_set(n->ai_info->duty.move_away_timer, 2000);
       n->ai_info->duty.move_away_asker = s.guy({5, 0, 0})->handle;
       return n;
     }},
    {"move_out_of_way_goal", "no timer", -1, [](table& t) { return t.guy(); }},
    {"look_for_trouble_goal", "a korrid fighter during an FMC mission", 200,
     [](table& t) {
       const int m = mission_add("fmc test", 0);
       // The rating needs a running mission with this mode and a character of team 0. The next
       // case repeats the mission with team 1, and the one after keeps team 0 without a mission;
       // both give -1.
       mission_at(m)->mode = 5;
       mission_flow.running_mission = m;
       return t.guy({}, 0);
     }},
    {"look_for_trouble_goal", "a VIZ soldier during it", -1,
     [](table& t) {
       const int m = mission_add("fmc test", 0);
       mission_at(m)->mode = 5;
       mission_flow.running_mission = m;
       return t.guy({}, 1);
     }},
    {"look_for_trouble_goal", "a korrid fighter without a mission", -1, [](table& t) { return t.guy({}, 0); }},
    {"respond_to_honk", "a honk heard", 110, [](table& t) { return t.flagged(AI_NF_HONK_HEARD); }},
    {"respond_to_honk", "nothing heard", -1, [](table& t) { return t.guy(); }},
};

class duty_goal_cases : public duty_goal_table_test, public ::testing::WithParamInterface<goal_case> {
 protected:
  // The scenes change global state, namely the mission list and the activity hooks, one of which
  // points to a character of its own scene. Both are cleared before the base class takes the scene
  // down, so no case affects the next.
  void TearDown() override {
    missions_clear();
    activity_services_reset();
    duty_goal_table_test::TearDown();
  }
};

TEST_P(duty_goal_cases, rates_as_its_scene_asks) {
  const goal_case& c = GetParam();
  // The fixture is itself the table that the scene functions expect, so each scene is built inside
  // the running test's own world.
  npc* n = c.make(*this);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(rate(n, c.goal), c.expected) << c.goal << ": " << c.scene;
}

// Test names must be unique and may hold only letters, digits and underscores. Goals repeat in the
// table, so the index is added: the first two rows become wait_goal_0 and wait_goal_1.
std::string case_name(const ::testing::TestParamInfo<goal_case>& info) {
  std::string name = std::string(info.param.goal) + "_" + std::to_string(info.index);
  for (char& ch : name)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

// Each row becomes a test of its own that can be run alone, for example
// every_duty_goal/duty_goal_cases.rates_as_its_scene_asks/wait_goal_0.
INSTANTIATE_TEST_SUITE_P(every_duty_goal, duty_goal_cases, ::testing::ValuesIn(DUTY_CASES), case_name);

}  // namespace
}  // namespace duty_goals_cases
