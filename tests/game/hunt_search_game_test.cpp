// The hunt and the search in the running demo, at 30 frames a second: a VIZ patrol squad walks
// the house's ring on its far side from the player, who stands 35 m north of the tower with the
// rocket launcher. The rocket brings the tower down and the alert turns yellow; the level-1 hunt
// orders go to the nearest VIZ-allied squad within 160 m of the player (the scene works out which
// from the squads' members), and its members re-plan toward the reinforcement point. The squad
// comes round the house and fights him; the hunts are then switched off, and he walks up the
// house's east side and round behind it, out of every soldier's sight. The soldiers who lose him
// organise one search group: the open location and the house (one searcher walks the house's
// search navpoints), spots within 50 m of the believed position and at least 2.5 m apart along
// each searcher's trail. Once they search he is taken far away east, out of every soldier's reach:
// the search goes on without him until it is spent (each soldier looks round at the places he has
// not searched, which takes them some 140 s), the group is released, and the search pools are back
// at their start counts before the world is left. Two runs give the same frames.
#include <cmath>
#include <cstring>

#include "ai/campaign/alert_level.h"
#include "ai/campaign/viz_reinforcements.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/awareness.h"
#include "ai/planner/planner.h"
#include "ai/planner/planner_types.h"
#include "ai/search/search_groups.h"
#include "base/console.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "physics/queries.h"
#include "tests/game/demo_game.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/population.h"
#include "world/level_objects/squad.h"
#include "world/level_objects/squad_definitions.h"
#include "world/level_objects/squad_life.h"
#include "world/level_objects/squad_spawn_service.h"
#include "world/world.h"

namespace hunt_search_game {
namespace {

constexpr uint32_t FRAMES = 5700;      // 190 s: each of the five soldiers searches the ground and the house
constexpr uint32_t AWAY_FRAME = 1100;  // the player is taken 170 m east, beyond the soldiers' sight
constexpr object_handle HOUSE = 0x88000010;
constexpr object_handle HOUSE_RING = 0x88000058;  // the patrol round the house
const vector3 SQUAD_START{47.0f, 10.0f, -50.0f};  // the ring's west side: the house between it and the player
constexpr uint32_t HUNTS_OFF_FRAME = 400;
constexpr uint32_t WALK_FRAME = 420;
constexpr uint32_t REPLAN_FRAMES = 30;  // the members re-plan within 1 s of the hunt
constexpr float WALK_STEP = 0.15f;      // 4.5 m/s
// Seen beside the house's south-east corner, then up its east side and round behind it.
const vector3 WALK[] = {{67.0f, 0.0f, -58.0f}, {67.0f, 0.0f, -44.0f}, {60.0f, 0.0f, -41.0f}};
constexpr int WALK_POINTS = 3;
constexpr int SPOTS_KEPT = 24;

enum note : int {
  NOTE_SQUAD,            // the scene's squad was made
  NOTE_YELLOW_FRAME,     // the first frame at yellow
  NOTE_HUNT_FRAME,       // the first frame the level-1 hunt exists
  NOTE_HUNTED_OURS,      // the hunt went to the scene's squad
  NOTE_HUNTED_NEAREST,   // and that squad is the nearest VIZ-allied one within 160 m
  NOTE_MEMBERS_AT_HUNT,  // living members when the hunt came
  NOTE_REPLANNED,        // members whose goal was "reinforcement" within 1 s
  NOTE_CLOSER_DM,        // how much closer to the point the leader came in that second, in decimetres
  NOTE_LOST_FRAME,       // the first frame after the walk began with no soldier seeing him
  NOTE_FIRST_SEARCH_FRAME,
  NOTE_MOST_GROUPS,
  NOTE_MOST_PARTICIPANTS,
  NOTE_HOUSE_SEARCHER,      // a squad member took the house's building point
  NOTE_HOUSE_WALKED_DM,     // how far the house's searcher walked in its "search building" steps, in decimetres
  NOTE_LOCATION_POINTS,     // open-location points the group listed (most)
  NOTE_LOCATION_WALKED_DM,  // the farthest one "search area" step walked toward its spot, in decimetres
  NOTE_SPOTS,               // distinct spots stored
  NOTE_SPOT_TOO_FAR,        // spots beyond 50 m of the group's centre (2 m of slack for the cell)
  NOTE_SPOTS_TOO_CLOSE,     // consecutive spots of one searcher under 2.5 m apart
  NOTE_HASH,
  NOTE_SPOTS_GIVEN_UP,  // spots a searcher changed for another before reaching them
  NOTE_RELEASED_FRAME,  // the first frame after the search began with no search group left
  NOTE_POOLS_BEFORE,    // search points, groups and participants in use before the game starts
  NOTE_POOLS_LAST,      // the same on the last frame of play
  NOTE_POOLS_AFTER,     // and once the world has been left
};

int search_pools_in_use() { return search_points_used() + search_groups_used() + search_participants_used(); }

uint32_t g_frame = 0;
object_handle g_squad = OBJECT_HANDLE_NONE;
int g_leg = 1;
float g_hunt_leader_distance = 0.0f;
object_handle g_house_searcher = OBJECT_HANDLE_NONE;
vector3 g_house_searcher_at;
// The members in a "search area" step, and where each began it.
object_handle g_in_area[4] = {OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE};
vector3 g_area_from[4];
uint32_t g_hash = 2166136261u;
vector3 g_spots[SPOTS_KEPT];
object_handle g_spot_owner[SPOTS_KEPT];
int g_spot_count = 0;

void mix(uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    g_hash ^= (v >> (8 * i)) & 0xffu;
    g_hash *= 16777619u;
  }
}

void first_frame(int note, bool now) {
  if (now && g_demo.notes[note] == 0) g_demo.notes[note] = static_cast<int32_t>(g_frame);
}

// The demo's patrol squad on the house's ring, spawned at once.
void spawn_squad() {
  squad_spawn_info info;
  squad_spawn_info_init(&info);
  info.definition = squad_definition_from_name("demo_viz_patrol");
  info.position = SQUAD_START;
  matrix33_from_direction(info.orientation, vector3{0.0f, 0.0f, -1.0f});
  const object* ring = object_from_handle(HOUSE_RING);
  info.orders.kind = ORDERS_KIND_PATROL;
  info.orders.team = TEAM_VIZ;
  info.orders.target = HOUSE_RING;
  info.orders.position = ring ? ring->position : SQUAD_START;
  object_squad* s = squad_get_or_spawn(&info);
  if (!s || !squad_spawn(s, true, -1)) return;
  g_squad = s->handle;
  g_demo.notes[NOTE_SQUAD] = 1;
}

// One step of the walk along the legs, on the ground.
void walk(player* p) {
  if (!p || g_leg >= WALK_POINTS) return;
  const vector3 to = WALK[g_leg];
  const float dx = to.x - p->position.x, dz = to.z - p->position.z;
  const float l = std::sqrt(dx * dx + dz * dz);
  vector3 at = p->position;
  if (l <= WALK_STEP) {
    at.x = to.x;
    at.z = to.z;
    ++g_leg;
  } else {
    at.x += dx / l * WALK_STEP;
    at.z += dz / l * WALK_STEP;
  }
  terrain_height_at(at.x, at.z, false, &at.y, nullptr);
  p->set_transform(at, p->orientation, true);
}

// Where a squad stands: its leader, else its first living member, else the squad object.
vector3 squad_place(object_squad* s) {
  if (const object* leader = object_from_handle(squad_get_leader(s))) return leader->position;
  for (int i = 0; i < s->member_count; ++i)
    if (npc* m = npc_from_handle(s->members[i]); m && !m->is_dead()) return m->position;
  return s->position;
}

void check_the_hunt(const player* p) {
  const int32_t hunt = reinforcement_hunt_orders(1);
  first_frame(NOTE_HUNT_FRAME, orders_from_id(hunt) != nullptr);
  if (g_frame != static_cast<uint32_t>(g_demo.notes[NOTE_HUNT_FRAME])) return;
  object_squad* carrier = nullptr;
  object_squad* nearest = nullptr;
  float nearest_d = 160.0f;
  squads_each([&](object_squad* s) {
    if (s->override_orders == hunt) carrier = s;
    if (!team_allied_to_viz(squad_get_team(s)) || s->is_dead()) return;
    const float d = vector3_distance(squad_place(s), p->position);
    if (d < nearest_d) {
      nearest_d = d;
      nearest = s;
    }
  });
  g_demo.notes[NOTE_HUNTED_OURS] = carrier && carrier->handle == g_squad;
  g_demo.notes[NOTE_HUNTED_NEAREST] = carrier && carrier == nearest;
  vector3 point;
  object_squad* ours = squad_from_handle(g_squad);
  if (ours && player_reinforcement_point(&point)) g_hunt_leader_distance = vector3_distance(squad_place(ours), point);
}

void check_the_replan(object_squad* s) {
  const int32_t hunt_frame = g_demo.notes[NOTE_HUNT_FRAME];
  if (hunt_frame == 0 || g_frame > static_cast<uint32_t>(hunt_frame) + REPLAN_FRAMES) return;
  int members = 0, replanned = 0;
  for (int i = 0; i < s->member_count; ++i) {
    npc* m = npc_from_handle(s->members[i]);
    if (!m || m->is_dead() || !m->ai_info) continue;
    ++members;
    const ai_goal* g = m->ai_info->planner.current_goal;
    replanned += g && std::strcmp(g->display_name, "reinforcement") == 0;
  }
  if (g_frame == static_cast<uint32_t>(hunt_frame)) g_demo.notes[NOTE_MEMBERS_AT_HUNT] = members;
  g_demo.notes[NOTE_REPLANNED] = std::max(g_demo.notes[NOTE_REPLANNED], replanned);
  vector3 point;
  if (g_frame == static_cast<uint32_t>(hunt_frame) + REPLAN_FRAMES && player_reinforcement_point(&point))
    g_demo.notes[NOTE_CLOSER_DM] =
        static_cast<int32_t>(std::lround((g_hunt_leader_distance - vector3_distance(squad_place(s), point)) * 10.0f));
}

// Each searcher's last spot, trail length and the times "search area" began for it: a new spot with
// the same trail means the last one was given up on the way.
struct spot_memory {
  object_handle npc = OBJECT_HANDLE_NONE;
  vector3 spot;
  int32_t trail = 0;
  bool cut_short = false;  // a step other than the search's ran since the spot was taken
};
spot_memory g_last_spots[8];

// The steps of the search's own plan.
bool search_step(const ai_action* step) {
  return step && step->display_name && std::strncmp(step->display_name, "search ", 7) == 0;
}

void count_given_up(const search_participant* sp, const ai_action* step) {
  if (!sp->has_spot) return;
  for (spot_memory& m : g_last_spots) {
    if (m.npc != OBJECT_HANDLE_NONE && m.npc != sp->npc) continue;
    if (m.npc == sp->npc && !search_step(step)) m.cut_short = true;
    // A spot is dropped when "search area" begins again, after another step cut the search short,
    // from a place where it is no longer in line: that is the step's rule. Given up is a spot
    // dropped while the search ran on, counted while he is near (taken away, he is gone from their
    // awareness and the searchers re-plan).
    const bool same = m.npc == sp->npc && m.trail == sp->trail_count;
    if (same && vector3_distance_squared(m.spot, sp->spot) > 0.0001f && g_frame < AWAY_FRAME && !m.cut_short)
      ++g_demo.notes[NOTE_SPOTS_GIVEN_UP];
    if (!same || vector3_distance_squared(m.spot, sp->spot) > 0.0001f)
      m = spot_memory{sp->npc, sp->spot, sp->trail_count};
    return;
  }
}

// A stored spot not seen before: measured against the group's centre and the owner's last spot.
void note_spot(const search_participant* sp, const search_group* g) {
  for (int i = 0; i < g_spot_count; ++i)
    if (g_spot_owner[i] == sp->npc && vector3_distance_squared(g_spots[i], sp->spot) < 0.0001f) return;
  int32_t* notes = g_demo.notes;
  ++notes[NOTE_SPOTS];
  if (vector3_distance(sp->spot, g->centre) > SEARCH_SPOT_RANGE + 2.0f) ++notes[NOTE_SPOT_TOO_FAR];
  for (int i = g_spot_count - 1; i >= 0; --i)
    if (g_spot_owner[i] == sp->npc) {
      if (vector3_distance(g_spots[i], sp->spot) < SEARCH_TRAIL_EXCLUSION - 0.01f) ++notes[NOTE_SPOTS_TOO_CLOSE];
      break;
    }
  if (g_spot_count < SPOTS_KEPT) {
    g_spots[g_spot_count] = sp->spot;
    g_spot_owner[g_spot_count++] = sp->npc;
  }
}

bool step_is(const ai_action* step, const char* name) {
  return step && step->display_name && std::strcmp(step->display_name, name) == 0;
}

void check_the_searchers(object_squad* s, const player* p) {
  int32_t* notes = g_demo.notes;
  bool seen = false;
  for (int i = 0; i < s->member_count; ++i) {
    npc* m = npc_from_handle(s->members[i]);
    if (!m || m->is_dead() || !m->ai_info) continue;
    seen = seen || ai_awareness_find_entry(&m->ai_info->awareness, p->handle, AI_AW_FIRST_CONTACT);
    const search_participant* sp = search_participant_of_npc(m->handle);
    const search_group* g = sp ? search_group_from_id(sp->group) : nullptr;
    if (!g) continue;
    first_frame(NOTE_FIRST_SEARCH_FRAME, true);
    const ai_action* step = ai_plan_action_at(&m->ai_info->planner, 0);
    const search_point* point = search_point_from_id(sp->point);
    if (point && point->kind == SEARCH_POINT_BUILDING && point->building == HOUSE) {
      if (g_house_searcher == OBJECT_HANDLE_NONE) {
        g_house_searcher = m->handle;
        g_house_searcher_at = m->position;
        notes[NOTE_HOUSE_SEARCHER] = 1;
      }
      // Only the house's own search step counts: a searcher keeps the point through other goals
      // (the walk to the believed location) that are no search of the house.
      if (g_house_searcher == m->handle && step_is(step, "search building"))
        notes[NOTE_HOUSE_WALKED_DM] =
            std::max(notes[NOTE_HOUSE_WALKED_DM],
                     static_cast<int32_t>(std::lround(vector3_distance(m->position, g_house_searcher_at) * 10.0f)));
    }
    // The walk of "search area" to an open-location spot, measured from where the step began.
    const bool area = step_is(step, "search area");
    count_given_up(sp, step);
    int slot = -1;
    for (int k = 0; k < 4 && slot < 0; ++k)
      if (g_in_area[k] == m->handle) slot = k;
    if (!area && slot >= 0) g_in_area[slot] = OBJECT_HANDLE_NONE;
    for (int k = 0; k < 4 && area && slot < 0; ++k)
      if (g_in_area[k] == OBJECT_HANDLE_NONE) {
        slot = k;
        g_in_area[k] = m->handle;
        g_area_from[k] = m->position;
      }
    if (area && slot >= 0)
      notes[NOTE_LOCATION_WALKED_DM] =
          std::max(notes[NOTE_LOCATION_WALKED_DM],
                   static_cast<int32_t>(std::lround(vector3_distance(m->position, g_area_from[slot]) * 10.0f)));
    int locations = 0;
    for (int k = 0; k < g->point_count; ++k) {
      const search_point* listed = search_point_from_id(g->points[k]);
      locations += listed && listed->kind == SEARCH_POINT_LOCATION;
    }
    notes[NOTE_LOCATION_POINTS] = std::max(notes[NOTE_LOCATION_POINTS], locations);
    if (sp->has_spot) note_spot(sp, g);
    mix(m->handle);
    mix(static_cast<uint32_t>(std::lround(sp->spot.x * 100.0f)));
    mix(static_cast<uint32_t>(std::lround(sp->spot.z * 100.0f)));
  }
  first_frame(NOTE_LOST_FRAME, g_frame > WALK_FRAME && g_leg >= WALK_POINTS && !seen);
  notes[NOTE_MOST_GROUPS] = std::max(notes[NOTE_MOST_GROUPS], static_cast<int32_t>(search_groups_used()));
  notes[NOTE_MOST_PARTICIPANTS] =
      std::max(notes[NOTE_MOST_PARTICIPANTS], static_cast<int32_t>(search_participants_used()));
}

void observe(float) {
  ++g_frame;
  if (g_frame == 1) spawn_squad();
  // The hunts would lead the squad straight to where the player hides: the point follows him for
  // 20 s after he was last seen. The scene is about the searchers, so the hunts end here.
  if (g_frame == HUNTS_OFF_FRAME) console_execute("disable_reinforcements");
  if (g_frame == WALK_FRAME) console_execute("teleport_player 67 11 -58 270");
  if (g_frame == AWAY_FRAME) console_execute("teleport_player 230 11 -50 90");
  player* p = local_player_get();
  if (g_frame > WALK_FRAME) walk(p);
  object_squad* s = squad_from_handle(g_squad);
  if (!p || !s) return;
  first_frame(NOTE_YELLOW_FRAME, alert_level_get() >= 1);
  check_the_hunt(p);
  check_the_replan(s);
  check_the_searchers(s, p);
  first_frame(NOTE_RELEASED_FRAME, g_demo.notes[NOTE_FIRST_SEARCH_FRAME] > 0 && search_groups_used() == 0);
  g_demo.notes[NOTE_POOLS_LAST] = search_pools_in_use();
  mix(g_frame);
  g_demo.notes[NOTE_HASH] = static_cast<int32_t>(g_hash);
}

class hunt_search_game : public demo_game {
 protected:
  hunt_search_game() {
    frame_time_us_ = 33333;
    input_ = "demo_hunt_search.txt";
    before_run_ = [] { g_demo.notes[NOTE_POOLS_BEFORE] = search_pools_in_use(); };
    after_run_ = [] { g_demo.notes[NOTE_POOLS_AFTER] = search_pools_in_use(); };
  }
};

TEST_F(hunt_search_game, the_nearest_squad_hunts_and_the_soldiers_who_lose_him_search_as_one_group_for_190_s) {
  const demo_result first = run("demo_hunt_search_setup.txt", FRAMES, observe);
  ASSERT_EQ(first.exit_code, 0);
  const int32_t* n = first.notes;
  ASSERT_EQ(n[NOTE_SQUAD], 1) << "the patrol squad was made";
  // The hunt.
  ASSERT_GT(n[NOTE_YELLOW_FRAME], 0) << "the tower's fall raised the alert";
  ASSERT_GE(n[NOTE_HUNT_FRAME], n[NOTE_YELLOW_FRAME]);
  EXPECT_LE(n[NOTE_HUNT_FRAME] - n[NOTE_YELLOW_FRAME], 1) << "the hunt comes with the level";
  EXPECT_EQ(n[NOTE_HUNTED_OURS], 1);
  EXPECT_EQ(n[NOTE_HUNTED_NEAREST], 1) << "the nearest VIZ-allied squad within 160 m carries it";
  EXPECT_EQ(n[NOTE_MEMBERS_AT_HUNT], 4);
  EXPECT_EQ(n[NOTE_REPLANNED], n[NOTE_MEMBERS_AT_HUNT]) << "every member plans toward the reinforcement point";
  EXPECT_GT(n[NOTE_CLOSER_DM], 10) << "the leader walks toward the point";
  // The search.
  ASSERT_GT(n[NOTE_LOST_FRAME], 0) << "behind the house no soldier sees him";
  ASSERT_GT(n[NOTE_FIRST_SEARCH_FRAME], 0) << "the soldiers who lost him search";
  EXPECT_EQ(n[NOTE_MOST_GROUPS], 1) << "one group for the one target";
  EXPECT_GE(n[NOTE_MOST_PARTICIPANTS], 3);
  EXPECT_EQ(n[NOTE_LOCATION_POINTS], 1) << "the open location, once";
  EXPECT_EQ(n[NOTE_HOUSE_SEARCHER], 1) << "one searcher takes the house's search point";
  EXPECT_GT(n[NOTE_HOUSE_WALKED_DM], 30) << "and walks its navpoints";
  EXPECT_GT(n[NOTE_LOCATION_WALKED_DM], 30) << "an open-location searcher walks to its spots";
  EXPECT_EQ(n[NOTE_SPOTS_GIVEN_UP], 0) << "a searcher keeps its spot until it gets there";
  EXPECT_GE(n[NOTE_SPOTS], 2);
  EXPECT_EQ(n[NOTE_SPOT_TOO_FAR], 0);
  EXPECT_EQ(n[NOTE_SPOTS_TOO_CLOSE], 0);
  // Spent without him: released in play, and the pools are back at their start counts.
  EXPECT_GT(n[NOTE_RELEASED_FRAME], static_cast<int32_t>(AWAY_FRAME)) << "the group is released once spent";
  EXPECT_EQ(n[NOTE_POOLS_LAST], n[NOTE_POOLS_BEFORE]) << "on the last frame of play";
  EXPECT_EQ(n[NOTE_POOLS_AFTER], n[NOTE_POOLS_BEFORE]) << "once the world is left";

  const demo_result second = run("demo_hunt_search_setup.txt", FRAMES, observe);
  ASSERT_EQ(second.exit_code, 0);
  for (int note :
       {NOTE_YELLOW_FRAME, NOTE_HUNT_FRAME, NOTE_LOST_FRAME, NOTE_FIRST_SEARCH_FRAME, NOTE_RELEASED_FRAME, NOTE_HASH})
    EXPECT_EQ(second.notes[note], n[note]) << "note " << note;
}

}  // namespace
}  // namespace hunt_search_game
