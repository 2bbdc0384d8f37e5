// The demo's VIZ patrol squad in the running game, at 30 frames a second: it starts virtual at its
// spawn node on a patrol west of the building site, out of the player's population range; once the
// player stands near it, the squad passes spawn its four members with the squad's team and its
// spawn node's map icon on each; when the player goes back to the site the squad despawns them, is
// virtual again (the icon back on the squad) and walks on along its patrol as a record. While
// spawned the squad keeps to its leader; at exit every pool the squad used is back at its count
// from before the game started.
#include <cmath>
#include <cstdio>

#include "ai/perception/awareness.h"
#include "base/console.h"
#include "characters/npc.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_patrol.h"
#include "tests/script_event_watch.h"
#include "world/level_objects/population.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/squad_hooks.h"
#include "world/object_classes.h"
#include "world/script_event_ids.h"
#include "world/world.h"

namespace {

constexpr uint32_t FRAMES = 520;
constexpr uint32_t NEAR_FRAME = 120;  // the player walks up to the patrol
constexpr uint32_t STAY_FRAMES = 60;  // and stays 2 s after the squad spawned
constexpr char NEAR[] = "teleport_player -140 13 -75 270";
// Farther than 300 m from the patrol: the squad upkeep flags it far there. The player goes there
// at the first frame and again after the squad spawned.
constexpr char BACK[] = "teleport_player 200 10 -130 0";

constexpr int NOTE_FRAME = 0, NOTE_SQUAD_START = 1, NOTE_VIRTUAL_START = 2, NOTE_TRAVELLED_CM = 3, NOTE_SPAWN_FRAME = 4,
              NOTE_MEMBERS = 5, NOTE_MEMBERS_ON_TEAM = 6, NOTE_SPAWN_EVENT = 7, NOTE_BACK_FRAME = 8,
              NOTE_DESPAWN_FRAME = 9, NOTE_DESPAWN_EVENT = 10, NOTE_MEMBERS_END = 11, NOTE_SAME_SQUAD = 12,
              NOTE_WITH_LEADER = 13, NOTE_AWAY_FROM_LEADER = 14, NOTE_LEADER_CHANGES = 15, NOTE_ICON_KIND = 16,
              NOTE_ICONS_AT_NEAR = 17, NOTE_MEMBER_ICONS = 18, NOTE_ICON_ON_MEMBER = 19, NOTE_ICON_BACK_ON_SQUAD = 28,
              NOTE_NEAR_AT_SPAWN = 29, NOTE_FAR_AT_DESPAWN = 30, NOTE_ORDERS_LOST = 31;
// The pools, counted before the run and after it (a pair of notes each).
constexpr int NOTE_POOLS = 20, POOLS = 4;
static_assert(NOTE_POOLS + 2 * POOLS <= NOTE_ICON_BACK_ON_SQUAD);
enum pool : int { POOL_SQUADS, POOL_NPCS, POOL_ORDERS, POOL_AWARENESS_FREE };

void count_pools(int32_t* out) {
  out[POOL_SQUADS] = world_class_objects_used("object_squad");
  out[POOL_NPCS] = world_class_objects_used("npc");
  out[POOL_ORDERS] = orders_used();
  out[POOL_AWARENESS_FREE] = ai_awareness_pool_free_count();
}
void pools_before() { count_pools(g_demo.notes + NOTE_POOLS); }
void pools_after() { count_pools(g_demo.notes + NOTE_POOLS + POOLS); }
object_handle g_leader = OBJECT_HANDLE_NONE;

vector3 g_despawn_position;
object_handle g_squad = OBJECT_HANDLE_NONE;

// Members alive and enrolled, and how many of them are on the squad's team.
void count_members(const object_squad* s, int32_t* alive, int32_t* on_team) {
  *alive = *on_team = 0;
  for (int i = 0; i < s->member_count; ++i) {
    const npc* n = npc_from_handle(s->members[i]);
    if (!n) continue;
    ++*alive;
    if (n->team == squad_get_team(s)) ++*on_team;
  }
}

void observe(float) {
  int32_t* n = g_demo.notes;
  const uint32_t frame = static_cast<uint32_t>(++n[NOTE_FRAME]);
  if (frame == 1) console_execute(BACK);
  object_squad* s = demo_patrol_squad();
  if (!s) return;
  if (g_squad == OBJECT_HANDLE_NONE) {
    g_squad = s->handle;
    n[NOTE_SQUAD_START] = static_cast<int32_t>(frame);
    n[NOTE_VIRTUAL_START] = (s->squad_flags & SQUAD_VIRTUAL) != 0;
    n[NOTE_SAME_SQUAD] = 1;
  }
  if (s->handle != g_squad) n[NOTE_SAME_SQUAD] = 0;
  if (!orders_from_id(squad_get_orders_id(s))) ++n[NOTE_ORDERS_LOST];
  if (frame < NEAR_FRAME) return;
  const squad_hooks_record& icons = squad_hooks_record_get();
  if (frame == NEAR_FRAME) {
    n[NOTE_ICON_KIND] = s->map_icon_type;
    n[NOTE_ICONS_AT_NEAR] = icons.map_icons_added;
    console_execute(NEAR);
  }
  int32_t alive = 0, on_team = 0;
  count_members(s, &alive, &on_team);
  if (script_last_event() == SCRIPT_EVENT_SQUAD_MEMBERS_SPAWNED && script_last_event_handle(0) == g_squad)
    n[NOTE_SPAWN_EVENT] = 1;
  if (script_last_event() == SCRIPT_EVENT_SQUAD_MEMBERS_DESPAWNED && script_last_event_handle(0) == g_squad)
    n[NOTE_DESPAWN_EVENT] = 1;
  // The squad is the demo's only one; a patrol point reached in the despawn's frame is raised after it.
  if (n[NOTE_BACK_FRAME] > 0 && script_event_count_of(SCRIPT_EVENT_SQUAD_MEMBERS_DESPAWNED) > 0)
    n[NOTE_DESPAWN_EVENT] = 1;
  if (n[NOTE_SPAWN_FRAME] == 0 && alive > 0 && !(s->squad_flags & SQUAD_VIRTUAL)) {
    n[NOTE_SPAWN_FRAME] = frame;
    n[NOTE_NEAR_AT_SPAWN] = (s->squad_flags & (SQUAD_IN_RANGE | SQUAD_OUT_OF_RANGE)) == SQUAD_IN_RANGE;
  }
  if (n[NOTE_SPAWN_FRAME] == 0) return;
  if (n[NOTE_BACK_FRAME] == 0) {
    // Spawned, the squad stands where its leader stands (the squad passes copy it every frame;
    // the leader walks a few centimetres after them).
    const object* leader = object_from_handle(squad_get_leader(s));
    if (leader && frame > static_cast<uint32_t>(n[NOTE_SPAWN_FRAME])) {
      ++n[vector3_distance(leader->position, s->position) < 0.25f ? NOTE_WITH_LEADER : NOTE_AWAY_FROM_LEADER];
      if (g_leader != OBJECT_HANDLE_NONE && g_leader != leader->handle) ++n[NOTE_LEADER_CHANGES];
      g_leader = leader->handle;
    }
    n[NOTE_MEMBERS] = alive;
    n[NOTE_MEMBERS_ON_TEAM] = on_team;
    n[NOTE_MEMBER_ICONS] = icons.map_icons_added - n[NOTE_ICONS_AT_NEAR];
    n[NOTE_ICON_ON_MEMBER] = squad_has_member(s, icons.last_icon_object);
    if (frame == static_cast<uint32_t>(n[NOTE_SPAWN_FRAME]) + STAY_FRAMES) {
      console_execute(BACK);
      n[NOTE_BACK_FRAME] = frame;
    }
    return;
  }
  if (n[NOTE_DESPAWN_FRAME] == 0 && alive == 0 && (s->squad_flags & SQUAD_VIRTUAL)) {
    n[NOTE_DESPAWN_FRAME] = frame;
    n[NOTE_FAR_AT_DESPAWN] = (s->squad_flags & (SQUAD_IN_RANGE | SQUAD_OUT_OF_RANGE)) == SQUAD_OUT_OF_RANGE;
    g_despawn_position = s->position;
    n[NOTE_ICON_BACK_ON_SQUAD] = icons.last_icon_object == s->handle;
  }
  n[NOTE_MEMBERS_END] = alive;
  if (n[NOTE_DESPAWN_FRAME] != 0)
    n[NOTE_TRAVELLED_CM] = static_cast<int32_t>(vector3_distance(s->position, g_despawn_position) * 100.0f);
}

class squad_game : public demo_game {};

TEST_F(squad_game, the_patrol_squad_spawns_near_the_player_despawns_when_he_leaves_and_walks_on_while_virtual) {
  frame_time_us_ = 33333;
  before_run_ = pools_before;
  after_run_ = pools_after;
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_GT(n[NOTE_SQUAD_START], 0) << "the spawn node made its patrol squad";
  EXPECT_EQ(n[NOTE_VIRTUAL_START], 1) << "out of the player's range the squad starts virtual";
  ASSERT_GT(n[NOTE_SPAWN_FRAME], 0) << "the squad spawned once the player stood near it";
  EXPECT_LE(n[NOTE_SPAWN_FRAME] - static_cast<int32_t>(NEAR_FRAME), 66)
      << "at the next regulation (2 s) and spawn pass";
  EXPECT_EQ(n[NOTE_MEMBERS], 4) << "the definition's four members";
  EXPECT_EQ(n[NOTE_MEMBERS_ON_TEAM], 4) << "each on the squad's team";
  EXPECT_EQ(n[NOTE_SPAWN_EVENT], 1) << "the spawn was announced to the scripts";
  EXPECT_EQ(n[NOTE_ICON_KIND], 33) << "the squad took its spawn node's map icon";
  EXPECT_EQ(n[NOTE_MEMBER_ICONS], 4) << "the icon went on each member as it was enrolled";
  EXPECT_EQ(n[NOTE_ICON_ON_MEMBER], 1);
  ASSERT_GT(n[NOTE_BACK_FRAME], 0);
  ASSERT_GT(n[NOTE_DESPAWN_FRAME], 0) << "the squad despawned once the player left";
  EXPECT_EQ(n[NOTE_NEAR_AT_SPAWN], 1) << "the squad upkeep flagged it near (bit 1)";
  // The regulation flags it far within 2 s, the clean-up despawns it within 1.5 s after.
  EXPECT_LE(n[NOTE_DESPAWN_FRAME] - n[NOTE_BACK_FRAME], 105);
  EXPECT_EQ(n[NOTE_FAR_AT_DESPAWN], 1) << "and far (bit 2) once the player left";
  EXPECT_EQ(n[NOTE_ORDERS_LOST], 0) << "its orders id resolves while the squad lives";
  EXPECT_EQ(n[NOTE_DESPAWN_EVENT], 1) << "the despawn was announced to the scripts";
  EXPECT_EQ(n[NOTE_ICON_BACK_ON_SQUAD], 1) << "virtual again, the squad shows the icon itself";
  EXPECT_EQ(n[NOTE_MEMBERS_END], 0);
  // 1.3 m/s on foot along the patrol, for at least 6 s after the despawn.
  EXPECT_GT(n[NOTE_TRAVELLED_CM], 400) << "the virtual squad walks on along its patrol";
  EXPECT_EQ(n[NOTE_SAME_SQUAD], 1) << "the squad lives on as a record while virtual";
  EXPECT_GE(n[NOTE_WITH_LEADER], static_cast<int32_t>(STAY_FRAMES) - 2) << "spawned, the squad follows its leader";
  EXPECT_EQ(n[NOTE_AWAY_FROM_LEADER], 0);
  EXPECT_EQ(n[NOTE_LEADER_CHANGES], 0) << "the leader lives: it is kept";
  const char* names[POOLS] = {"squads", "npcs", "orders", "free awareness entries"};
  // The awareness pool is built at start-up: at exit every entry is free again.
  const int32_t expected[POOLS] = {n[NOTE_POOLS + POOL_SQUADS], n[NOTE_POOLS + POOL_NPCS], n[NOTE_POOLS + POOL_ORDERS],
                                   AI_AWARENESS_POOL_SIZE};
  for (int i = 0; i < POOLS; ++i)
    EXPECT_EQ(n[NOTE_POOLS + POOLS + i], expected[i]) << names[i] << " back at their count at exit";
}

}  // namespace
