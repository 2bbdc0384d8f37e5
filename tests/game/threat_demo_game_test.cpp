// A VIZ soldier on the patrol around the demo house and a civilian standing in its walking lane, at
// 30 frames a second with a fixed seed: the soldier threatens (the "move away" gesture and its
// line), the civilian, who stands up to the army, turns to face him, and as it stays the soldier
// marks it a beatdown target after the line wait; the soldier then
// checks its ID (the oppression's third way, forced by the test): demand, step in front, check,
// with both halves of the paired animation playing, while the ordered civilian answers by showing
// its ID. Two runs give the same frames and the same verdict.
#include <cmath>

#include "ai/civilian/oppress_actions.h"
#include "ai/civilian/threat_state.h"
#include "ai/civilian/threaten_actions.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/awareness.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/planner.h"
#include "ai/reactions/stimulus_reactions.h"
#include "characters/human_anim.h"
#include "characters/teams.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "world/level_objects/patrol.h"
#include "world/level_objects/population.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/squad_definitions.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace threat_demo_game_cases {
namespace {

constexpr uint32_t RUN_FRAMES = 900;  // 30 s at 1/30 s
constexpr int PLACE_FRAME = 20;
constexpr int CIVILIAN_FRAME = 30;
constexpr object_handle PATROL = 0x88000058;
const vector3 PATROL_START{48, 10, -50};

enum note : int {
  NOTE_FRAME,
  NOTE_PLACED,
  NOTE_THREATEN_FRAME,  // the first frame the soldier runs the default threat
  NOTE_GESTURE,         // the "move away" gesture was asked of the civilian
  NOTE_THREATENED,      // the civilian's threaten timer started
  NOTE_REACTION,        // the civilian's answer: 1 flee, 2 stand up, 3 cower, 4 leave the area, 5 show ID
  NOTE_BEATDOWN_FRAME,
  NOTE_CHECK_ADOPTED,
  NOTE_DEMAND_FRAME,
  NOTE_MOVE_FRAME,
  NOTE_CHECK_FRAME,
  NOTE_SOLDIER_HALF,  // frames the soldier's half of the paired animation played
  NOTE_CIVILIAN_HALF,
  NOTE_BOTH_HALVES,  // frames both played
  NOTE_CHECK_DONE,   // the check's last step ended done
  NOTE_VERDICT,      // 1 approved (ID-cleared), 2 denied (state 6)
  NOTE_CIVILIAN_TEAM,
  NOTE_FIRST_REACTION,  // the civilian's answer to the plain threat, by its disposition
  NOTE_FIRST_REACTION_FRAME,
  NOTE_END,
};
static_assert(NOTE_END <= DEMO_NOTES);

object_handle g_soldier = OBJECT_HANDLE_NONE;
object_handle g_civilian = OBJECT_HANDLE_NONE;

const ai_action* action(const char* class_name) {
  const int k = ai_action_row_find(class_name);
  return k >= 0 ? ai_actions().actions[k] : nullptr;
}

// The soldier's squad: the demo's VIZ patrol definition on the patrol around the house.
bool enrol_on_patrol(npc* soldier) {
  prop_block block;
  const float xyz[3] = {soldier->position.x, soldier->position.y, soldier->position.z};
  prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
  const int32_t index = squad_definition_index_of("demo_viz_patrol");
  prop_block_set_value(&block, pk_squad_def_index.hash, &index, 4);
  object_squad* s = squad_from_object(
      object_create(&world_main(), object_type_id("object_squad"), &block, nullptr, OBJECT_HANDLE_NONE));
  prop_block_free(&block);
  if (!s) return false;
  orders_info o;
  o.kind = ORDERS_KIND_PATROL;
  o.team = TEAM_VIZ;
  o.target = PATROL;
  o.position = soldier->position;
  s->orders = orders_create(o);
  if (s->orders < 0) return false;
  squad_add_member(s, soldier->handle);
  soldier->ai_info->squad = s->handle;
  s->leader = soldier->handle;
  return true;
}

int reaction_of(const npc* c) {
  const ai_action* step = c->ai_info ? ai_plan_action_at(&c->ai_info->planner, 0) : nullptr;
  if (!step) return 0;
  if (step == action("flee_threatening_npc_action")) return 1;
  if (step == action("confront_threatening_npc_action")) return 2;
  if (step == action("cower_from_threatening_npc_action")) return 3;
  if (step == action("flee_restricted_region_action")) return 4;
  if (step == action("civilian_show_id_action")) return 5;
  return 0;
}

void observe(float) {
  int32_t* n = g_demo.notes;
  const int frame = ++n[NOTE_FRAME];
  demo_guards_at_peace();
  demo_fix_random_at(static_cast<uint32_t>(frame), PLACE_FRAME - 1, 11);
  if (frame == PLACE_FRAME) {
    g_soldier = demo_guard_place(PATROL_START);
    npc* s = npc_from_handle(g_soldier);
    n[NOTE_PLACED] = s && s->ai_info && enrol_on_patrol(s) ? 1 : 0;
  }
  npc* s = npc_from_handle(g_soldier);
  if (!s || !s->ai_info) return;
  demo_guard_hold_fire(s);
  if (frame == CIVILIAN_FRAME) {
    vector3 dir{0.0f, 0.0f, 1.0f};
    patrol_walk_direction(s, &dir);
    g_civilian = demo_npc_place("zvk_demo_civilian", s->position + dir * 3.0f);
    if (npc* c = npc_from_handle(g_civilian)) {
      n[NOTE_CIVILIAN_TEAM] = c->team;
      if (c->ai_info) c->ai_info->personality = AI_TRAIT_STANDS_UP_TO_ARMY;
      // The soldier has seen the civilian (not yet noticed as a threat).
      ai_awareness_note_object(&s->ai_info->awareness, c, AI_AW_UNFRIENDLY, 1.0f, 0, AI_AW_WRITE);
      ai_planner_request_replan(&s->ai_info->planner);
    }
  }
  npc* c = npc_from_handle(g_civilian);
  if (!c || !c->ai_info) return;
  const ai_action* step = ai_plan_action_at(&s->ai_info->planner, 0);
  if (!n[NOTE_THREATEN_FRAME] && step == action("threaten_civilian_default_action")) n[NOTE_THREATEN_FRAME] = frame;
  const char* gesture = ai_threat_state_of(s).partner.action;
  if (gesture && std::string(gesture) == "stand motion move away") n[NOTE_GESTURE] = 1;
  if (timestamp_valid(c->ai_marks.threat_timer)) n[NOTE_THREATENED] = 1;
  // Far from the player the civilian rates its goals only every 4 to 6 s: the scene asks it to
  // when the soldier's order changes its state, as a nearby player's civilian would at once.
  static int32_t last_state = OPPRESS_NONE;
  if (oppression_state(c) != last_state) ai_planner_request_replan(&c->ai_info->planner);
  last_state = oppression_state(c);
  // The civilian's first answer to the soldier, unless it later shows its ID when ordered to.
  const int reaction = reaction_of(c);
  if (reaction && (!n[NOTE_REACTION] || reaction == 5)) n[NOTE_REACTION] = reaction;
  if (reaction && !n[NOTE_FIRST_REACTION]) {
    n[NOTE_FIRST_REACTION] = reaction;
    n[NOTE_FIRST_REACTION_FRAME] = frame;
  }
  // Once a beatdown target, the soldier takes the third way: the ID check.
  if (!n[NOTE_BEATDOWN_FRAME] && ai_awareness_head(&s->ai_info->awareness, AI_AW_BEATDOWN_TARGET)) {
    n[NOTE_BEATDOWN_FRAME] = frame;
    ai_planner_state& p = s->ai_info->planner;
    ai_finish_plan_step(&p, false, nullptr);
    oppression_state(s) = OPPRESS_ID_CHECK;
    oppressed_civilian(s) = c->handle;
    if (ai_plan_append(&p, action("demand_civilian_id_action")) &&
        ai_plan_append(&p, action("move_to_check_civilian_id_action")) &&
        ai_plan_append(&p, action("check_civilian_id_action"))) {
      p.phase = AI_PHASE_ENTER;
      p.step_ticks = 0;
      ai_planner_set_lock(&p, true);
      n[NOTE_CHECK_ADOPTED] = 1;
    }
  }
  if (!n[NOTE_CHECK_ADOPTED]) return;
  // The forced way holds its plan to the end: the oppress goal would draw its own way again.
  if (step == action("demand_civilian_id_action") || step == action("move_to_check_civilian_id_action") ||
      step == action("check_civilian_id_action"))
    ai_planner_set_lock(&s->ai_info->planner, true);
  if (!n[NOTE_DEMAND_FRAME] && step == action("demand_civilian_id_action")) n[NOTE_DEMAND_FRAME] = frame;
  if (!n[NOTE_MOVE_FRAME] && step == action("move_to_check_civilian_id_action")) n[NOTE_MOVE_FRAME] = frame;
  if (!n[NOTE_CHECK_FRAME] && step == action("check_civilian_id_action")) n[NOTE_CHECK_FRAME] = frame;
  const bool soldier_half = human_anim_action_running(s, TAG_PAIRED_ANIM);
  const bool civilian_half = human_anim_action_running(c, TAG_PAIRED_ANIM);
  n[NOTE_SOLDIER_HALF] += soldier_half;
  n[NOTE_CIVILIAN_HALF] += civilian_half;
  n[NOTE_BOTH_HALVES] += soldier_half && civilian_half;
  if (n[NOTE_CHECK_FRAME] && !n[NOTE_CHECK_DONE] && step != action("check_civilian_id_action")) {
    n[NOTE_CHECK_DONE] = frame;
    if (human_id_cleared(c)) n[NOTE_VERDICT] = 1;
    if (oppression_state(c) == OPPRESS_REFUSED) n[NOTE_VERDICT] = 2;
  }
}

class threat_demo_game : public demo_game {};

TEST_F(threat_demo_game, a_patrol_soldier_threatens_a_civilian_in_its_lane_and_checks_its_id) {
  frame_time_us_ = 33333;
  const demo_result a = run(nullptr, RUN_FRAMES, observe);
  ASSERT_EQ(a.exit_code, 0);
  const int32_t* n = a.notes;
  ASSERT_EQ(n[NOTE_PLACED], 1);
  EXPECT_EQ(n[NOTE_CIVILIAN_TEAM], TEAM_CIVILIAN) << "the table's civilian row";
  EXPECT_GT(n[NOTE_THREATEN_FRAME], CIVILIAN_FRAME) << "the soldier threatened the civilian";
  EXPECT_LE(n[NOTE_THREATEN_FRAME], CIVILIAN_FRAME + 15);
  EXPECT_EQ(n[NOTE_GESTURE], 1) << "the \"move away\" gesture";
  EXPECT_EQ(n[NOTE_THREATENED], 1) << "the threaten shout started the civilian's timer";
  // The civilian stays, so after the 3000 ms line wait (90 frames) it is a beatdown target.
  EXPECT_GE(n[NOTE_BEATDOWN_FRAME] - n[NOTE_THREATEN_FRAME], 90);
  EXPECT_LE(n[NOTE_BEATDOWN_FRAME] - n[NOTE_THREATEN_FRAME], 100);
  ASSERT_EQ(n[NOTE_CHECK_ADOPTED], 1);
  // Threatened, the civilian who stands up to the army turns to face the soldier at once.
  EXPECT_EQ(n[NOTE_FIRST_REACTION], 2) << "the civilian answered the threat by its disposition";
  EXPECT_GT(n[NOTE_FIRST_REACTION_FRAME], n[NOTE_THREATEN_FRAME]);
  EXPECT_LT(n[NOTE_FIRST_REACTION_FRAME], n[NOTE_BEATDOWN_FRAME]) << "before the line wait ran out";
  EXPECT_EQ(n[NOTE_REACTION], 5) << "ordered to, the civilian shows its ID";
  EXPECT_EQ(n[NOTE_DEMAND_FRAME], n[NOTE_BEATDOWN_FRAME] + 1);
  EXPECT_GT(n[NOTE_MOVE_FRAME], n[NOTE_DEMAND_FRAME]);
  EXPECT_GT(n[NOTE_CHECK_FRAME], n[NOTE_MOVE_FRAME]);
  EXPECT_LE(n[NOTE_CHECK_FRAME], n[NOTE_DEMAND_FRAME] + 30);
  EXPECT_GT(n[NOTE_BOTH_HALVES], 5) << "both halves of the paired animation played";
  EXPECT_EQ(n[NOTE_BOTH_HALVES], n[NOTE_SOLDIER_HALF]) << "never the soldier's half alone";
  EXPECT_GT(n[NOTE_CHECK_DONE], n[NOTE_CHECK_FRAME]);
  EXPECT_LE(n[NOTE_CHECK_DONE], n[NOTE_CHECK_FRAME] + 60);
  // The unclean roll (50 in 100) decides between the two verdicts; the repeat below holds it fixed.
  EXPECT_TRUE(n[NOTE_VERDICT] == 1 || n[NOTE_VERDICT] == 2) << "the check gave a verdict: " << n[NOTE_VERDICT];
  const demo_result b = run(nullptr, RUN_FRAMES, observe);
  for (int i = 0; i < NOTE_END; ++i) EXPECT_EQ(b.notes[i], n[i]) << "note " << i;
}

}  // namespace
}  // namespace threat_demo_game_cases
