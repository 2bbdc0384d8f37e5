// Two civilians out in the open when the player's console charge goes off near them: beyond the
// reach of the blast's harm and within earshot (both read from the charge's explosion row), each
// takes a flee goal within a second with the flight on foot (or defensive cover) in its plan, and
// ten seconds later stands at least 15 m farther from the blast than when it went off. Two runs
// end with the civilians in the same places.
// The placed civilians have nothing to do before the blast (their replan fails and stays
// requested): the blast's news must still get their goals rated, and their unalerted run plays the
// demo set's jog, which must carry them.
#include <cmath>
#include <cstdio>

#include "ai/ai_world_queries.h"
#include "ai/civilian/flee_on_foot.h"
#include "ai/npc_ai_info.h"
#include "ai/planner/planner.h"
#include "base/console.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "world/effect_hooks.h"
#include "world/explosion_info.h"

namespace flee_blast_game {
namespace {

constexpr uint32_t PLACE_FRAME = 1;
constexpr uint32_t BLAST_FRAME = 60;    // two seconds for the civilians to settle
constexpr uint32_t REACT_FRAMES = 30;   // one second at 30 frames a second
constexpr uint32_t AFTER_FRAMES = 300;  // ten seconds
constexpr uint32_t FRAMES = BLAST_FRAME + AFTER_FRAMES + 10;
constexpr int64_t FRAME_US = 33333;
constexpr int CIVILIANS = 2;
constexpr float OUTSIDE_HARM = 4.0f;  // metres beyond the farthest radius that harms a human
// Out in the open west of the wall, with the player (the charge's owner, at 70 -130) on the far side
// of the blast from both civilians, so the way from the blast and from its owner is the same.
const vector3 BLAST{45.0f, 10.5f, -110.0f};
const vector3 AWAY[CIVILIANS] = {{-0.6f, 0.0f, 0.8f}, {-0.8f, 0.0f, -0.6f}};
constexpr const char* CHARGE = "demo_charge";

enum note : int {
  NOTE_PLACED,
  NOTE_RADII_OK,  // the row's sound radius lies beyond the place
  NOTE_BLAST_QUEUED,
  NOTE_FLEE_FRAME = 4,   // 2: the frames after the blast until each had a flee goal with the flight
  NOTE_START_CM = 6,     // 2: centimetres from the blast when it went off
  NOTE_END_CM = 8,       // 2: ten seconds later
  NOTE_END_X_MM = 10,    // 2: the final places
  NOTE_END_Z_MM = 12,    // 2
  NOTE_FLEE_STEPS = 14,  // 2: frames whose plan held the flight
};

object_handle g_civilian[CIVILIANS] = {OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE};
uint32_t g_frame = 0;

bool plans_flight(const npc* n) {
  const ai_planner_state& p = n->ai_info->planner;
  for (int i = 0; i < ai_plan_length(&p); ++i) {
    const ai_action* a = ai_plan_action_at(&p, i);
    if (dynamic_cast<const flee_action*>(a) || dynamic_cast<const flee_to_defensive_cover_action*>(a) ||
        dynamic_cast<const take_defensive_cover_action*>(a))
      return true;
  }
  return false;
}

int32_t centimetres_from_blast(const npc* n) {
  return static_cast<int32_t>(std::lround(100.0f * vector3_distance_xz(n->position, BLAST)));
}

void place(int32_t* notes) {
  const explosion_info* row = world_effect_hooks_get().explosion_from_name(CHARGE);
  if (!row) return;
  const float harm = std::max(row->flinch_radius, std::max(row->knockdown_radius, row->radius));
  const float at = harm + OUTSIDE_HARM;
  notes[NOTE_RADII_OK] = at < row->ai_sound_radius;
  int placed = 0;
  for (int i = 0; i < CIVILIANS; ++i) {
    g_civilian[i] = demo_guard_place(BLAST + AWAY[i] * at);
    if (npc* n = npc_from_handle(g_civilian[i])) {
      n->team = TEAM_CIVILIAN;
      ++placed;
    }
  }
  notes[NOTE_PLACED] = placed;
}

void observe(float) {
  ++g_frame;
  int32_t* notes = g_demo.notes;
  demo_guards_at_peace();
  if (g_frame == PLACE_FRAME) {
    place(notes);
    return;
  }
  if (g_frame == BLAST_FRAME) {
    char line[96];
    std::snprintf(line, sizeof line, "explode_at %g %g %g %s 1 player", BLAST.x, BLAST.y, BLAST.z, CHARGE);
    notes[NOTE_BLAST_QUEUED] = console_execute(line);
  }
  for (int i = 0; i < CIVILIANS; ++i) {
    npc* n = npc_from_handle(g_civilian[i]);
    if (!n || !n->ai_info) continue;
    if (g_frame == BLAST_FRAME) notes[NOTE_START_CM + i] = centimetres_from_blast(n);
    if (g_frame <= BLAST_FRAME) continue;
    const bool fleeing = ai_is_fleeing(n->ai_info) && plans_flight(n);
    if (fleeing) ++notes[NOTE_FLEE_STEPS + i];
    if (fleeing && notes[NOTE_FLEE_FRAME + i] == 0)
      notes[NOTE_FLEE_FRAME + i] = static_cast<int32_t>(g_frame - BLAST_FRAME);
    if (g_frame == BLAST_FRAME + AFTER_FRAMES) {
      notes[NOTE_END_CM + i] = centimetres_from_blast(n);
      notes[NOTE_END_X_MM + i] = static_cast<int32_t>(std::lround(1000.0f * n->position.x));
      notes[NOTE_END_Z_MM + i] = static_cast<int32_t>(std::lround(1000.0f * n->position.z));
    }
  }
}

class flee_blast_game_test : public demo_game {
 protected:
  flee_blast_game_test() { frame_time_us_ = FRAME_US; }
};

TEST_F(flee_blast_game_test, civilians_near_the_players_charge_flee_on_foot_the_same_way_each_run) {
  demo_result runs[2];
  for (demo_result& r : runs) {
    r = run(nullptr, FRAMES, observe);
    ASSERT_EQ(r.exit_code, 0);
    ASSERT_EQ(r.notes[NOTE_PLACED], CIVILIANS);
    ASSERT_EQ(r.notes[NOTE_RADII_OK], 1) << "the place lies within the charge's sound radius";
    ASSERT_EQ(r.notes[NOTE_BLAST_QUEUED], 1);
    for (int i = 0; i < CIVILIANS; ++i) {
      EXPECT_GT(r.notes[NOTE_FLEE_FRAME + i], 0) << "civilian " << i << " took a flee goal with the flight";
      EXPECT_LE(r.notes[NOTE_FLEE_FRAME + i], static_cast<int32_t>(REACT_FRAMES)) << "civilian " << i;
      EXPECT_GE(r.notes[NOTE_END_CM + i] - r.notes[NOTE_START_CM + i], 1500)
          << "civilian " << i << " from " << r.notes[NOTE_START_CM + i] << " cm to " << r.notes[NOTE_END_CM + i]
          << " cm; frames fleeing " << r.notes[NOTE_FLEE_STEPS + i];
    }
  }
  for (int i = 0; i < CIVILIANS; ++i) {
    EXPECT_EQ(runs[0].notes[NOTE_END_X_MM + i], runs[1].notes[NOTE_END_X_MM + i]) << "civilian " << i;
    EXPECT_EQ(runs[0].notes[NOTE_END_Z_MM + i], runs[1].notes[NOTE_END_Z_MM + i]) << "civilian " << i;
  }
}

}  // namespace
}  // namespace flee_blast_game
