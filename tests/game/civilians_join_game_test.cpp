// Civilians joining the player's fight in the running demo ("-script demo_civilians.txt" at 30
// frames a second): at orange alert with a VIZ soldier facing him and the district's morale at its
// maximum, the three civilians placed about the player take up arms beside him (the allied
// fighters' team, a map icon each, one message naming how many joined in that pass); when the
// fight is over (every VIZ soldier gone, the alert back at green) they are let go. A second run
// joins and lets go at the same frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "ai/campaign/alert_level.h"
#include "ai/campaign/campaign_services.h"
#include "ai/campaign/civilians_join.h"
#include "characters/character_table.h"
#include "characters/human_ai_marks.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "tests/game/demo_game.h"
#include "world/object.h"
#include "world/world.h"

namespace civilians_join_game {
namespace {

constexpr uint32_t FRAMES = 300;
constexpr uint32_t END_FRAME = 150;  // the soldiers are taken away and the alert set to green
constexpr int PLACED_CIVILIANS = 3;

enum note : int {
  NOTE_FIRST_JOIN,  // the first frame with a joined fighter
  NOTE_MOST_JOINED,
  NOTE_PLACED_JOINED,  // placed civilians on the allied fighters' team, joined, at the end frame
  NOTE_MESSAGES,
  NOTE_MESSAGE_MATCHES,  // every message named the number that joined in its pass
  NOTE_MAP_ICONS,
  NOTE_LET_GO_FRAME,  // the first frame after the end frame with nobody joined and no fight
  NOTE_LEFT,          // the placed civilians marked as having left the player at the last frame
  NOTE_LIMIT,         // the morale limit at the end frame
};

uint32_t g_frame = 0;
int g_joined_before = 0;

struct civilians_seen {
  int joined = 0;
  int left = 0;
};

void count_civilian(npc* n, void* user) {
  auto& seen = *static_cast<civilians_seen*>(user);
  if (!n->info || std::strcmp(n->info->name, "zvk_demo_civilian") != 0) return;
  if (n->team == TEAM_KORID && (n->ai_marks.flags & HUMAN_AI_JOINED_PLAYER)) ++seen.joined;
  if (n->ai_marks.flags & HUMAN_AI_LEFT_PLAYER) ++seen.left;
}

void take_soldier_away(npc* n, void*) {
  if (n->team == TEAM_VIZ) object_destroy(n, &world_main(), false);
}

void observe(float) {
  ++g_frame;
  const korrid_assist_state& s = korrid_assist_state_get();
  const korrid_assist_counts& c = korrid_assist_counts_get();
  if (s.joined_count > 0 && !g_demo.notes[NOTE_FIRST_JOIN])
    g_demo.notes[NOTE_FIRST_JOIN] = static_cast<int32_t>(g_frame);
  g_demo.notes[NOTE_MOST_JOINED] = std::max(g_demo.notes[NOTE_MOST_JOINED], s.joined_count);
  if (c.messages > g_demo.notes[NOTE_MESSAGES]) {
    g_demo.notes[NOTE_MESSAGE_MATCHES] += c.last_message_count == s.joined_count - g_joined_before;
    g_demo.notes[NOTE_MESSAGES] = c.messages;
  }
  g_joined_before = s.joined_count;
  g_demo.notes[NOTE_MAP_ICONS] = campaign_notices_get().map_icons;
  civilians_seen seen;
  npcs_for_each(count_civilian, &seen);
  if (g_frame == END_FRAME) {
    g_demo.notes[NOTE_PLACED_JOINED] = seen.joined;
    g_demo.notes[NOTE_LIMIT] = korrid_join_limit_now();
    npcs_for_each(take_soldier_away, nullptr);
    alert_value_set_to_level(0);
  }
  if (g_frame > END_FRAME && !g_demo.notes[NOTE_LET_GO_FRAME] && s.joined_count == 0 && !s.in_fight)
    g_demo.notes[NOTE_LET_GO_FRAME] = static_cast<int32_t>(g_frame);
  g_demo.notes[NOTE_LEFT] = seen.left;
}

TEST_F(demo_game, civilians_near_the_player_join_his_fight_by_the_morale_and_are_let_go_after_it) {
  frame_time_us_ = 33333;
  demo_result runs[2];
  for (demo_result& r : runs) {
    g_frame = 0;
    g_joined_before = 0;
    r = run("demo_civilians.txt", FRAMES, observe);
    ASSERT_EQ(r.exit_code, 0);
  }
  const demo_result& r = runs[0];
  EXPECT_EQ(r.notes[NOTE_LIMIT], 12) << "the district's morale at its maximum";
  ASSERT_GT(r.notes[NOTE_FIRST_JOIN], 0) << "nobody joined the fight";
  EXPECT_EQ(r.notes[NOTE_PLACED_JOINED], PLACED_CIVILIANS) << "every civilian about the player joined";
  EXPECT_LE(r.notes[NOTE_MOST_JOINED], 12);
  EXPECT_EQ(r.notes[NOTE_MAP_ICONS], r.notes[NOTE_MOST_JOINED]) << "a map icon for each fighter";
  EXPECT_GE(r.notes[NOTE_MESSAGES], 1);
  EXPECT_EQ(r.notes[NOTE_MESSAGE_MATCHES], r.notes[NOTE_MESSAGES]) << "each message names its pass's number";
  ASSERT_GT(r.notes[NOTE_LET_GO_FRAME], static_cast<int32_t>(END_FRAME)) << "the fighters were never let go";
  EXPECT_EQ(r.notes[NOTE_LEFT], PLACED_CIVILIANS);
  EXPECT_EQ(runs[1].notes[NOTE_FIRST_JOIN], r.notes[NOTE_FIRST_JOIN]);
  EXPECT_EQ(runs[1].notes[NOTE_MOST_JOINED], r.notes[NOTE_MOST_JOINED]);
  EXPECT_EQ(runs[1].notes[NOTE_LET_GO_FRAME], r.notes[NOTE_LET_GO_FRAME]);
}

}  // namespace
}  // namespace civilians_join_game
