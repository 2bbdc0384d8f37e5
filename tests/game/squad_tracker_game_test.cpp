// A tracked squad in the running game, at 30 frames a second: the console's "squad_track" spawns the
// demo's VIZ patrol squad 40 m ahead of the player with attack orders on him; the squad upkeep
// spawns its members, the tracker keeps its orders on the player and the hostile player in the
// members' awareness; when the player goes more than 325 m away the squad is let go, and once the
// squad is gone the tracker is free again.
#include <cstdio>

#include "ai/campaign/squad_tracker.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/awareness.h"
#include "base/console.h"
#include "characters/npc.h"
#include "tests/game/demo_game.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/squad.h"
#include "world/world.h"

namespace {

constexpr uint32_t FRAMES = 420;
constexpr uint32_t AWAY_FRAME = 200;
constexpr char TRACK[] = "squad_track demo_viz_patrol player 40";

constexpr int NOTE_FRAME = 0, NOTE_TRACKED = 1, NOTE_MEMBERS_FRAME = 2, NOTE_MEMBERS = 3, NOTE_AWARE = 4,
              NOTE_ORDERS_ON_PLAYER = 5, NOTE_RELEASED_FRAME = 6, NOTE_IN_USE_AT_END = 7, NOTE_MOST_IN_USE = 8;

void observe(float) {
  int32_t* n = g_demo.notes;
  const uint32_t frame = static_cast<uint32_t>(++n[NOTE_FRAME]);
  if (frame == 1) console_execute(TRACK);
  const squad_tracker* t = squad_trackers_console(0);
  n[NOTE_IN_USE_AT_END] = squad_trackers_in_use();
  n[NOTE_MOST_IN_USE] = squad_trackers_most_in_use();
  if (!t || !(t->flags & SQUAD_TRACKER_IN_USE)) return;
  n[NOTE_TRACKED] = 1;
  const object_squad* tracked = squad_from_handle(t->squad);
  const object* p = object_from_handle(local_player_handle());
  if (frame == AWAY_FRAME && tracked && p) {
    // 340 m east of the squad, at the player's height.
    char away[96];
    snprintf(away, sizeof away, "teleport_player %.1f %.1f %.1f 0", tracked->position.x + 340.0f, p->position.y,
             tracked->position.z);
    console_execute(away);
  }
  if ((t->flags & SQUAD_TRACKER_RELEASED) && n[NOTE_RELEASED_FRAME] == 0) n[NOTE_RELEASED_FRAME] = frame;
  const object_squad* s = squad_from_handle(t->squad);
  if (!s || (t->flags & SQUAD_TRACKER_RELEASED)) return;
  const orders* o = orders_from_id(t->orders);
  if (o && o->target == local_player_handle()) n[NOTE_ORDERS_ON_PLAYER] = 1;
  if (s->member_count > 0 && n[NOTE_MEMBERS_FRAME] == 0) n[NOTE_MEMBERS_FRAME] = frame;
  n[NOTE_MEMBERS] = s->member_count > n[NOTE_MEMBERS] ? s->member_count : n[NOTE_MEMBERS];
  for (int i = 0; i < s->member_count; ++i) {
    const npc* m = npc_from_handle(s->members[i]);
    if (m && m->ai_info && ai_awareness_find_entry(&m->ai_info->awareness, local_player_handle(), AI_AW_ENEMY_EXISTS))
      n[NOTE_AWARE] = 1;
  }
}

class squad_tracker_game : public demo_game {};

TEST_F(squad_tracker_game, a_tracked_squad_hunts_the_player_and_is_let_go_when_he_leaves) {
  frame_time_us_ = 33333;
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[NOTE_TRACKED], 1) << "the console spawned a tracked squad";
  EXPECT_EQ(n[NOTE_ORDERS_ON_PLAYER], 1) << "its attack orders aim at the player";
  ASSERT_GT(n[NOTE_MEMBERS_FRAME], 0) << "the squad upkeep spawned its members";
  EXPECT_LT(n[NOTE_MEMBERS_FRAME], static_cast<int32_t>(AWAY_FRAME));
  EXPECT_EQ(n[NOTE_MEMBERS], 4);
  EXPECT_EQ(n[NOTE_AWARE], 1) << "the hostile player is kept in the members' awareness";
  ASSERT_GT(n[NOTE_RELEASED_FRAME], static_cast<int32_t>(AWAY_FRAME)) << "let go once the player left";
  EXPECT_LE(n[NOTE_RELEASED_FRAME], static_cast<int32_t>(AWAY_FRAME) + 2) << "at the next frame beyond 325 m";
  EXPECT_EQ(n[NOTE_MOST_IN_USE], 1);
  EXPECT_EQ(n[NOTE_IN_USE_AT_END], 0) << "the squad despawned far away: the tracker is free again";
}

}  // namespace
