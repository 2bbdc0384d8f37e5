// Civilians joining the player's fight in the running demo ("-script demo_civilians.txt" at 30
// frames a second): at orange alert with a VIZ soldier facing him and the district's morale at its
// maximum, the three civilians placed about the player take up arms beside him (the allied
// fighters' team, a map icon each, one message naming how many joined in that pass); when the
// fight is over (every VIZ soldier gone, the alert back at green) they are let go. A second run
// joins and lets go at the same frames.
// The same fight among the district's ambient pedestrians: with walkways laid about the player's
// start the population fills the streets, and at the fight the pedestrians within the conversion
// distance of the player join up to the morale limit, the population keeps them while they fight,
// and they are let go when it ends; a second run gives the same marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ai/campaign/alert_level.h"
#include "ai/campaign/campaign_services.h"
#include "ai/campaign/civilians_join.h"
#include "ai/population/ambient_manager.h"
#include "base/console.h"
#include "characters/character_table.h"
#include "characters/human_ai_marks.h"
#include "characters/human_vehicle.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "tests/game/demo_walkways.h"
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

// ---- the district's own pedestrians ----

constexpr uint32_t POPULATION_FRAMES = 600;
constexpr uint32_t FIGHT_FRAME = 300;  // the streets are full by then (10 s)
constexpr uint32_t FIGHT_END_FRAME = 450;
const vector3 WALKWAYS_CENTRE{70, 10, -130};

enum population_note : int {
  PN_PEDESTRIANS_NEAR,  // ambient pedestrians within the conversion distance of the player at the fight
  PN_FIRST_JOIN,
  PN_JOINED,          // fighters after the first joining pass
  PN_JOINED_AMBIENT,  // of them ambient pedestrians on the allied fighters' team, marked joined
  PN_UNJOINED_NEAR,   // ambient civilians still within the conversion distance and not joined then
  PN_LIMIT,
  PN_MAP_ICONS,
  PN_MESSAGES,
  PN_MESSAGE_MATCHES,
  PN_LAST_MESSAGE_COUNT,
  PN_TOTAL_JOINED,  // joins over the run
  PN_LET_GO_FRAME,
  PN_LET_GO,
};

demo_walkways g_walkways{WALKWAYS_CENTRE, {}};

struct pedestrians_seen {
  vector3 player;
  int near_civilians = 0;  // on the civilians' team within the conversion distance, not riding as passengers
  int joined = 0;          // on the allied fighters' team and marked joined
};

void count_pedestrian(npc* n, void* user) {
  auto& seen = *static_cast<pedestrians_seen*>(user);
  if (!ambient_npc(n) || n->is_dead()) return;
  if (n->team == TEAM_KORID && (n->ai_marks.flags & HUMAN_AI_JOINED_PLAYER)) ++seen.joined;
  const float reach = korrid_conversion_distance();
  // A car's passenger never joins (only its driver may): he is not counted as one in reach.
  const bool rides_as_passenger = n->vehicle_handle != OBJECT_HANDLE_NONE && !human_is_vehicle_driver(n);
  if (n->team == TEAM_CIVILIAN && !rides_as_passenger &&
      vector3_distance_squared(n->position, seen.player) <= reach * reach)
    ++seen.near_civilians;
}

pedestrians_seen pedestrians_now() {
  pedestrians_seen seen;
  const object* p = object_from_handle(local_player_handle());
  if (p) seen.player = p->position;
  npcs_for_each(count_pedestrian, &seen);
  return seen;
}

// The VIZ hostile to the Korid again, a VIZ soldier 25 m east of the player facing him, the morale
// at its maximum, the alert orange.
void start_fight() {
  team_set_attitude(TEAM_VIZ, ATTITUDE_HOSTILE, TEAM_KORID);
  console_execute("cheat MENU_SUPER_TOUGHNESS 1");
  const pedestrians_seen seen = pedestrians_now();
  char line[128];
  std::snprintf(line, sizeof line, "npc_place zvk_demo_soldier %.1f %.1f %.1f -90", seen.player.x + 25.0f,
                seen.player.y + 1.0f, seen.player.z);
  console_execute(line);
  console_execute("morale_change 1000");
  console_execute("alert_level orange");
  g_demo.notes[PN_PEDESTRIANS_NEAR] = seen.near_civilians;
}

void observe_population(float) {
  int32_t* n = g_demo.notes;
  ++g_frame;
  demo_walkways_lay(&g_walkways);
  if (g_frame < FIGHT_FRAME) demo_guards_at_peace();
  if (g_frame == FIGHT_FRAME) start_fight();
  const korrid_assist_state& s = korrid_assist_state_get();
  const korrid_assist_counts& c = korrid_assist_counts_get();
  if (s.joined_count > 0 && !n[PN_FIRST_JOIN]) {
    n[PN_FIRST_JOIN] = static_cast<int32_t>(g_frame);
    const pedestrians_seen seen = pedestrians_now();
    n[PN_JOINED] = s.joined_count;
    n[PN_JOINED_AMBIENT] = seen.joined;
    n[PN_UNJOINED_NEAR] = seen.near_civilians;
    n[PN_LIMIT] = korrid_join_limit_now();
  }
  if (c.messages > n[PN_MESSAGES]) {
    n[PN_MESSAGE_MATCHES] += c.last_message_count == s.joined_count - g_joined_before;
    n[PN_MESSAGES] = c.messages;
    n[PN_LAST_MESSAGE_COUNT] = c.last_message_count;
  }
  g_joined_before = s.joined_count;
  n[PN_MAP_ICONS] = campaign_notices_get().map_icons;
  n[PN_TOTAL_JOINED] = c.joined;
  if (g_frame == FIGHT_END_FRAME) {
    npcs_for_each(take_soldier_away, nullptr);
    alert_value_set_to_level(0);
  }
  if (g_frame > FIGHT_END_FRAME && !n[PN_LET_GO_FRAME] && s.joined_count == 0 && !s.in_fight)
    n[PN_LET_GO_FRAME] = static_cast<int32_t>(g_frame);
  n[PN_LET_GO] = c.let_go;
}

class civilians_population_demo : public demo_game {
 protected:
  void SetUp() override {
    ambient_population_ = true;
    frame_time_us_ = 33333;
  }
};

TEST_F(civilians_population_demo, the_districts_pedestrians_near_the_player_join_his_fight_and_are_let_go) {
  demo_result runs[2];
  for (demo_result& r : runs) {
    g_frame = 0;
    g_joined_before = 0;
    r = run(nullptr, POPULATION_FRAMES, observe_population);
    ASSERT_EQ(r.exit_code, 0);
  }
  const int32_t* n = runs[0].notes;
  ASSERT_GT(n[PN_PEDESTRIANS_NEAR], 0) << "no pedestrians about the player at the fight";
  ASSERT_GE(n[PN_FIRST_JOIN], static_cast<int32_t>(FIGHT_FRAME)) << "nobody joined the fight";
  EXPECT_EQ(n[PN_LIMIT], 12);
  EXPECT_GT(n[PN_JOINED], 0);
  EXPECT_LE(n[PN_JOINED], n[PN_LIMIT]);
  EXPECT_EQ(n[PN_JOINED_AMBIENT], n[PN_JOINED]) << "the fighters are the district's pedestrians";
  EXPECT_TRUE(n[PN_UNJOINED_NEAR] == 0 || n[PN_JOINED] == n[PN_LIMIT])
      << "pedestrians in reach left out: " << n[PN_UNJOINED_NEAR];
  EXPECT_LE(n[PN_TOTAL_JOINED], n[PN_LIMIT]);
  EXPECT_EQ(n[PN_MAP_ICONS], n[PN_TOTAL_JOINED]) << "a map icon for each fighter";
  EXPECT_GE(n[PN_MESSAGES], 1);
  EXPECT_EQ(n[PN_MESSAGE_MATCHES], n[PN_MESSAGES]) << "each message names its pass's number";
  ASSERT_GT(n[PN_LET_GO_FRAME], static_cast<int32_t>(FIGHT_END_FRAME)) << "the fighters were never let go";
  EXPECT_EQ(n[PN_LET_GO], n[PN_TOTAL_JOINED]) << "every fighter let go (none taken away by the population)";
  for (int i = 0; i <= PN_LET_GO; ++i) EXPECT_EQ(runs[1].notes[i], n[i]) << "note " << i;
}

}  // namespace
}  // namespace civilians_join_game
