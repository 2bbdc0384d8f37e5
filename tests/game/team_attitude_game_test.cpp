// Two guards placed in the running demo, one of team 0 and one of team 3, each with a friendly-fire
// tally: a change of the attitude between teams 0 and 1 through the team table re-arms the tally of
// the team-0 guard only (and asks it to replan); the defaults again re-arm both.
#include "ai/npc_ai_info.h"
#include "ai/planner/planner.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "tests/game/demo_game.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace team_attitude_game {
namespace {

constexpr uint32_t FRAMES = 20;
constexpr uint32_t PLACE_FRAME = 5;
constexpr uint32_t CHANGE_FRAME = 8;
constexpr uint32_t RESET_FRAME = 10;
constexpr float TALLY = 40.0f;
enum note : int {
  NOTE_PLACED,
  NOTE_CHANGED_TEAM_0,  // the team-0 guard's tally after the change (x 100)
  NOTE_CHANGED_TEAM_3,  // the team-3 guard's
  NOTE_REPLAN_TEAM_0,   // the team-0 guard was asked to replan
  NOTE_RESET_TEAM_3,    // the team-3 guard's tally after the defaults (x 100)
};

object_handle g_guards[2] = {OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE};
uint32_t g_frame = 0;

npc* guard(int i) { return npc_from_handle(g_guards[i]); }

void place(const player* p) {
  const int teams[2] = {0, 3};
  for (int i = 0; i < 2; ++i) {
    prop_block block;
    float xyz[3] = {p->position.x + 3.0f * static_cast<float>(i + 1), p->position.y + 0.5f, p->position.z - 30.0f};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    prop_block_add_string("zvk_demo_guard", &block, pk_npc_type);
    auto* n =
        static_cast<npc*>(object_create(&world_main(), object_type_id("npc"), &block, nullptr, OBJECT_HANDLE_NONE));
    if (!n || !n->ai_info) continue;
    n->team = teams[i];
    g_guards[i] = n->handle;
    g_demo.notes[NOTE_PLACED]++;
  }
}

int tally(int i) {
  const npc* n = guard(i);
  return n && n->ai_info ? static_cast<int>(n->ai_info->awareness.ff_total * 100.0f) : -1;
}

void observe(float) {
  ++g_frame;
  const player* p = local_player_get();
  if (!p) return;
  if (g_frame == PLACE_FRAME) place(p);
  if (g_frame == CHANGE_FRAME) {
    for (int i = 0; i < 2; ++i)
      if (npc* n = guard(i); n && n->ai_info) {
        n->ai_info->awareness.ff_total = TALLY;
        n->ai_info->planner.flags &= ~AI_PLANNER_REPLAN;
      }
    team_set_attitude(0, 3, 1);
    g_demo.notes[NOTE_CHANGED_TEAM_0] = tally(0);
    g_demo.notes[NOTE_CHANGED_TEAM_3] = tally(1);
    const npc* n = guard(0);
    g_demo.notes[NOTE_REPLAN_TEAM_0] = n && n->ai_info && (n->ai_info->planner.flags & AI_PLANNER_REPLAN) ? 1 : 0;
  }
  if (g_frame == RESET_FRAME) {
    team_attitudes_reset();
    g_demo.notes[NOTE_RESET_TEAM_3] = tally(1);
  }
}

TEST_F(demo_game, an_attitude_change_rearms_the_friendly_fire_tallies_of_the_teams_concerned) {
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.notes[NOTE_PLACED], 2);
  EXPECT_EQ(r.notes[NOTE_CHANGED_TEAM_0], 0) << "team 0 is concerned: its tally starts again";
  EXPECT_EQ(r.notes[NOTE_CHANGED_TEAM_3], static_cast<int>(TALLY * 100.0f)) << "team 3 is not concerned";
  EXPECT_EQ(r.notes[NOTE_REPLAN_TEAM_0], 1);
  EXPECT_EQ(r.notes[NOTE_RESET_TEAM_3], 0) << "the defaults concern every team";
}

}  // namespace
}  // namespace team_attitude_game
