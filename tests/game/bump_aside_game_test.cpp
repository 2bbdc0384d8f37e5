// The demo guard runs 12 m across the demo zone's foot mesh, and a civilian stands idle on the
// straight line halfway. The guard does not steer round the idler: once close it asks him aside,
// the civilian's planner takes up making way, he steps off the line onto the mesh, and the guard
// runs past and arrives.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ai/navigation/nav_mesh.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/npc_ai_info.h"
#include "ai/planner/movement_requests.h"
#include "ai/planner/planner.h"
#include "characters/human_movement.h"
#include "characters/npc.h"
#include "characters/path_following.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"

namespace bump_aside_game {
namespace {

constexpr uint32_t FRAMES = 600;
// Frames of a fixed length (1/30 s), so the run fits in game time on any machine.
constexpr int64_t FRAME_US = 33333;
constexpr uint32_t PLACE_FRAME = 20;
constexpr uint32_t ORDER_FRAME = 60;
constexpr float DISTANCE = 12.0f;
enum note : int {
  NOTE_GUARD_FOUND,
  NOTE_IDLER_PLACED,
  NOTE_ORDERED,
  NOTE_ASKED_FRAME,     // the civilian's move request first named the guard
  NOTE_MAKING_WAY,      // frames the civilian's make-way step ran
  NOTE_OFF_LINE_MM,     // the civilian's farthest distance from the guard's line
  NOTE_CLOSEST_MM,      // the guard's least distance from the civilian
  NOTE_ARRIVED_FRAME,   // the guard within 0.5 m of its goal
  NOTE_IDLER_MOVED_MM,  // how far the civilian stood from his place at the end
  NOTE_LAST_MM,
};

uint32_t g_frame = 0;
object_handle g_guard = OBJECT_HANDLE_NONE;
object_handle g_idler = OBJECT_HANDLE_NONE;
vector3 g_start;
vector3 g_goal;
vector3 g_idler_at;

int32_t mm(float metres) { return static_cast<int32_t>(std::lround(metres * 1000.0f)); }

// Distance from the line from the start to the goal, on the ground plane.
float off_line(const vector3& p) {
  const float dx = g_goal.x - g_start.x, dz = g_goal.z - g_start.z;
  const float length = std::sqrt(dx * dx + dz * dz);
  return length > 0.0f ? std::fabs((p.x - g_start.x) * dz - (p.z - g_start.z) * dx) / length : 0.0f;
}

bool place_idler(npc* guard) {
  g_start = guard->position;
  vector3 goal{g_start.x + DISTANCE, g_start.y, g_start.z};
  nav_cell* goal_cell = nav_find_nearest_cell(goal, NAV_MESH_FOOT, nullptr, true, NAV_AVOID_BLOCKED, &g_goal);
  if (!goal_cell) return false;
  vector3 middle = vector3_lerp(g_start, g_goal, 0.5f);
  if (!nav_find_nearest_cell(middle, NAV_MESH_FOOT, nullptr, true, NAV_AVOID_BLOCKED, &g_idler_at)) return false;
  g_idler = demo_npc_place("zvk_demo_civilian", g_idler_at + vector3{0.0f, 0.1f, 0.0f});
  return g_idler != OBJECT_HANDLE_NONE;
}

void observe(float) {
  ++g_frame;
  int32_t* n = g_demo.notes;
  npc* guard = g_guard != OBJECT_HANDLE_NONE ? npc_from_handle(g_guard) : demo_guard();
  if (!guard || !guard->ai_info) return;
  demo_guard_hold_fire(guard);
  demo_guards_at_peace();  // the scene is about the run: the guard neither fights nor searches
  n[NOTE_GUARD_FOUND] = 1;
  if (g_frame == PLACE_FRAME) {
    g_guard = guard->handle;
    guard->script_control = NPC_SCRIPT_CONTROL;  // the scene runs it, not its planner
    n[NOTE_IDLER_PLACED] = place_idler(guard) ? 1 : 0;
    n[NOTE_CLOSEST_MM] = mm(1000.0f);
  }
  npc* idler = npc_from_handle(g_idler);
  if (g_frame < ORDER_FRAME || !idler) return;
  // The guard's current speed is its body's. The game leaves a non-player character's current
  // speed at 0 (only players and ragdolls write it), which keeps its obstacle avoidance from
  // running at all; the scene sets the guard's so the avoidance runs as it would.
  guard->current_speed = guard->loco.body_speed;
  if (!n[NOTE_ORDERED]) {
    if (ai_move_to(guard->ai_info, g_goal, HUMAN_SUB_RUN, 0, 2, nullptr) == AI_MOVE_IN_PLACE && human_has_path(guard))
      n[NOTE_ORDERED] = static_cast<int32_t>(g_frame);
    return;
  }
  if (!n[NOTE_ASKED_FRAME] && idler->move_request_object == guard->handle)
    n[NOTE_ASKED_FRAME] = static_cast<int32_t>(g_frame);
  if (idler->ai_info && idler->ai_info->custom.making_way) ++n[NOTE_MAKING_WAY];
  n[NOTE_OFF_LINE_MM] = std::max(n[NOTE_OFF_LINE_MM], mm(off_line(idler->position)));
  n[NOTE_CLOSEST_MM] = std::min(n[NOTE_CLOSEST_MM], mm(vector3_distance_xz(guard->position, idler->position)));
  n[NOTE_LAST_MM] = mm(vector3_distance_xz(guard->position, g_goal));
  n[NOTE_IDLER_MOVED_MM] = mm(vector3_distance_xz(idler->position, g_idler_at));
  if (!n[NOTE_ARRIVED_FRAME] && vector3_distance_xz(guard->position, g_goal) < 0.5f)
    n[NOTE_ARRIVED_FRAME] = static_cast<int32_t>(g_frame);
}

TEST_F(demo_game, a_civilian_idling_in_a_running_guards_way_steps_aside_and_the_guard_runs_past) {
  frame_time_us_ = FRAME_US;
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[NOTE_GUARD_FOUND], 1);
  ASSERT_EQ(n[NOTE_IDLER_PLACED], 1);
  ASSERT_GT(n[NOTE_ORDERED], 0) << "no path was planned";
  std::printf(
      "ordered %d, asked %d, making way %d frames, %d mm off the line at most, closest %d mm, arrived %d, "
      "%d mm from the goal, the civilian %d mm from his place\n",
      n[NOTE_ORDERED], n[NOTE_ASKED_FRAME], n[NOTE_MAKING_WAY], n[NOTE_OFF_LINE_MM], n[NOTE_CLOSEST_MM],
      n[NOTE_ARRIVED_FRAME], n[NOTE_LAST_MM], n[NOTE_IDLER_MOVED_MM]);
  EXPECT_GT(n[NOTE_ASKED_FRAME], n[NOTE_ORDERED]) << "the guard asked the civilian aside";
  EXPECT_GT(n[NOTE_MAKING_WAY], 0) << "the civilian's planner took up making way";
  // The make-way step is 2 m across the guard's heading at the ask; it takes him clear of the
  // line the guard runs along.
  EXPECT_GE(n[NOTE_IDLER_MOVED_MM], 1500) << "he stepped aside";
  EXPECT_GE(n[NOTE_OFF_LINE_MM], 750) << "off the guard's line";
  EXPECT_GT(n[NOTE_ARRIVED_FRAME], n[NOTE_ASKED_FRAME]) << "the guard ran past and arrived";
}

}  // namespace
}  // namespace bump_aside_game
