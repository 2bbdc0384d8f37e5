// The demo car parked on the foot mesh blocks the cells under it: a move probe from beside it
// toward its other side ends with kind 2 at the group of the car's own footprint. The player then
// drives it away (the input script "demo_drive.txt"), and once the car has gone the same probe
// crosses the place again within the obstacle and group passes' bounds.
#include <cmath>

#include "ai/navigation/nav_detour_footprints.h"
#include "ai/navigation/nav_detour_groups.h"
#include "ai/navigation/nav_obstacles.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/navigation/nav_walks.h"
#include "tests/game/demo_game.h"
#include "vehicles/interaction/vehicle_interaction.h"
#include "vehicles/vehicle.h"

namespace parked_car_game {
namespace {

constexpr uint32_t RUN_FRAMES = 700;
constexpr uint32_t THROTTLE_FRAME = 330;  // the script's first frame of W (content/demo/demo_drive.txt)
constexpr float PROBE_SIDE = 5.0f;        // the probe starts this far to the car's side
// Frames the passes get to free the cells once the car stands 10 m away: the obstacle pass looks at
// every obstacle within a few frames and the group pass regroups within a few more.
constexpr uint32_t FREED_WITHIN = 60;
constexpr float GONE_DISTANCE = 10.0f;

enum note : int {
  NOTE_CAR_FOUND,
  NOTE_START_ON_MESH,
  NOTE_FIRST_BLOCKED_FRAME,  // the first frame the probe ended with kind 2 at the car's group
  NOTE_KIND_BEFORE_THROTTLE,
  NOTE_CAR_GROUP,    // the group of kind 2 held the car's footprint
  NOTE_GONE_FRAME,   // the first frame the car stood 10 m from where it was parked
  NOTE_FREED_FRAME,  // the first frame after that the probe did not end with kind 2
  NOTE_KIND_AT_END,
};

uint32_t g_frame = 0;
vector3 g_start, g_parked;
float g_dx = 0.0f, g_dz = 0.0f;

// The group of the car's whole footprint, or null.
const nav_detour_group* car_group(const vehicle* car) {
  const nav_obstacle* o = nav_obstacle_from_handle(car->nav_obstacle);
  const nav_detour* d = o ? nav_detour_at(o->detour) : nullptr;
  return d && d->group != nav_detour_visited() ? d->group : nullptr;
}

int probe(const nav_detour_group** group) {
  nav_move_request r;
  r.start = g_start;
  r.start_cell = nav_find_nearest_cell(g_start, NAV_MESH_FOOT, nullptr, false, NAV_ALLOW_ALL, nullptr);
  if (!r.start_cell) return NAV_MOVE_UNDECIDED;
  r.dx = g_dx;
  r.dz = g_dz;
  nav_move_result m;
  nav_move_probe_fan(&m, r);
  *group = m.group;
  return m.kind;
}

void observe(float) {
  vehicle* car = vehicle_console_find("demo_car");
  if (!car) return;
  int32_t* n = g_demo.notes;
  ++g_frame;
  if (g_frame == 1) {
    n[NOTE_CAR_FOUND] = 1;
    g_parked = car->position;
    // Across the car from its right side to its left, level.
    const vector3 side = car->orientation.right;
    g_start = g_parked + side * PROBE_SIDE;
    g_dx = -2.0f * PROBE_SIDE * side.x;
    g_dz = -2.0f * PROBE_SIDE * side.z;
    n[NOTE_START_ON_MESH] =
        nav_find_nearest_cell(g_start, NAV_MESH_FOOT, nullptr, false, NAV_ALLOW_ALL, nullptr) ? 1 : 0;
  }
  const nav_detour_group* group = nullptr;
  const int kind = probe(&group);
  if (g_frame < THROTTLE_FRAME) {
    n[NOTE_KIND_BEFORE_THROTTLE] = kind;
    if (kind == NAV_MOVE_DETOUR && n[NOTE_FIRST_BLOCKED_FRAME] == 0) {
      n[NOTE_FIRST_BLOCKED_FRAME] = static_cast<int32_t>(g_frame);
      n[NOTE_CAR_GROUP] = group && group == car_group(car) ? 1 : 0;
    }
    return;
  }
  if (n[NOTE_GONE_FRAME] == 0 && vector3_distance_xz(car->position, g_parked) >= GONE_DISTANCE)
    n[NOTE_GONE_FRAME] = static_cast<int32_t>(g_frame);
  if (n[NOTE_GONE_FRAME] > 0 && n[NOTE_FREED_FRAME] == 0 && kind != NAV_MOVE_DETOUR)
    n[NOTE_FREED_FRAME] = static_cast<int32_t>(g_frame);
  n[NOTE_KIND_AT_END] = kind;
}

TEST_F(demo_game, the_parked_demo_car_blocks_its_cells_until_it_drives_away) {
  frame_time_us_ = 33333;
  input_ = "demo_drive.txt";
  const demo_result r = run(nullptr, RUN_FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[NOTE_CAR_FOUND], 1);
  ASSERT_EQ(n[NOTE_START_ON_MESH], 1) << "the probe starts beside the car on the foot mesh";
  ASSERT_GT(n[NOTE_FIRST_BLOCKED_FRAME], 0) << "the parked car never blocked the probe";
  EXPECT_EQ(n[NOTE_CAR_GROUP], 1) << "the probe stopped at the car's own group";
  EXPECT_EQ(n[NOTE_KIND_BEFORE_THROTTLE], NAV_MOVE_DETOUR) << "still blocked while it stands";
  ASSERT_GT(n[NOTE_GONE_FRAME], 0) << "the car never drove away";
  ASSERT_GT(n[NOTE_FREED_FRAME], 0) << "its cells stayed blocked";
  EXPECT_LE(n[NOTE_FREED_FRAME], n[NOTE_GONE_FRAME] + static_cast<int32_t>(FREED_WITHIN));
  EXPECT_NE(n[NOTE_KIND_AT_END], NAV_MOVE_DETOUR);
  std::printf("blocked from frame %d; the car 10 m away at frame %d; the probe free at frame %d\n",
              n[NOTE_FIRST_BLOCKED_FRAME], n[NOTE_GONE_FRAME], n[NOTE_FREED_FRAME]);
}

}  // namespace
}  // namespace parked_car_game
