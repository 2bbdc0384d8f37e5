// A squad sent at the player in the running game, at 30 frames a second: the console's
// "squad_track" spawns the demo's VIZ patrol squad 100 m ahead of the player with attack orders on
// him; its leader plans "default reinforcement" and walks toward the orders' place while its
// members follow it ("follow to activity area"), so the squad closes in on the player.
#include <cstdio>
#include <cstring>

#include "ai/campaign/squad_tracker.h"
#include "ai/npc_ai_info.h"
#include "ai/planner/planner.h"
#include "ai/planner/planner_types.h"
#include "base/console.h"
#include "characters/npc.h"
#include "tests/game/demo_game.h"
#include "world/level_objects/squad.h"
#include "world/world.h"

namespace {

constexpr uint32_t FRAMES = 450;
constexpr char TRACK[] = "squad_track demo_viz_patrol player 100";

enum note {
  NOTE_FRAME,
  NOTE_MEMBERS,
  NOTE_REINFORCING_FRAME,  // the first frame a member runs "default reinforcement"
  NOTE_REINFORCING_MOST,   // most members running it at once
  NOTE_FOLLOWING,          // frames in which some member follows its leader
  NOTE_START_DECIMETRES,   // the leader's distance from the player when it first reinforces
  NOTE_END_DECIMETRES,     // and at the end
};

const char* step_of(const npc* m) {
  const ai_action* a = m && m->ai_info ? ai_plan_action_at(&m->ai_info->planner, 0) : nullptr;
  return a && a->display_name ? a->display_name : "";
}

void observe(float) {
  int32_t* n = g_demo.notes;
  const uint32_t frame = static_cast<uint32_t>(++n[NOTE_FRAME]);
  if (frame == 1) console_execute(TRACK);
  const squad_tracker* t = squad_trackers_console(0);
  const object_squad* s = t ? squad_from_handle(t->squad) : nullptr;
  const object* p = object_from_handle(local_player_handle());
  if (!s || !p) return;
  n[NOTE_MEMBERS] = s->member_count;
  int reinforcing = 0;
  bool following = false;
  for (int i = 0; i < s->member_count; ++i) {
    const npc* m = npc_from_handle(s->members[i]);
    if (!m) continue;
    if (std::strcmp(step_of(m), "default reinforcement") == 0) ++reinforcing;
    if (std::strcmp(step_of(m), "follow leader") == 0) following = true;
  }
  if (reinforcing > n[NOTE_REINFORCING_MOST]) n[NOTE_REINFORCING_MOST] = reinforcing;
  if (following) ++n[NOTE_FOLLOWING];
  const object* leader = object_from_handle(s->leader);
  if (!leader) return;
  const int32_t d = static_cast<int32_t>(vector3_distance(leader->position, p->position) * 10.0f);
  if (reinforcing > 0 && n[NOTE_REINFORCING_FRAME] == 0) {
    n[NOTE_REINFORCING_FRAME] = static_cast<int32_t>(frame);
    n[NOTE_START_DECIMETRES] = d;
  }
  n[NOTE_END_DECIMETRES] = d;
}

class reinforcement_walk_game : public demo_game {};

TEST_F(reinforcement_walk_game, a_squad_sent_at_the_player_walks_to_him_behind_its_leader) {
  frame_time_us_ = 33333;
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  std::printf(
      "reinforcement walk: %d members, reinforcing from frame %d (at most %d), following %d frames, "
      "leader %.1f m -> %.1f m from the player\n",
      n[NOTE_MEMBERS], n[NOTE_REINFORCING_FRAME], n[NOTE_REINFORCING_MOST], n[NOTE_FOLLOWING],
      n[NOTE_START_DECIMETRES] / 10.0f, n[NOTE_END_DECIMETRES] / 10.0f);
  ASSERT_GT(n[NOTE_MEMBERS], 1);
  ASSERT_GT(n[NOTE_REINFORCING_FRAME], 0) << "a member walks by the default reinforcement";
  EXPECT_EQ(n[NOTE_REINFORCING_MOST], 1) << "only the leader walks by it";
  EXPECT_GT(n[NOTE_FOLLOWING], 0) << "the others count as arriving by following the leader";
  EXPECT_LT(n[NOTE_END_DECIMETRES], n[NOTE_START_DECIMETRES] - 50) << "the leader closed in by more than 5 m";
}

}  // namespace
