// A civilian beside the VIZ tower when the charge at its foot brings the upper levels down: the
// falling piece becomes a hazard the civilian knows of, and its goals then rate "flee debris"
// (6300) first, above every ambient goal it has.
#include <cstring>

#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/awareness.h"
#include "ai/planner/plan_search.h"
#include "ai/planner/planner.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "world/object_hierarchy.h"

namespace flee_debris_game {
namespace {

constexpr uint32_t FRAMES = 240;
constexpr int64_t FRAME_US = 33333;
constexpr uint32_t PLACE_FRAME = 1;
// Five metres north of the tower's foot (the charge goes off at 95 12 -85).
const vector3 CIVILIAN_PLACE{95.0f, 12.0f, -80.0f};

enum note : int {
  NOTE_PLACED,
  NOTE_HAZARD_FRAME,  // the first frame the civilian knows of a falling building piece
  NOTE_FIRST_IS_FLEE_DEBRIS,
  NOTE_FIRST_PRIORITY,
  NOTE_NEXT_PRIORITY,  // the best of the other candidates (0 when none)
  NOTE_CANDIDATES,
};

object_handle g_civilian = OBJECT_HANDLE_NONE;
uint32_t g_frame = 0;

bool knows_falling_piece(npc* n) {
  const ai_awareness* a = ai_npc_awareness(n);
  for (const ai_awareness_entry* e = a ? ai_awareness_head(a, AI_AW_HAZARD) : nullptr; e;
       e = ai_awareness_next_entry(a, e))
    if (e->object_type == OBJECT_TYPE_MOVER) return true;
  return false;
}

void observe(float) {
  ++g_frame;
  int32_t* notes = g_demo.notes;
  if (g_frame == PLACE_FRAME) {
    g_civilian = demo_guard_place(CIVILIAN_PLACE);
    if (npc* n = npc_from_handle(g_civilian)) {
      n->team = TEAM_CIVILIAN;
      notes[NOTE_PLACED] = 1;
    }
    return;
  }
  npc* n = npc_from_handle(g_civilian);
  if (!n || !n->ai_info || notes[NOTE_HAZARD_FRAME] != 0 || !knows_falling_piece(n)) return;
  notes[NOTE_HAZARD_FRAME] = static_cast<int32_t>(g_frame);
  ai_planner_state& planner = n->ai_info->planner;
  ai_planner_set_lock(&planner, false);
  planner.flags |= AI_PLANNER_REEVALUATE;
  ai_replan(&planner);
  const ai_goal_candidate& first = planner.candidates[0];
  notes[NOTE_FIRST_IS_FLEE_DEBRIS] = first.goal && first.goal == ai_goal_of_class("flee_debris_goal");
  notes[NOTE_FIRST_PRIORITY] = first.priority;
  for (const ai_goal_candidate& c : planner.candidates) {
    if (!c.goal) continue;
    ++notes[NOTE_CANDIDATES];
    if (&c != &first && c.priority > notes[NOTE_NEXT_PRIORITY]) notes[NOTE_NEXT_PRIORITY] = c.priority;
  }
}

class flee_debris_game_test : public demo_game {
 protected:
  flee_debris_game_test() { frame_time_us_ = FRAME_US; }
};

TEST_F(flee_debris_game_test, a_civilian_beside_the_falling_tower_rates_flee_debris_first) {
  const demo_result r = run("demo_explosion.txt", FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.notes[NOTE_PLACED], 1);
  ASSERT_GT(r.notes[NOTE_HAZARD_FRAME], 0) << "the civilian learnt of the falling piece";
  EXPECT_EQ(r.notes[NOTE_FIRST_IS_FLEE_DEBRIS], 1);
  EXPECT_EQ(r.notes[NOTE_FIRST_PRIORITY], 6300);
  EXPECT_GE(r.notes[NOTE_CANDIDATES], 1);
  EXPECT_LT(r.notes[NOTE_NEXT_PRIORITY], 6300) << "every other goal rates below it";
}

}  // namespace
}  // namespace flee_debris_game
