// The combat goals over small scenes: a VIZ soldier with a Korid target, real weapons in its hands
// and facts in its awareness; the shared rules of the goal rating (civilians never fight, ties keep
// the goal registered first, a priority of 0 or a refused planning run is passed over, a goal
// already satisfied is not asked); flush out's seeded refusals; applying a goal's target.
#include "ai/goals/combat_goals.h"
#include "ai/action_registry_build.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "ai/combat/combat_target.h"
#include "ai/goals/danger_goals.h"
#include "ai/goals/goal_rules.h"
#include "ai/perception/look_state.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/goal_table.h"
#include "ai/planner/plan_search.h"
#include "base/random.h"
#include "base/xtbl.h"
#include "characters/equipment_services.h"
#include "characters/human_equipment.h"
#include "physics/physics_world.h"
#include "services/activity_services.h"
#include "services/script_services.h"
#include "tests/ai/behaviour_bed.h"
#include "tests/ai/goal_scene_fixture.h"
#include "tests/weapons/weapon_rows.h"
#include "weapons/weapon.h"
#include "world/inventory_items.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/squad_definitions.h"
#include "world/prop_keys.h"
#include "world/script_event_ids.h"

namespace combat_goals_cases {
namespace {

using awareness_testing::advance_ms;
using awareness_testing::awareness_test;

// Cases call evaluate and on_plan_found through the result without a null check, so the name has
// to be a row of the table. The lookup works on the table that SetUp builds, so call it only
// inside a case.
ai_goal* goal(const char* class_name) { return const_cast<ai_goal*>(ai_goal_of_class(class_name)); }

ai_world_state state_of(std::initializer_list<int> bits) { return ai_world_state_of(bits); }

// Bed for the cases below: a soldier and one hostile guard 20 units along z, linked only through
// the soldier's status target. No weapon and no awareness fact is given here; each case adds what
// its goal needs with `arm` and `know`, so a goal that rates -1 in the bare scene may simply lack
// its facts.
class combat_goal_test : public behaviour_bed::armed_test {
 protected:
  void SetUp() override {
    // The base set-up runs first because the rest leans on it: the weapon row is dereferenced
    // unchecked on the next statement, and the characters need the world.
    armed_test::SetUp();
    // The sniper rifle's animation group is the snipers' one (17).
    const_cast<weapon_info*>(weapon_info_find("sniper"))->anim_group = 17;
    // The table comes before the install, the same order as in `goal_scene_test`.
    ASSERT_TRUE(ai_goal_table_build()) << thread_scratch_text();
    ASSERT_TRUE(ai_action_registry_build()) << thread_scratch_text();
    ASSERT_TRUE(combat_goals_install());
    ai_plan_step_pool_init();
    soldier_ = thinker({}, "ally");                    // VIZ
    target_ = make_npc({0.0f, 0.0f, 20.0f}, "guard");  // Korid: hostile to the VIZ
    ASSERT_TRUE(soldier_ && target_);
    // The goals read their opponent from here: clearing this handle alone makes kill enemy rate
    // -1. It does not count as knowledge, since acquire target still refuses until an enemy
    // location entry exists.
    soldier_->status.target = target_->handle;
    squad_tables_clear();
    // A definition for a single member, enough for the soldier alone. `defend_piece` finds it
    // again by the name "post", so the two strings must stay equal.
    xml_node* t = xtbl_open_text(
        "<root><Table><Squads><Name>post</Name><team_name>VIZ</team_name><member_count>1</member_count></Squads>"
        "</Table></root>");
    ASSERT_NE(t, nullptr);
    squad_definitions_load_from(t);
    xtbl_close(t);
  }
  void TearDown() override {
    // Orders are held by id, so each id that `defend_piece` recorded is given back here by hand.
    for (int32_t id : orders_) orders_free_by_id(id);
    squad_tables_clear();
    activity_services_reset();
    // An assertion that fails in SetUp still leads to TearDown, possibly before either character
    // exists, hence the null checks here and on the soldier below.
    for (npc* n : {soldier_, target_}) {
      if (!n) continue;
      n->inventory = n->equipped_entry = nullptr;
    }
    // The plan is cleared while the step pool, the action registry and the goal table still stand;
    // the planner also holds a pointer into that table as its current goal. Releasing the tables
    // first would leave it dangling during the clear.
    if (soldier_ && soldier_->ai_info) ai_plan_clear(&soldier_->ai_info->planner);
    ai_goal_hooks_clear();
    ai_action_registry_release();
    ai_goal_table_release();
    ai_plan_step_pool_init();
    // The base goes last, as the steps above still touch the characters.
    armed_test::TearDown();
  }

  // A building piece `offset` from the soldier that the soldier's squad defends (orders kind 1 with
  // the piece as target and its position as the orders' position).
  object* defend_piece(vector3 offset) {
    // Piece and squad are created from the same coordinates, so the squad's place, the orders'
    // target and the orders' position all agree. The offset is therefore also the soldier's
    // distance from its post: {30, 0, 0} puts it 30 units away.
    prop_block block;
    const vector3 p = soldier_->position + offset;
    const float xyz[3] = {p.x, p.y, p.z};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    object* piece = object_create(w_, goal_scene::scene_piece_class(), &block, zone_, OBJECT_HANDLE_NONE);
    prop_block_free(&block);
    prop_block squad_block;
    prop_block_set_value(&squad_block, pk_just_pos.hash, xyz, sizeof xyz);
    const int32_t index = squad_definition_index_of("post");
    prop_block_set_value(&squad_block, pk_squad_def_index.hash, &index, 4);
    object_squad* s =
        squad_from_object(object_create(w_, object_type_id("object_squad"), &squad_block, zone_, OBJECT_HANDLE_NONE));
    prop_block_free(&squad_block);
    EXPECT_TRUE(piece && s) << thread_scratch_text();
    // The failure is already recorded, but EXPECT does not stop the function; this return keeps
    // the code below from dereferencing null. Callers assert on the result.
    if (!piece || !s) return nullptr;
    orders_info o;
    o.kind = ORDERS_KIND_DEFEND;
    o.team = 0;
    o.target = piece->handle;
    o.position = piece->position;
    s->orders = orders_create(o);
    orders_.push_back(s->orders);
    EXPECT_NE(s->orders, -1);
    // Membership is tied from both sides: the squad gets its member and leader, and the soldier's
    // AI record gets the squad's handle. The handle is written directly, so keep all three
    // together.
    squad_add_member(s, soldier_->handle);
    s->leader = soldier_->handle;
    soldier_->ai_info->squad = s->handle;
    return piece;
  }
  // Offsets are taken from the soldier, so the distances in the case tables hold wherever the
  // scene's origin lies.
  void place_target(vector3 offset) { target_->position = soldier_->position + offset; }
  // Asks one goal directly, without the candidate list, so neither ties nor other goals can affect
  // the answer. A refusal is -1. Anything the goal reads besides the given state, such as timers,
  // awareness and the current goal, comes from the soldier as the case left it.
  int rate(const char* class_name, const ai_world_state& s) { return (goal(class_name))->evaluate(soldier_, s); }
  // Sets the pointer only, with no plan behind it. Advance and flush out rate differently when
  // they are already current, and this is how the cases switch that on and off.
  void make_current(const char* class_name) { soldier_->ai_info->planner.current_goal = goal(class_name); }

  npc* soldier_ = nullptr;
  npc* target_ = nullptr;
  std::vector<int32_t> orders_;
};

// ---- the rules ----

TEST_F(combat_goal_test, a_civilian_never_fights_in_a_scene_where_a_soldier_would) {
  ASSERT_TRUE(goal_scene::scene_piece_class());
  // Two rounds of 30 is low enough for the reload goal to give its empty-magazine priority, which
  // is checked below.
  arm(soldier_, "rifle", 2);
  know(soldier_, target_, AI_AW_ENEMY_LOCATION);
  know(soldier_, target_, AI_AW_FIRST_CONTACT);
  advance_ms(2000);
  know(soldier_, target_, AI_AW_SHOT_AT);  // a fresh shot after the first contact has settled
  ASSERT_NE(defend_piece({30.0f, 0.0f, 0.0f}), nullptr) << "the soldier stands far outside its post";
  // Both facts are needed at once: kill enemy asks for an acquired target, and the melee goal for
  // the drawn weapon as well.
  const ai_world_state known = state_of({WS_TARGET_ACQUIRED, WS_MELEE_WEAPON_DRAWN});
  const char* const fighting[] = {"kill_enemy_goal",
                                  "melee_goal",
                                  "melee_vehicle_goal",
                                  "melee_safe_position_goal",
                                  "flush_out_target_goal",
                                  "acquire_target_goal",
                                  "defensive_combat_goal",
                                  "combat_support_goal",
                                  "adjust_cover_stance_goal",
                                  "reload_weapon_goal",
                                  "dodge_goal",
                                  "advance_goal",
                                  "fall_back_goal",
                                  "retreat_defensive_perimeter_goal"};
  // These four ratings are the control. Without them a -1 for the civilian could just as well come
  // from a scene in which nobody would fight.
  EXPECT_EQ(rate("kill_enemy_goal", known), AI_PRIORITY_KILL_ENEMY) << "the soldier fights";
  EXPECT_EQ(rate("reload_weapon_goal", known), AI_PRIORITY_RELOAD_EMPTY);
  EXPECT_EQ(rate("dodge_goal", known), AI_PRIORITY_DODGE);
  EXPECT_GT(rate("retreat_defensive_perimeter_goal", known), 0);
  // The team is the one thing that changes, so the refusals below can come only from it.
  soldier_->team = TEAM_CIVILIAN;
  // Each goal is asked under both states because some need the acquired target and others, such as
  // acquire target and flush out, refuse once it holds. With a single state, part of the list
  // would rate -1 for a soldier too.
  for (const char* g : fighting) {
    EXPECT_EQ(rate(g, known), -1) << g;
    EXPECT_EQ(rate(g, ai_world_state{}), -1) << g;
  }
}

// Ties are set up on both sides of kill enemy: the wait goal is registered before it and the
// patrol goal after it, so the expected order wait, kill enemy, patrol can come only from
// registration order. The replaced hooks last until TearDown clears them.
TEST_F(combat_goal_test, the_rating_keeps_ties_in_registration_order_and_passes_over_zero_and_satisfied_goals) {
  know(soldier_, target_, AI_AW_ENEMY_LOCATION);
  ai_planner_state& p = soldier_->ai_info->planner;
  const ai_world_state known = state_of({WS_TARGET_ACQUIRED});
  // Two later goals rate as kill enemy does, one rates 0.
  ai_goal_hooks_set(ai_goal_row_find("patrol_path_goal"),
                    {[](npc*, const ai_world_state&) { return AI_PRIORITY_KILL_ENEMY; }, nullptr, nullptr});
  ai_goal_hooks_set(ai_goal_row_find("wait_goal"),
                    {[](npc*, const ai_world_state&) { return AI_PRIORITY_KILL_ENEMY; }, nullptr, nullptr});
  ai_goal_hooks_set(ai_goal_row_find("guard_object_goal"),
                    {[](npc*, const ai_world_state&) { return 0; }, nullptr, nullptr});
  ai_rate_goals(&p, known);
  EXPECT_EQ(p.candidates[0].goal, goal("wait_goal")) << "registered before kill enemy";
  EXPECT_EQ(p.candidates[1].goal, goal("kill_enemy_goal"));
  EXPECT_EQ(p.candidates[1].priority, AI_PRIORITY_KILL_ENEMY);
  EXPECT_EQ(p.candidates[2].goal, goal("patrol_path_goal"));
  for (const ai_goal_candidate& c : p.candidates) EXPECT_NE(c.goal, goal("guard_object_goal")) << "0 never rates";
  // Kill enemy desires ws_no_enemy: with it holding, the goal is not asked.
  ai_rate_goals(&p, state_of({WS_TARGET_ACQUIRED, WS_NO_ENEMY}));
  for (const ai_goal_candidate& c : p.candidates) EXPECT_NE(c.goal, goal("kill_enemy_goal"));
}

// Rating and planning are separate steps, and the target may change between them.
// `before_planning` checks again and fills the context, so a goal that rated well can still be
// refused.
TEST_F(combat_goal_test, a_candidate_whose_planning_run_is_refused_is_skipped_for_the_next) {
  know(soldier_, target_, AI_AW_ENEMY_LOCATION);
  ai_goal_context c = ai_goal_context_init(goal("kill_enemy_goal"));
  ASSERT_TRUE((goal("kill_enemy_goal"))->before_planning(c, soldier_));
  EXPECT_EQ(c.target, target_);
  // The target dies between the rating and the planning run: refused.
  target_->hit_points = 0.0f;
  // The first call already filled the context with the target, so a fresh one is made to keep that
  // result out of the second check.
  c = ai_goal_context_init(goal("kill_enemy_goal"));
  EXPECT_FALSE((goal("kill_enemy_goal"))->before_planning(c, soldier_));
  // In the replan the refused candidate is marked and the next one is tried.
  ai_planner_state& p = soldier_->ai_info->planner;
  // The target is revived for the rating, since kill enemy would rate -1 for a dead one and never
  // become a candidate, then killed again before the replan.
  target_->hit_points = 100.0f;
  ai_rate_goals(&p, state_of({WS_TARGET_ACQUIRED}));
  ASSERT_EQ(p.candidates[0].goal, goal("kill_enemy_goal"));
  target_->hit_points = 0.0f;
  // The replan has to meet the candidates rated above. A new rating would drop kill enemy because
  // its target is dead, and there would be no candidate left to mark as refused. The cast is there
  // because `~` widens the flag to int.
  p.flags &= static_cast<uint8_t>(~AI_PLANNER_REEVALUATE);
  EXPECT_FALSE(ai_replan(&p));
  EXPECT_EQ(p.candidates[0].status, AI_CANDIDATE_REFUSED);
}

// ---- the goals as a table of scenes ----

TEST_F(combat_goal_test, reload_rates_by_the_magazine_fill) {
  struct row {
    int32_t rounds;  // of 30
    int expected;
  };
  // The rows sit on both sides of each limit: 6 of 30 is a fifth and still counts as empty, 7 does
  // not; 15 of 30 is half and still asks for a reload, 16 does not.
  const row rows[] = {{0, AI_PRIORITY_RELOAD_EMPTY},
                      {6, AI_PRIORITY_RELOAD_EMPTY},
                      {7, AI_PRIORITY_RELOAD},
                      {15, AI_PRIORITY_RELOAD},
                      {16, -1},
                      {30, -1}};
  weapon* w = arm(soldier_, "rifle");
  ASSERT_NE(w, nullptr);
  // The row values mean a fill level only with a magazine of 30, so another size stops the case
  // here instead of failing row by row.
  ASSERT_EQ(weapon_get_magazine_size(w), 30);
  for (const row& r : rows) {
    weapon_set_clip_ammo(w, r.rounds);
    EXPECT_EQ(rate("reload_weapon_goal", {}), r.expected) << r.rounds << " of 30";
  }
  soldier_->inventory = soldier_->equipped_entry = nullptr;
  EXPECT_EQ(rate("reload_weapon_goal", {}), -1) << "nothing held";
}

// The limit is on the squared distance and includes 5 itself: {1, 0, 2} gives 1 + 4 = 5, near; {1,
// 0, 2.125} gives 1 + 4.515625 = 5.515625, far. Far lowers the choice to another priority but does
// not refuse, even at 12 units.
TEST_F(combat_goal_test, melee_rates_near_at_a_squared_distance_of_five_and_far_beyond) {
  arm(soldier_, "club");
  struct row {
    vector3 offset;
    int expected;
  };
  const row rows[] = {{{1.0f, 0.0f, 2.0f}, AI_PRIORITY_MELEE_NEAR},
                      {{0.0f, 0.0f, 2.0f}, AI_PRIORITY_MELEE_NEAR},
                      {{1.0f, 0.0f, 2.125f}, AI_PRIORITY_MELEE_FAR},
                      {{0.0f, 0.0f, 12.0f}, AI_PRIORITY_MELEE_FAR}};
  const ai_world_state drawn = state_of({WS_TARGET_ACQUIRED, WS_MELEE_WEAPON_DRAWN});
  for (const row& r : rows) {
    place_target(r.offset);
    EXPECT_EQ(rate("melee_goal", drawn), r.expected) << r.offset.x << " " << r.offset.z;
  }
  // The target still stands at the last row's 12 units, where the goal rated a moment ago, so the
  // missing fact alone explains the refusal.
  EXPECT_EQ(rate("melee_goal", state_of({WS_MELEE_WEAPON_DRAWN})), -1) << "target not known";
  timestamp_set(soldier_->ai_info->goal_memory.melee_reuse, 1000);
  EXPECT_EQ(rate("melee_goal", drawn), -1) << "the re-use timer runs";
}

// Both limits are exclusive: exactly 10 inside and exactly 25 outside refuse. The 10.0 row appears
// under both states to show that the building fact, not the distance, picks the limit.
TEST_F(combat_goal_test, fall_back_triggers_within_ten_inside_a_building_and_twenty_five_outside) {
  arm(soldier_, "sniper", 10);
  know(soldier_, target_, AI_AW_FIRST_CONTACT);
  struct row {
    bool inside;
    float distance;
    int expected;
  };
  const row rows[] = {{true, 9.5f, AI_PRIORITY_FALL_BACK},
                      {true, 10.0f, -1},
                      {false, 10.0f, AI_PRIORITY_FALL_BACK},
                      {false, 24.5f, AI_PRIORITY_FALL_BACK},
                      {false, 25.0f, -1}};
  EXPECT_EQ(rate("fall_back_goal", {}), -1) << "a sniper needs a closest ally";
  npc* ally = make_npc({2.0f, 0.0f, 0.0f}, "ally");
  ASSERT_NE(ally, nullptr);
  // The ally has to be an awareness entry of the soldier; a character merely standing nearby is
  // not what the goal looks up.
  ASSERT_NE(know(soldier_, ally, AI_AW_CLOSEST_ALLY), nullptr);
  for (const row& r : rows) {
    place_target({0.0f, 0.0f, r.distance});
    const ai_world_state s = state_of({r.inside ? WS_INSIDE_BUILDING : WS_OUTSIDE_BUILDING});
    EXPECT_EQ(rate("fall_back_goal", s), r.expected) << (r.inside ? "inside " : "outside ") << r.distance;
  }
  // Five units lies below both limits, so the distance cannot be the reason for the refusal that
  // follows.
  place_target({0.0f, 0.0f, 5.0f});
  soldier_->team = TEAM_VURUREDO;
  EXPECT_EQ(rate("fall_back_goal", {}), -1) << "vururedos never fall back";
}

TEST_F(combat_goal_test, advance_refuses_for_3000_ms_after_its_own_plan_unless_still_current) {
  arm(soldier_, "rifle");
  know(soldier_, target_, AI_AW_FIRST_CONTACT);
  place_target({0.0f, 0.0f, 70.0f});  // beyond the engagement distance, within the range
  EXPECT_EQ(rate("advance_goal", {}), AI_PRIORITY_ADVANCE);
  ai_goal_context c = ai_goal_context_init(goal("advance_goal"));
  ASSERT_TRUE((goal("advance_goal"))->before_planning(c, soldier_));
  EXPECT_TRUE(c.flags & AI_CONTEXT_WITH_WEAPON);
  EXPECT_EQ(c.weapon, human_get_weapon(soldier_));
  // Called by hand in place of the planner. Rating alone does not start the timer, and neither do
  // the ratings below, which is why the wait can be measured from this point.
  goal("advance_goal")->on_plan_found(soldier_, c);  // restarts the last-advance timer
  make_current("kill_enemy_goal");
  EXPECT_EQ(rate("advance_goal", {}), -1);
  make_current("advance_goal");
  EXPECT_EQ(rate("advance_goal", {}), AI_PRIORITY_ADVANCE) << "still the current goal";
  make_current("kill_enemy_goal");
  // 2999 ms still refuses and one more makes 3000, which allows: the limit is reached at exactly
  // 3000 ms.
  advance_ms(2999);
  EXPECT_EQ(rate("advance_goal", {}), -1);
  advance_ms(1);
  EXPECT_EQ(rate("advance_goal", {}), AI_PRIORITY_ADVANCE);
  // The timer has run out by now, so only the shorter distance can refuse here.
  place_target({0.0f, 0.0f, 30.0f});
  EXPECT_EQ(rate("advance_goal", {}), -1) << "within the engagement distance";
}

// Each refusal removes one condition and the next step restores it, so every -1 has a single
// cause.
TEST_F(combat_goal_test, kill_enemy_needs_a_known_living_engageable_target) {
  arm(soldier_, "rifle");
  const ai_world_state known = state_of({WS_TARGET_ACQUIRED});
  EXPECT_EQ(rate("kill_enemy_goal", known), AI_PRIORITY_KILL_ENEMY);
  EXPECT_EQ(rate("kill_enemy_goal", {}), -1) << "without ws_target_acquired";
  target_->hit_points = 0.0f;
  EXPECT_EQ(rate("kill_enemy_goal", known), -1) << "a dead target";
  target_->hit_points = 100.0f;
  soldier_->status.target = OBJECT_HANDLE_NONE;
  EXPECT_EQ(rate("kill_enemy_goal", known), -1) << "no target";
  // The plan makes the target the awareness's current one and tells the combat layer.
  soldier_->status.target = target_->handle;
  ai_goal_context c = ai_goal_context_init(goal("kill_enemy_goal"));
  ASSERT_TRUE((goal("kill_enemy_goal"))->before_planning(c, soldier_));
  // Static so that the lambda can reach it without a capture. It therefore outlives the case, and
  // is emptied first in case the test is repeated in the same process.
  static std::vector<std::pair<int, uint32_t>> raised;
  raised.clear();
  script_services_get().raise_event = [](int event, uint32_t a, uint32_t) { raised.emplace_back(event, a); };
  goal("kill_enemy_goal")->on_plan_found(soldier_, c);
  EXPECT_EQ(aw(soldier_)->look.target_handle, target_->handle);
  EXPECT_TRUE(raised.empty()) << "not the local player";
  player* p = local_player({0.0f, 0.0f, 15.0f});
  soldier_->status.target = p->handle;
  // The old context still names the guard as target; it must be made anew for the player to be
  // picked up from the status.
  c = ai_goal_context_init(goal("kill_enemy_goal"));
  ASSERT_TRUE((goal("kill_enemy_goal"))->before_planning(c, soldier_));
  goal("kill_enemy_goal")->on_plan_found(soldier_, c);
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(raised[0].first, SCRIPT_EVENT_PLAYER_UNDER_ATTACK);
  EXPECT_EQ(raised[0].second, soldier_->handle);
  // This class's TearDown resets the activity services but not the script ones, so the case
  // removes its own hook.
  script_services_reset();
}

// The soldier has a status target from SetUp, yet the first rating is -1: the goal works from an
// enemy location entry in the awareness, and stops once the world state says the target is
// acquired.
TEST_F(combat_goal_test, acquire_target_looks_for_a_located_target_not_yet_acquired) {
  EXPECT_EQ(rate("acquire_target_goal", {}), -1) << "no enemy location";
  know(soldier_, target_, AI_AW_ENEMY_LOCATION);
  EXPECT_EQ(rate("acquire_target_goal", {}), AI_PRIORITY_ACQUIRE_TARGET);
  EXPECT_EQ(rate("acquire_target_goal", state_of({WS_TARGET_ACQUIRED})), -1);
  // The context carries an awareness kind and a look state, and `on_plan_found` turns them into
  // what the soldier looks at. The kind is kept because an entry was found; without one it would
  // be -1, as the case on applied targets shows.
  ai_goal_context c = ai_goal_context_init(goal("acquire_target_goal"));
  ASSERT_TRUE((goal("acquire_target_goal"))->before_planning(c, soldier_));
  EXPECT_EQ(c.awareness_kind, AI_AW_ENEMY_LOCATION);
  EXPECT_EQ(c.look_state, AI_LOOK_WATCH_TARGET);
  goal("acquire_target_goal")->on_plan_found(soldier_, c);
  EXPECT_EQ(aw(soldier_)->look.target_handle, target_->handle);
  EXPECT_EQ(aw(soldier_)->look.target_kind, AI_AW_ENEMY_LOCATION) << "the target's entry in its kind";
}

TEST_F(combat_goal_test, flush_out_refuses_about_a_quarter_of_its_first_evaluations_never_as_the_current_goal) {
  know(soldier_, target_, AI_AW_ENEMY_LOCATION);
  // A fixed seed makes the count repeatable. A quarter of 1000 is 250, and the band from 200 to
  // 300 leaves room for the spread of the draws.
  random_seed(1234);
  int refused = 0;
  for (int i = 0; i < 1000; ++i)
    if (rate("flush_out_target_goal", {}) == -1) ++refused;
  EXPECT_GT(refused, 200);
  EXPECT_LT(refused, 300);
  // The same seed refuses the same evaluations.
  random_seed(1234);
  int again = 0;
  for (int i = 0; i < 1000; ++i)
    if (rate("flush_out_target_goal", {}) == -1) ++again;
  EXPECT_EQ(again, refused);
  // Once current, the goal must not be drawn again, or a soldier would drop it at random in the
  // middle of carrying it out. A thousand ratings without one refusal show that no chance is
  // involved.
  make_current("flush_out_target_goal");
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(rate("flush_out_target_goal", {}), AI_PRIORITY_FLUSH_OUT) << i;
  // Being current spares the goal the draw, not its other conditions: an acquired target still
  // ends it.
  EXPECT_EQ(rate("flush_out_target_goal", state_of({WS_TARGET_ACQUIRED})), -1);
}

// Two ages matter: the first contact must be at least 2000 ms old and the shot no older than 1000
// ms. Both entries start together, so at 0 ms the contact is too young and at 2000 ms the shot is
// too old; only renewing the shot satisfies both.
TEST_F(combat_goal_test, dodge_answers_a_shot_after_the_first_contact_has_settled) {
  know(soldier_, target_, AI_AW_FIRST_CONTACT);
  know(soldier_, target_, AI_AW_SHOT_AT);
  EXPECT_EQ(rate("dodge_goal", {}), -1) << "first contact younger than 2000 ms";
  advance_ms(2000);
  EXPECT_EQ(rate("dodge_goal", {}), -1) << "the shot is older than 1000 ms";
  // Rewrites the existing entry to make the shot recent again, leaving the first contact at its
  // age of 2000 ms.
  ai_awareness_update_entry(aw(soldier_), ai_awareness_find_entry(aw(soldier_), target_->handle, AI_AW_SHOT_AT),
                            target_->position, 1.0f, 0, AI_AW_WRITE);
  EXPECT_EQ(rate("dodge_goal", {}), AI_PRIORITY_DODGE);
  ai_goal_context c = ai_goal_context_init(goal("dodge_goal"));
  ASSERT_TRUE((goal("dodge_goal"))->before_planning(c, soldier_));
  EXPECT_EQ(c.target, target_);
  EXPECT_EQ(c.awareness_kind, AI_AW_SHOT_AT);
  soldier_->posture = 2;
  EXPECT_EQ(rate("dodge_goal", {}), -1) << "lying prone";
}

// ---- shared pieces ----

// Retreating to the defended post: 400 for a soldier far outside it; 2050 for a tracked member of
// a running raid; an activity that claims the soldier's position decides instead of the distance.
TEST_F(combat_goal_test, retreat_asks_the_activities_about_raids_and_claimed_positions) {
  ASSERT_TRUE(goal_scene::scene_piece_class());
  ASSERT_NE(defend_piece({30.0f, 0.0f, 0.0f}), nullptr);
  EXPECT_EQ(rate("retreat_defensive_perimeter_goal", {}), AI_PRIORITY_RETREAT);
  // The hook says yes for any character, yet the rating stays at the plain priority until the
  // tracked flag is set: the goal needs both.
  activity_services_get().raid_member_npc = [](const npc*) { return true; };
  EXPECT_EQ(rate("retreat_defensive_perimeter_goal", {}), AI_PRIORITY_RETREAT) << "not tracked";
  ai_npc_flag_set(soldier_, AI_NF_ACTIVITY_TRACKED, true);
  EXPECT_EQ(rate("retreat_defensive_perimeter_goal", {}), AI_PRIORITY_RETREAT_RAID);
  // The return value says that an activity claims the position, and `answer` carries its verdict.
  // A false verdict outweighs even the raid priority, but only once the soldier has the activity
  // area flag.
  activity_services_get().activity_any_claims = [](const npc*, const vector3&, bool* answer, float) {
    *answer = false;
    return true;
  };
  EXPECT_EQ(rate("retreat_defensive_perimeter_goal", {}), AI_PRIORITY_RETREAT_RAID) << "no activity area";
  ai_npc_flag_set(soldier_, AI_NF_ACTIVITY_AREA, true);
  EXPECT_EQ(rate("retreat_defensive_perimeter_goal", {}), -1) << "the claiming activity says no";
}

// Each row names a flag, the array its word lives in, the index there and one bit. Setting the bit
// by hand checks the reader, and clearing through the setter checks the writer, so a mistake in
// one cannot hide behind the other.
TEST_F(combat_goal_test, the_flag_names_read_and_write_their_words) {
  struct row {
    int flag;
    bool npc_word;
    int word;
    uint32_t bit;
  };
  const row rows[] = {{AI_NF_MELEE_ANYWHERE, false, 0, 1u << 7}, {AI_NF_ACTIVITY_TRACKED, false, 0, 1u << 14},
                      {AI_NF_STUCK, false, 3, 1u << 21},         {AI_NF_PASSENGER_WAIT, true, 0, 1u << 13},
                      {AI_NF_FLEE_PRONE, true, 1, 1u << 6},      {AI_NF_REMOVAL_STARTED, true, 2, 1u << 11},
                      {AI_NF_DESPAWN_NOW, true, 2, 1u << 16},    {AI_NF_CHASE_FLAGS, true, 0, 1u << 31}};
  for (const row& r : rows) {
    // A reference, so the raw write below and the flag functions work on the same word of the
    // soldier.
    uint32_t& word = r.npc_word ? soldier_->npc_flags[r.word] : soldier_->human_flags[r.word];
    const uint32_t before = word;
    EXPECT_FALSE(ai_npc_flag_get(soldier_, r.flag)) << ai_npc_flag_row_at(r.flag)->name;
    word |= r.bit;
    EXPECT_TRUE(ai_npc_flag_get(soldier_, r.flag)) << ai_npc_flag_row_at(r.flag)->name;
    ai_npc_flag_set(soldier_, r.flag, false);
    // The whole word is compared, using the row's mask instead of the single bit, because a mask
    // may cover several bits. Clearing takes them all and must leave the neighbours as they were.
    EXPECT_EQ(word, before & ~ai_npc_flag_row_at(r.flag)->mask);
  }
  EXPECT_EQ(ai_npc_flag_row_at(AI_NF_COUNT), nullptr);
  soldier_->human_flags[0] |= 1u << 10;
  EXPECT_FALSE(ai_npc_turret_locked(soldier_)) << "no turret assigned";
  // The lock needs both the bit and an assigned turret. The soldier's own handle serves here
  // merely as a handle that is not none, and is taken out again before TearDown.
  soldier_->status.turret = soldier_->handle;
  EXPECT_TRUE(ai_npc_turret_locked(soldier_));
  soldier_->status.turret = OBJECT_HANDLE_NONE;
}

TEST_F(combat_goal_test, the_viz_side_and_the_goal_target_as_applied) {
  EXPECT_TRUE(ai_npc_is_viz_side(soldier_));
  EXPECT_FALSE(ai_npc_is_viz_side(target_)) << "Korid";
  // A context naming a kind and no target takes the first entry of the key's type.
  know(soldier_, target_, AI_AW_UNFRIENDLY);
  // Applying a target needs no goal, only the kind, key, target and look state in the context, so
  // null is enough here.
  ai_goal_context c = ai_goal_context_init(nullptr);
  c.awareness_kind = AI_AW_UNFRIENDLY;
  c.awareness_key = OBJECT_TYPE_HUMAN;
  c.look_state = AI_LOOK_ALERT;
  ASSERT_NE(ai_goal_context_find_entry(soldier_, c), nullptr);
  ai_apply_goal_target(soldier_, c);
  EXPECT_EQ(aw(soldier_)->look.target_handle, target_->handle);
  EXPECT_EQ(aw(soldier_)->look.look_state, AI_LOOK_ALERT);
  // Without an entry of the kind, the target itself.
  c.awareness_kind = AI_AW_CORPSE;
  // The soldier itself is used because the guard is already being looked at; only a different
  // handle can show that the fallback took effect. The kind becomes -1 as no entry stands behind
  // the target.
  c.target = soldier_;
  ai_apply_goal_target(soldier_, c);
  EXPECT_EQ(aw(soldier_)->look.target_handle, soldier_->handle);
  EXPECT_EQ(aw(soldier_)->look.target_kind, -1);
}

// A plain test without the bed, since the function works on four points alone.
TEST(combat_layer, the_line_of_fire_crosses_the_player_aim_only_where_the_segments_meet) {
  struct row {
    vector3 a0, a1, b0, b1;
    bool crosses;
  };
  // In the first row the segments meet at x 5, z 0, inside both. In the third the first segment
  // ends at x 4, one short of the other. In the last they share only the end point at x 10, and
  // touching counts as crossing.
  const row rows[] = {{{0, 0, 0}, {10, 0, 0}, {5, 0, -5}, {5, 0, 5}, true},
                      {{0, 0, 0}, {10, 0, 0}, {5, 9, -5}, {5, -9, 5}, true},  // heights do not count
                      {{0, 0, 0}, {4, 0, 0}, {5, 0, -5}, {5, 0, 5}, false},
                      {{0, 0, 0}, {10, 0, 0}, {0, 0, 1}, {10, 0, 1}, false},   // parallel
                      {{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 0, 5}, true}};  // touching at an end
  for (const row& r : rows) EXPECT_EQ(ai_segments_cross_planar(r.a0, r.a1, r.b0, r.b1), r.crosses);
}

// Gunfire near a soldier sends him to safety only when he carries no weapon: a rifle put away
// (as while riding a car) keeps him from fleeing as one in his hands does.
TEST_F(combat_goal_test, a_soldier_flees_gunfire_only_without_a_weapon_in_hand_or_put_away) {
  know(soldier_, target_, AI_AW_BULLET_IMPACT);
  const struct {
    const char* name;
    bool armed;
    bool in_hand;
    bool flees;
  } rows[] = {
      {"unarmed", false, false, true}, {"rifle in hand", true, true, false}, {"rifle put away", true, false, false}};
  for (const auto& r : rows) {
    // Each row starts from empty hands, or the rifle of the row before would carry over. Clearing
    // only the equipped entry afterwards leaves the weapon in the inventory, which is what put
    // away means here.
    soldier_->inventory = soldier_->equipped_entry = nullptr;
    if (r.armed) arm(soldier_, "rifle");
    if (!r.in_hand) soldier_->equipped_entry = nullptr;
    EXPECT_EQ(ai_flee_danger_entry(soldier_) != nullptr, r.flees) << r.name;
  }
}

}  // namespace
}  // namespace combat_goals_cases
