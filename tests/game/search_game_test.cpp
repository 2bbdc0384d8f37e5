// The demo's VIZ guard, kept on foot, fights the player beside the player start; 1.5 s later the player is put
// behind the demo house, out of the guard's sight, and 3 s after that the soldiers give up the
// chase, believing him in front of the house. They organise a search: one search group with the
// open location and the house (its door navpoint makes it a search point), spots within 50 m of
// its centre that lie at least 2.5 m apart, and the group goes once the search is spent, leaving
// the search pools empty. Two runs give the same searches at the same frames.
#include <cmath>
#include <cstring>

#include "ai/combat/lost_target_actions.h"
#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/awareness.h"
#include "ai/perception/awareness_checks.h"
#include "ai/planner/planner.h"
#include "ai/search/search_groups.h"
#include "ai/vehicle_actions/vehicle_catalogue.h"
#include "characters/human_equipment.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "physics/queries.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "world/inventory_items.h"

namespace search_game {
namespace {

constexpr uint32_t FRAMES = 2400;  // 80 s at 1/30 s: the search runs its course
constexpr uint32_t TARGET_FRAME = 30;
constexpr uint32_t HIDE_FRAME = 75;
constexpr uint32_t FORGET_FRAME = 165;
constexpr float HIDDEN_X = 62.0f, HIDDEN_Z = -42.0f;
const vector3 BELIEVED{60.0f, 10.0f, -57.0f};  // in front of the house's south wall
constexpr float SEARCHERS_WITHIN = 120.0f;
constexpr int SPOTS_KEPT = 16;

enum note : int {
  NOTE_GUARD_FOUND,
  NOTE_HIDDEN,
  NOTE_FIRST_SEARCH_FRAME,  // the first frame a soldier's goal was the search (0: never)
  NOTE_MOST_GROUPS,
  NOTE_MOST_PARTICIPANTS,
  NOTE_SPOTS,            // distinct spots stored
  NOTE_SPOT_TOO_FAR,     // spots beyond 50 m of the centre (and 2 m of slack for the cell)
  NOTE_SPOTS_TOO_CLOSE,  // pairs of one searcher's consecutive spots under 2.5 m apart
  NOTE_RELEASED_FRAME,   // the first frame after a search with no group left (0: never)
  NOTE_SEARCH_HASH,      // the pools' counts and the spots frame by frame, hashed
  NOTE_GROUPS_AT_END,
  NOTE_PARTICIPANTS_AT_END,
  NOTE_POINTS_AT_END,
  NOTE_BUILDING_POINTS,  // the most building points a group listed
  NOTE_CENTRE_X,         // where the group was organised, in decimetres
  NOTE_CENTRE_Z,
  NOTE_VISITS,      // spots and building navpoints searchers reached and looked round at
  NOTE_SEEN_AGAIN,  // the first frame after the chase was given up that a soldier saw him (0: never)
};

uint32_t g_frame = 0;
object_handle g_guard = OBJECT_HANDLE_NONE;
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

void plan_the_fight(npc* n, player* p) {
  g_demo.notes[NOTE_GUARD_FOUND] = 1;
  ai_awareness_new_entry(ai_npc_awareness(n), p->handle, AI_AW_ENEMY_EXISTS, OBJECT_TYPE_HUMAN, p->position, 1.0f, 0);
  demo_npc_targets_player(n, p);
  // Kept on foot: once its reaction to the first sight is over, the player hidden beyond 60 m would
  // have it chase him in the parked demo car, and a chase by car ends in no search on foot.
  npc_vehicle_flag_set(n, VCF_NEVER_ENTERS_VEHICLES, true);
  n->ai_info->planner.flags |= AI_PLANNER_REEVALUATE;
}

void hide(player* p) {
  float y = p->position.y;
  terrain_height_at(HIDDEN_X, HIDDEN_Z, false, &y, nullptr);
  p->set_transform(vector3{HIDDEN_X, y, HIDDEN_Z}, p->orientation, true);
  g_demo.notes[NOTE_HIDDEN] = 1;
}

// The chase is given up as the lost-target walk does when it finds nobody at the believed
// location: the location and the last contact are forgotten, and the guard targets nobody; what
// it remembers of the enemy is left to the search.
void forget(npc* n, void* user) {
  player* p = static_cast<player*>(user);
  if (!n->ai_info || n->is_dead() || n->team != TEAM_VIZ) return;
  if (vector3_distance(n->position, BELIEVED) > SEARCHERS_WITHIN) return;
  lost_target_forget(n, p);
  n->status.target = OBJECT_HANDLE_NONE;
  ai_awareness* a = ai_npc_awareness(n);
  if (ai_awareness_entry* e = ai_awareness_find_entry(a, p->handle, AI_AW_ENEMY_EXISTS))
    e->position = BELIEVED;
  else
    ai_awareness_new_entry(a, p->handle, AI_AW_ENEMY_EXISTS, OBJECT_TYPE_HUMAN, BELIEVED, 1.0f, 0);
  n->ai_info->planner.flags |= AI_PLANNER_REEVALUATE;
}

// Every VIZ soldier near saw the player go round the front of the house.
void give_up_the_chase(player* p) { npcs_for_each(forget, p); }

// A stored spot not seen before: kept, measured against the centre and the owner's last spot.
void note_spot(const search_participant* p, const search_group* g) {
  for (int i = 0; i < g_spot_count; ++i)
    if (g_spot_owner[i] == p->npc && vector3_distance_squared(g_spots[i], p->spot) < 0.0001f) return;
  ++g_demo.notes[NOTE_SPOTS];
  if (g && vector3_distance(p->spot, g->centre) > SEARCH_SPOT_RANGE + 2.0f) ++g_demo.notes[NOTE_SPOT_TOO_FAR];
  for (int i = g_spot_count - 1; i >= 0; --i)
    if (g_spot_owner[i] == p->npc) {
      if (vector3_distance(g_spots[i], p->spot) < SEARCH_TRAIL_EXCLUSION - 0.01f) ++g_demo.notes[NOTE_SPOTS_TOO_CLOSE];
      break;
    }
  if (g_spot_count < SPOTS_KEPT) {
    g_spots[g_spot_count] = p->spot;
    g_spot_owner[g_spot_count++] = p->npc;
  }
}

void visit(npc* n, void* user) {
  if (!n->ai_info || n->is_dead()) return;
  const player* hidden = static_cast<const player*>(user);
  if (g_demo.notes[NOTE_SEEN_AGAIN] == 0 && g_frame > FORGET_FRAME &&
      ai_awareness_has_target(ai_npc_awareness(n), hidden->handle))
    g_demo.notes[NOTE_SEEN_AGAIN] = static_cast<int32_t>(g_frame);
  if (g_demo.notes[NOTE_FIRST_SEARCH_FRAME] == 0 && g_frame > HIDE_FRAME && ai_npc_current_goal_is(n, "search_goal"))
    g_demo.notes[NOTE_FIRST_SEARCH_FRAME] = static_cast<int32_t>(g_frame);
  const search_participant* p = search_participant_of_npc(n->handle);
  if (!p) return;
  mix(n->handle);
  mix(static_cast<uint32_t>(p->point));
  if (const search_group* g = search_group_from_id(p->group)) {
    int buildings = 0;
    for (int i = 0; i < g->point_count; ++i) {
      const search_point* point = search_point_from_id(g->points[i]);
      buildings += point && point->kind == SEARCH_POINT_BUILDING ? 1 : 0;
    }
    g_demo.notes[NOTE_BUILDING_POINTS] = std::max(g_demo.notes[NOTE_BUILDING_POINTS], buildings);
    g_demo.notes[NOTE_CENTRE_X] = static_cast<int32_t>(std::lround(g->centre.x * 10.0f));
    g_demo.notes[NOTE_CENTRE_Z] = static_cast<int32_t>(std::lround(g->centre.z * 10.0f));
  }
  if (p->has_spot) {
    note_spot(p, search_group_from_id(p->group));
    mix(static_cast<uint32_t>(std::lround(p->spot.x * 100.0f)));
    mix(static_cast<uint32_t>(std::lround(p->spot.z * 100.0f)));
  }
}

void observe(float) {
  ++g_frame;
  if (g_guard == OBJECT_HANDLE_NONE)
    if (npc* found = demo_guard()) g_guard = found->handle;
  npc* guard = npc_from_handle(g_guard);
  player* p = local_player_get();
  if (!guard || !guard->ai_info || !p) return;
  if (g_frame == TARGET_FRAME) plan_the_fight(guard, p);
  if (g_frame == HIDE_FRAME) hide(p);
  if (g_frame == FORGET_FRAME) give_up_the_chase(p);
  if (g_frame < TARGET_FRAME) return;
  int32_t* notes = g_demo.notes;
  notes[NOTE_MOST_GROUPS] = std::max(notes[NOTE_MOST_GROUPS], static_cast<int32_t>(search_groups_used()));
  notes[NOTE_MOST_PARTICIPANTS] =
      std::max(notes[NOTE_MOST_PARTICIPANTS], static_cast<int32_t>(search_participants_used()));
  if (notes[NOTE_MOST_GROUPS] > 0 && search_groups_used() == 0 && notes[NOTE_RELEASED_FRAME] == 0)
    notes[NOTE_RELEASED_FRAME] = static_cast<int32_t>(g_frame);
  mix(g_frame);
  mix(static_cast<uint32_t>(search_groups_used() * 1000 + search_participants_used() * 10 + search_points_used()));
  npcs_for_each(visit, p);
  notes[NOTE_VISITS] = search_stats_get().points_visited;
  notes[NOTE_SEARCH_HASH] = static_cast<int32_t>(g_hash);
  notes[NOTE_GROUPS_AT_END] = search_groups_used();
  notes[NOTE_PARTICIPANTS_AT_END] = search_participants_used();
  notes[NOTE_POINTS_AT_END] = search_points_used();
}

TEST_F(demo_game, soldiers_that_lose_the_player_behind_the_house_search_for_him_for_80_s_and_two_runs_agree) {
  frame_time_us_ = 33333;
  const demo_result first = run(nullptr, FRAMES, observe);
  ASSERT_EQ(first.exit_code, 0);
  ASSERT_EQ(first.notes[NOTE_GUARD_FOUND], 1);
  ASSERT_EQ(first.notes[NOTE_HIDDEN], 1);
  const int32_t* n = first.notes;
  ASSERT_GT(n[NOTE_FIRST_SEARCH_FRAME], 0) << "nobody searched for the hidden player";
  EXPECT_EQ(n[NOTE_MOST_GROUPS], 1) << "one group for the one target";
  EXPECT_EQ(n[NOTE_BUILDING_POINTS], 1) << "the house beside the believed position is a search point";
  EXPECT_GT(n[NOTE_SPOTS], 0) << "a searcher walked to a spot";
  EXPECT_EQ(n[NOTE_SPOT_TOO_FAR], 0);
  EXPECT_EQ(n[NOTE_SPOTS_TOO_CLOSE], 0);
  EXPECT_GE(n[NOTE_VISITS], 3) << "he looked round at two spots and at a navpoint of the house";
  EXPECT_EQ(n[NOTE_SEEN_AGAIN], 0) << "nobody found him: the search was given up";
  EXPECT_GT(n[NOTE_RELEASED_FRAME], n[NOTE_FIRST_SEARCH_FRAME]) << "the spent search's group is released";
  EXPECT_EQ(n[NOTE_GROUPS_AT_END], 0);
  EXPECT_EQ(n[NOTE_PARTICIPANTS_AT_END], 0) << "the participants' pool back at its start";
  EXPECT_EQ(n[NOTE_POINTS_AT_END], 0) << "the points' pool back at its start";
  const demo_result second = run(nullptr, FRAMES, observe);
  ASSERT_EQ(second.exit_code, 0);
  EXPECT_EQ(second.notes[NOTE_FIRST_SEARCH_FRAME], n[NOTE_FIRST_SEARCH_FRAME]);
  EXPECT_EQ(second.notes[NOTE_SEARCH_HASH], n[NOTE_SEARCH_HASH]) << "the same searches at the same frames";
}

}  // namespace
}  // namespace search_game
