// The demo guard sent 8 m across the demo zone's foot mesh with the cell under the middle of the
// straight line blocked: its path goes round it over walkable cells, it never steps into it, and
// it walks past it.
#include <cmath>

#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_mesh.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/navigation/nav_walks.h"
#include "ai/npc_ai_info.h"
#include "ai/planner/movement_requests.h"
#include "characters/human_movement.h"
#include "characters/npc.h"
#include "characters/path_following.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "world/nav_zones.h"

namespace guard_blocked_cells_game {
namespace {

constexpr uint32_t FRAMES = 1200;
// Frames of a fixed length (1/30 s): the walk of 8 m fits the run in game time on any machine.
constexpr int64_t FRAME_US = 33333;
constexpr uint32_t ORDER_FRAME = 40;
constexpr float DISTANCE = 8.0f;
constexpr float PATCH_AREA = 4.0f;
enum note : int {
  NOTE_GUARD_FOUND,
  NOTE_BLOCKED_CELLS,
  NOTE_ORDERED,
  NOTE_WAYPOINTS,
  NOTE_PATH_CLEAR,
  NOTE_FRAMES_INSIDE,
  NOTE_ARRIVED_FRAME,
  NOTE_MISS_MM,
  NOTE_GOAL_ON_MESH,
  NOTE_LAST_MM,
  NOTE_LAST_MODE,
  NOTE_START_MM,
  NOTE_ARC_FRAMES,
  NOTE_ARC_MM,
};

uint32_t g_frame = 0;
// The guard, held by its handle once ordered: demo_guard() only finds it within 5 m of its place,
// and the goal lies 8 m away.
object_handle g_guard = OBJECT_HANDLE_NONE;
vector3 g_goal;
vector3 g_patch;
vector3 g_last_position;  // the guard's, the frame before

// The cell under the middle of the straight line, and its neighbours when it is small.
nav_cell* g_blocked[4] = {};
int g_blocked_count = 0;

int block_patch(const vector3& centre) {
  nav_cell* c = nav_find_nearest_cell(centre, NAV_MESH_FOOT, nullptr, true, NAV_AVOID_BLOCKED, nullptr);
  if (!c) return 0;
  g_blocked[g_blocked_count++] = c;
  if (nav_cell_area_xz(c) < PATCH_AREA)
    for (nav_cell* n : c->neighbours)
      if (n && !(n->flags & NAV_CELL_BLOCKED)) g_blocked[g_blocked_count++] = n;
  for (int i = 0; i < g_blocked_count; ++i) g_blocked[i]->flags |= NAV_CELL_BLOCKED;
  return g_blocked_count;
}

bool inside_patch(const vector3& p) {
  for (int i = 0; i < g_blocked_count; ++i)
    if (nav_cell_contains_point_xz(g_blocked[i], p.x, p.z)) return true;
  return false;
}

bool path_clear(const human* h) {
  const human_path_state& p = h->path;
  vector3 from = h->position;
  nav_handle from_cell = NAV_HANDLE_NONE;
  nav_find_nearest_cell(from, NAV_MESH_FOOT, &from_cell, true, NAV_AVOID_BLOCKED, nullptr);
  for (int i = p.first; i < p.count; ++i) {
    const nav_handle cell = static_cast<nav_handle>(static_cast<uint32_t>(p.points[i].cell.words[0])) |
                            static_cast<nav_handle>(static_cast<uint32_t>(p.points[i].cell.words[1])) << 32;
    if (!nav_walk_straight_test_points(from, p.points[i].position, from_cell, cell)) return false;
    from = p.points[i].position;
    from_cell = cell;
  }
  return true;
}

void order(npc* n) {
  g_demo.notes[NOTE_GUARD_FOUND] = 1;
  const vector3 start = n->position;
  vector3 goal{start.x + DISTANCE, start.y, start.z};
  nav_cell* goal_cell = nav_find_nearest_cell(goal, NAV_MESH_FOOT, nullptr, true, NAV_AVOID_BLOCKED, &g_goal);
  g_demo.notes[NOTE_GOAL_ON_MESH] = goal_cell ? 1 : 0;
  if (!goal_cell) return;
  g_goal = nav_cell_clamp_point(goal_cell, g_goal);
  g_patch = vector3_lerp(start, g_goal, 0.5f);
  g_demo.notes[NOTE_BLOCKED_CELLS] = block_patch(g_patch);
}

void observe(float) {
  ++g_frame;
  npc* n = g_guard != OBJECT_HANDLE_NONE ? npc_from_handle(g_guard) : demo_guard();
  if (!n || !n->ai_info) return;
  demo_guard_hold_fire(n);
  demo_guards_at_peace();  // the scene is about the walk: the guard neither fights nor searches
  if (g_frame == ORDER_FRAME) {
    g_guard = n->handle;
    n->script_control = NPC_SCRIPT_CONTROL;  // the scene walks it, not its planner
    order(n);
  }
  if (g_frame < ORDER_FRAME || !g_demo.notes[NOTE_BLOCKED_CELLS]) return;
  if (!g_demo.notes[NOTE_ORDERED]) {
    if (ai_move_to(n->ai_info, g_goal, HUMAN_SUB_WALK, 0, 2, nullptr) == AI_MOVE_IN_PLACE && human_has_path(n)) {
      g_demo.notes[NOTE_ORDERED] = static_cast<int32_t>(g_frame);
      g_last_position = n->position;
      g_demo.notes[NOTE_WAYPOINTS] = n->path.count;
      g_demo.notes[NOTE_PATH_CLEAR] = path_clear(n) ? 1 : 0;
      g_demo.notes[NOTE_START_MM] =
          static_cast<int32_t>(std::lround(vector3_distance_xz(n->position, g_goal) * 1000.0f));
    }
    return;
  }
  if (inside_patch(n->position)) ++g_demo.notes[NOTE_FRAMES_INSIDE];
  if (n->path.path_flags & PATH_FLAG_ARC) {
    // Walked along a turn arc: frames and distance.
    ++g_demo.notes[NOTE_ARC_FRAMES];
    g_demo.notes[NOTE_ARC_MM] +=
        static_cast<int32_t>(std::lround(vector3_distance_xz(n->position, g_last_position) * 1000.0f));
  }
  g_last_position = n->position;
  g_demo.notes[NOTE_LAST_MM] = static_cast<int32_t>(std::lround(vector3_distance_xz(n->position, g_goal) * 1000.0f));
  g_demo.notes[NOTE_LAST_MODE] = n->move_mode;
  if (g_demo.notes[NOTE_ARRIVED_FRAME] == 0 && vector3_distance_xz(n->position, g_goal) < 0.5f) {
    g_demo.notes[NOTE_ARRIVED_FRAME] = static_cast<int32_t>(g_frame);
    g_demo.notes[NOTE_MISS_MM] = static_cast<int32_t>(std::lround(vector3_distance_xz(n->position, g_goal) * 1000.0f));
  }
}

TEST_F(demo_game, the_demo_guard_walks_round_a_patch_of_blocked_cells_on_its_way) {
  frame_time_us_ = FRAME_US;
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.notes[NOTE_GUARD_FOUND], 1);
  ASSERT_EQ(r.notes[NOTE_GOAL_ON_MESH], 1);
  ASSERT_GT(r.notes[NOTE_BLOCKED_CELLS], 0);
  ASSERT_GT(r.notes[NOTE_ORDERED], 0) << "no path was planned";
  std::printf("%d cells blocked; path of %d waypoints; %d frames inside them; arrived at frame %d\n",
              r.notes[NOTE_BLOCKED_CELLS], r.notes[NOTE_WAYPOINTS], r.notes[NOTE_FRAMES_INSIDE],
              r.notes[NOTE_ARRIVED_FRAME]);
  std::printf("%d mm from the goal at the order, %d mm at the end, move mode %d\n", r.notes[NOTE_START_MM],
              r.notes[NOTE_LAST_MM], r.notes[NOTE_LAST_MODE]);
  std::printf("%d frames on turn arcs, %d mm walked on them\n", r.notes[NOTE_ARC_FRAMES], r.notes[NOTE_ARC_MM]);
  EXPECT_GE(r.notes[NOTE_WAYPOINTS], 2);  // not the straight line
  EXPECT_EQ(r.notes[NOTE_PATH_CLEAR], 1);
  EXPECT_EQ(r.notes[NOTE_FRAMES_INSIDE], 0);
  // It arrives: the follower ends the path within its arrival distance of the goal.
  EXPECT_GT(r.notes[NOTE_ARRIVED_FRAME], 0);
  EXPECT_LE(r.notes[NOTE_LAST_MM], static_cast<int32_t>(PATH_MIN_ARRIVAL * 1000.0f));
}

}  // namespace
}  // namespace guard_blocked_cells_game
