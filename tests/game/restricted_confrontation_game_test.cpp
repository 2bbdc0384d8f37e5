// A VIZ soldier placed beside the tower, inside its restricted area, and a civilian of the demo's
// civilian row walked by the test from the south into the area's warning zone, at 30 frames a
// second: the soldier notes the intruder, takes up the confrontation, walks up and warns it (level
// 0, the line wait), fires one warning shot over it at the "warning shot" marker of its animation
// (level 1), walks up and beats it down with the rifle's butt (level 2, a strike of group 990) and,
// with the civilian still inside, climbs to the kill (level 3). The frames of each stage lie within
// stated windows and two runs give the same frames.
#include <cmath>

#include "ai/ai_confrontations.h"
#include "ai/civilian/restricted_confrontation.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/awareness.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/planner.h"
#include "ai/reactions/stimulus_reactions.h"
#include "base/console.h"
#include "base/timestamp.h"
#include "characters/human_anim.h"
#include "characters/human_equipment.h"
#include "characters/melee.h"
#include "characters/teams.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "weapons/weapon.h"
#include "world/alert_notes.h"
#include "world/level_objects/restricted_area.h"

namespace restricted_confrontation_game {
namespace {

constexpr int PLACE_FRAME = 20;
constexpr int WALK_FRAME = 40;
constexpr uint32_t RUN_FRAMES = 1500;  // 50 s at 1/30 s
const vector3 SOLDIER_PLACE{95.0f, 10.0f, -100.0f};
const vector3 CIVILIAN_START{95.0f, 10.0f, -136.0f};  // south of the area and its warning zone
const vector3 CIVILIAN_STOP{95.0f, 10.0f, -128.0f};   // in the area's warning zone, 28 m from the soldier
constexpr float WALK_STEP = 1.2f / 30.0f;             // 1.2 m/s
// The planner rates an NPC's goals anew 1500 to 3000 ms after it adopted its last plan: at most
// 90 frames apart, and one more for the frame the timer runs out in.
constexpr int RATING_PERIOD_FRAMES = 3000 * 30 / 1000 + 1;

enum note : int {
  NOTE_FRAME,
  NOTE_PLACED,
  NOTE_CIVILIAN_TEAM,
  NOTE_INSIDE_FRAME,   // the civilian first stood in the area (border zone counted)
  NOTE_NOTICED_FRAME,  // the soldier noted the intruder inside the area
  NOTE_GOAL_FRAME,     // the soldier's goal became the confrontation
  NOTE_ACTIVE_FRAME,   // its group became active
  NOTE_WARN_FRAME,     // the first warning step ran
  NOTE_LEVEL1_FRAME,
  NOTE_SHOT_STEP_FRAME,  // the warning shot step ran
  NOTE_SHOT_FRAME,       // the rifle's shot counter moved during it
  NOTE_ROUNDS_BEFORE,    // the rifle's rounds just before the shot and just after it
  NOTE_ROUNDS_AFTER,
  NOTE_SHOTS_IN_STEP,  // shots fired while the warning shot step ran
  NOTE_LEVEL2_FRAME,
  NOTE_STRIKE_FRAME,  // the first strike (group 990) of the soldier
  NOTE_STRIKES,       // strikes started
  NOTE_LEVEL3_FRAME,
  NOTE_KILL_STEP_FRAME,
  NOTE_DEAD_FRAME,  // the civilian died
  NOTE_DEAD_INSIDE,
  NOTE_STEPS_SEEN,  // bit k: row k of the family ran as the plan's first step
  NOTE_LAST_STEP,
  NOTE_LAST_LEVEL,
  NOTE_RATED_BEFORE,  // the soldier's last goal rating up to the note, and its first one after it
  NOTE_RATED_AFTER,
  NOTE_END,
};
static_assert(NOTE_END <= DEMO_NOTES);

const char* const FAMILY[] = {
    "confront_civilian_guard_action",
    "confront_civilian_wait_action",
    "confront_civilian_accompany_action",
    "confront_civilian_first_moving_action",
    "confront_civilian_first_warning_action",
    "confront_civilian_warning_shot_action",
    "confront_civilian_kill_action",
    "confront_civilian_goto_action",
    "melee_action",
    "path_to_melee_range_action",
    "move_to_melee_range_action",
    "circle_melee_target_action",
};
constexpr int FAMILY_COUNT = sizeof FAMILY / sizeof FAMILY[0];

object_handle g_soldier = OBJECT_HANDLE_NONE;
object_handle g_civilian = OBJECT_HANDLE_NONE;
int32_t g_last_shots = -1;
int32_t g_last_rounds = -1;
int32_t g_last_rating = -1;  // the soldier's re-rating timer as last seen
bool g_striking = false;

int family_index(const ai_action* step) {
  for (int k = 0; step && k < FAMILY_COUNT; ++k) {
    const int row = ai_action_row_find(FAMILY[k]);
    if (row >= 0 && ai_actions().actions[row] == step) return k;
  }
  return -1;
}

void first(int32_t* note, bool now, int frame) {
  if (now && !*note) *note = frame;
}

void observe(float) {
  int32_t* n = g_demo.notes;
  const int frame = ++n[NOTE_FRAME];
  demo_guards_at_peace();
  demo_fix_random_at(static_cast<uint32_t>(frame), PLACE_FRAME - 1, 5);
  if (frame == 1) {
    g_last_shots = g_last_rounds = g_last_rating = -1;
    g_striking = false;
  }
  if (frame == PLACE_FRAME) {
    g_soldier = demo_guard_place(SOLDIER_PLACE);
    g_civilian = demo_npc_place("zvk_demo_civilian", CIVILIAN_START);
    // The soldier faces south, the way the intruder comes.
    if (npc* placed = npc_from_handle(g_soldier))
      placed->set_transform(SOLDIER_PLACE, matrix33{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, true);
    const npc* c = npc_from_handle(g_civilian);
    n[NOTE_PLACED] = npc_from_handle(g_soldier) && c ? 1 : 0;
    n[NOTE_CIVILIAN_TEAM] = c ? c->team : -1;
  }
  npc* s = npc_from_handle(g_soldier);
  npc* c = npc_from_handle(g_civilian);
  if (!s || !s->ai_info || !c) return;
  // The test walks the civilian north into the area and holds it there while it lives.
  if (frame >= WALK_FRAME && !c->is_dead()) {
    const float z = std::min(CIVILIAN_START.z + WALK_STEP * static_cast<float>(frame - WALK_FRAME), CIVILIAN_STOP.z);
    c->set_transform(vector3{CIVILIAN_STOP.x, c->position.y, z}, c->orientation, true);
  }
  const bool inside = restricted_area_find_containing(c->position, true) != nullptr;
  // The soldier notes the intruder inside the area.
  const ai_awareness_entry* seen = ai_awareness_find_entry(&s->ai_info->awareness, c->handle, AI_AW_UNFRIENDLY);
  if (seen && (seen->flags & AI_AW_F_RESTRICTED) && !n[NOTE_NOTICED_FRAME]) n[NOTE_NOTICED_FRAME] = frame;
  // Each adopted plan sets the re-rating timer afresh: a new set value is a rating of the goals.
  const timestamp rating = s->ai_info->planner.reevaluate_timer;
  if (timestamp_valid(rating) && rating.value != g_last_rating) {
    if (!n[NOTE_NOTICED_FRAME]) n[NOTE_RATED_BEFORE] = frame;
    first(&n[NOTE_RATED_AFTER], n[NOTE_NOTICED_FRAME] && frame > n[NOTE_NOTICED_FRAME], frame);
  }
  g_last_rating = rating.value;
  first(&n[NOTE_INSIDE_FRAME], inside, frame);
  first(&n[NOTE_GOAL_FRAME], s->ai_info->planner.current_goal == ai_goal_of_class("confront_civilian_goal"), frame);
  first(&n[NOTE_ACTIVE_FRAME], confront_group_active(s), frame);
  const int level = confront_group_level(s);
  n[NOTE_LAST_LEVEL] = level;
  first(&n[NOTE_LEVEL1_FRAME], level >= 1, frame);
  first(&n[NOTE_LEVEL2_FRAME], level >= 2, frame);
  first(&n[NOTE_LEVEL3_FRAME], level >= 3, frame);
  const int k = family_index(ai_plan_action_at(&s->ai_info->planner, 0));
  if (k >= 0) {
    n[NOTE_STEPS_SEEN] |= 1 << k;
    n[NOTE_LAST_STEP] = k;
  }
  first(&n[NOTE_WARN_FRAME], k == 4, frame);
  first(&n[NOTE_SHOT_STEP_FRAME], k == 5, frame);
  first(&n[NOTE_KILL_STEP_FRAME], k == 6, frame);
  if (const weapon* w = weapon_from_object(human_get_weapon(s))) {
    // A round fired within one frame's passes can leave the shot counter where it was (the trigger
    // is released again before this pass): the rounds going down tell the shot too.
    const bool shot = g_last_shots >= 0 && (w->shots_fired != g_last_shots || w->magazine_rounds < g_last_rounds);
    if (k == 5 && shot) {
      ++n[NOTE_SHOTS_IN_STEP];
      if (!n[NOTE_SHOT_FRAME]) {
        n[NOTE_SHOT_FRAME] = frame;
        n[NOTE_ROUNDS_BEFORE] = g_last_rounds;
        n[NOTE_ROUNDS_AFTER] = w->magazine_rounds;
      }
    }
    g_last_shots = w->shots_fired;
    g_last_rounds = w->magazine_rounds;
  }
  const bool striking = human_anim_action_running(s, HUMAN_GROUP_STRIKE);
  if (striking && !g_striking) {
    ++n[NOTE_STRIKES];
    first(&n[NOTE_STRIKE_FRAME], true, frame);
  }
  g_striking = striking;
  if (c->is_dead() && !n[NOTE_DEAD_FRAME]) {
    n[NOTE_DEAD_FRAME] = frame;
    n[NOTE_DEAD_INSIDE] = inside ? 1 : 0;
  }
}

// The console's alert level: "alert_level 2" sets the level the confrontation reads, a level
// outside 0..3 is refused and the level stays, and a colour name is a level.
void observe_alert(float) {
  int32_t* n = g_demo.notes;
  const int frame = ++n[0];
  if (frame == 1) n[1] = world_alert_level_get();
  if (frame == 5) console_execute("alert_level 2");
  if (frame == 10) {
    n[2] = world_alert_level_get();
    console_execute("alert_level 7");
  }
  if (frame == 15) {
    n[3] = world_alert_level_get();
    console_execute("alert_level red");
  }
  if (frame == 20) n[4] = world_alert_level_get();
}

class restricted_confrontation_game : public demo_game {};

TEST_F(restricted_confrontation_game, the_console_sets_the_alert_level_the_confrontation_reads) {
  const demo_result r = run(nullptr, 25, observe_alert);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.notes[1], 0) << "green by default";
  EXPECT_EQ(r.notes[2], 2);
  EXPECT_EQ(r.notes[3], 2) << "a level outside 0..3 is refused";
  EXPECT_EQ(r.notes[4], 3);
}

TEST_F(restricted_confrontation_game, a_soldier_warns_an_intruder_in_the_warning_zone_and_climbs_to_the_kill) {
  frame_time_us_ = 33333;
  const demo_result a = run(nullptr, RUN_FRAMES, observe);
  ASSERT_EQ(a.exit_code, 0);
  const int32_t* n = a.notes;
  ASSERT_EQ(n[NOTE_PLACED], 1);
  EXPECT_EQ(n[NOTE_CIVILIAN_TEAM], TEAM_CIVILIAN);
  // The intruder steps into the warning zone at frame 165; the soldier notes it there and takes
  // up the confrontation, whose group becomes active after its start delay.
  EXPECT_NEAR(n[NOTE_INSIDE_FRAME], 165, 5);
  EXPECT_GT(n[NOTE_NOTICED_FRAME], n[NOTE_INSIDE_FRAME]);
  EXPECT_LE(n[NOTE_NOTICED_FRAME], n[NOTE_INSIDE_FRAME] + 30);
  // The soldier has known the civilian since it came into view south of the zone, so the note only
  // marks that known fact as an intruder's and asks for no replan: the confrontation is rated at
  // the soldier's next rating of its goals, within the rating period of the one before the note.
  EXPECT_GT(n[NOTE_RATED_BEFORE], 0);
  EXPECT_GT(n[NOTE_GOAL_FRAME], n[NOTE_NOTICED_FRAME]);
  EXPECT_EQ(n[NOTE_GOAL_FRAME], n[NOTE_RATED_AFTER]) << "the first rating after the note takes up the confrontation";
  EXPECT_LE(n[NOTE_GOAL_FRAME], n[NOTE_RATED_BEFORE] + RATING_PERIOD_FRAMES) << "the rating comes in its period";
  EXPECT_GT(n[NOTE_ACTIVE_FRAME], n[NOTE_GOAL_FRAME]);
  EXPECT_LE(n[NOTE_ACTIVE_FRAME], n[NOTE_GOAL_FRAME] + 90);
  // Level 0: the leader walks up and warns ("ext_res_warn1"); the line cannot be played headless,
  // so it waits 3000 ms (90 frames) before the level rises.
  EXPECT_TRUE(n[NOTE_STEPS_SEEN] & (1 << 3)) << "confront 1st moving";
  EXPECT_GE(n[NOTE_LEVEL1_FRAME] - n[NOTE_ACTIVE_FRAME], 90);
  EXPECT_LE(n[NOTE_LEVEL1_FRAME] - n[NOTE_ACTIVE_FRAME], 300);
  // Level 1: the warning shot step, then level 2; level 3 and the kill while the civilian is inside.
  EXPECT_GT(n[NOTE_SHOT_STEP_FRAME], n[NOTE_LEVEL1_FRAME]);
  EXPECT_LE(n[NOTE_SHOT_STEP_FRAME], n[NOTE_LEVEL1_FRAME] + 30);
  // One round goes off at the animation's "warning shot" marker (frame 8 of the clip).
  EXPECT_EQ(n[NOTE_SHOTS_IN_STEP], 1);
  EXPECT_GT(n[NOTE_SHOT_FRAME], n[NOTE_SHOT_STEP_FRAME]);
  EXPECT_LE(n[NOTE_SHOT_FRAME], n[NOTE_SHOT_STEP_FRAME] + 30);
  EXPECT_EQ(n[NOTE_ROUNDS_AFTER], n[NOTE_ROUNDS_BEFORE] - 1);
  EXPECT_GT(n[NOTE_DEAD_FRAME], n[NOTE_SHOT_FRAME]) << "the warning shot does not hit the civilian";
  EXPECT_GT(n[NOTE_LEVEL2_FRAME], 0);
  // Level 2, the beat-down: the leader closes in and strikes in melee; the blow raises the level.
  EXPECT_TRUE(n[NOTE_STEPS_SEEN] & (1 << 8)) << "melee";
  EXPECT_GT(n[NOTE_STRIKES], 0);
  EXPECT_GT(n[NOTE_STRIKE_FRAME], n[NOTE_LEVEL2_FRAME]);
  EXPECT_LE(n[NOTE_STRIKE_FRAME], n[NOTE_LEVEL2_FRAME] + 60);
  EXPECT_GT(n[NOTE_LEVEL3_FRAME], n[NOTE_STRIKE_FRAME]);
  EXPECT_LE(n[NOTE_LEVEL3_FRAME], n[NOTE_STRIKE_FRAME] + 30);
  EXPECT_GT(n[NOTE_DEAD_FRAME], n[NOTE_LEVEL3_FRAME]) << "the beat-down blow does not kill";
  // Level 3: the kill turns the soldier hostile; it finishes the civilian off at arm's length.
  EXPECT_GE(n[NOTE_KILL_STEP_FRAME], n[NOTE_LEVEL3_FRAME]);
  EXPECT_LE(n[NOTE_KILL_STEP_FRAME], n[NOTE_LEVEL3_FRAME] + 30);
  EXPECT_GT(n[NOTE_DEAD_FRAME], n[NOTE_KILL_STEP_FRAME]);
  EXPECT_LE(n[NOTE_DEAD_FRAME], n[NOTE_KILL_STEP_FRAME] + 240);
  EXPECT_EQ(n[NOTE_DEAD_INSIDE], 1);
  const demo_result b = run(nullptr, RUN_FRAMES, observe);
  for (int i = 0; i < NOTE_END; ++i) EXPECT_EQ(b.notes[i], n[i]) << "note " << i;
}

}  // namespace
}  // namespace restricted_confrontation_game
