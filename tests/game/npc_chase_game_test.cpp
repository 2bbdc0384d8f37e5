// A car chase: the player plays the demo drive ("demo_drive.txt": into the demo car, along the demo
// road, brake, out), while a soldier seated in a second car behind him is given the player as its
// chase target by `npc_chase`. It plans "chase target in vehicle", drives after the player's car
// aiming ahead of it while it moves, and once the player is out on foot and the unarmed chaser, not
// bound to its vehicle, comes within 20 m of him, it ends the chase. The frames of the steps in the
// first run repeat in a second.
#include <cmath>
#include <cstdio>

#include "ai/goals/goal_rules.h"
#include "ai/npc_ai_info.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/planner.h"
#include "ai/population/human_spawn.h"
#include "ai/population/vehicle_spawn.h"
#include "ai/vehicle_actions/chase.h"
#include "ai/vehicle_actions/vehicle_catalogue.h"
#include "base/console.h"
#include "characters/character_table.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/teams.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "vehicles/interaction/vehicle_interaction.h"
#include "vehicles/tables/vehicle_tables.h"
#include "vehicles/vehicle.h"

namespace npc_chase_game {
namespace {

constexpr uint32_t FRAMES = 1100;
constexpr uint32_t SPAWN_FRAME = 250;  // the player sits in the demo car by then
constexpr float BEHIND = 30.0f;
constexpr float LEAD_AWAY = 5.0f;  // farther than a frame's move from the car

enum note : int {
  NOTE_SPAWNED,
  NOTE_SEATED,        // the soldier sits in the second car's driver's seat
  NOTE_CHASE_FRAME,   // first frame the plan's head is the chase
  NOTE_LEAD_FRAMES,   // frames the chase chose a point of its own while the player's car moved
  NOTE_AHEAD_FRAMES,  // of those, frames the point lay ahead of the car
  NOTE_MOVING_FRAMES,
  NOTE_OUT_FRAME,  // the player no longer in the demo car
  NOTE_END_FRAME,  // the chase step ended after that
  NOTE_END_MM,     // the chaser's car from the player then
  NOTE_SUSPENDED,  // the chase was suspended then
  NOTE_CHASER_MOVED_MM,
};

object_handle g_chaser = OBJECT_HANDLE_NONE;
object_handle g_car = OBJECT_HANDLE_NONE;
object_handle g_guard = OBJECT_HANDLE_NONE;
vector3 g_car_start;
vector3 g_last_destination;
uint32_t g_frame = 0;

int32_t mm(float metres) { return static_cast<int32_t>(std::lround(metres * 1000.0f)); }

void spawn_chaser(vehicle* demo) {
  // The second car stands behind the demo car facing the way it does, so the soldier at its wheel
  // has the player ahead of him in his view from the start.
  vehicle_spawn_request r;
  vehicle_spawn_request_init(&r);
  r.vehicle_type = vehicle_info_find("demo_car");
  r.position = demo->position - demo->orientation.forward * BEHIND + vector3{0.0f, 0.5f, 0.0f};
  r.orientation = demo->orientation;
  r.flags = VEHICLE_SPAWN_EXACT;
  if (vehicle_spawn_request_run(&r) == 0) g_car = r.vehicle;
  vehicle* car = vehicle_from_handle(g_car);
  if (!car) return;
  g_demo.notes[NOTE_SPAWNED] = 1;
  g_car_start = car->position;
  g_chaser = human_spawn_fill_vehicle_seat(character_info_find("zvk_demo_soldier"), g_car, 0);
  npc* n = npc_from_handle(g_chaser);
  if (!n || !n->ai_info) return;
  g_demo.notes[NOTE_SEATED] = car->driver_handle == n->handle;
  char line[64];
  std::snprintf(line, sizeof line, "npc_chase 0x%x player", n->handle);
  console_execute(line);
}

void note_chase(npc* n, vehicle* car, vehicle* demo, const player* p) {
  int32_t* notes = g_demo.notes;
  const ai_action* chase = ai_row_action("chase_target_in_vehicle_action");
  const bool chasing = n->ai_info->planner.plan && n->ai_info->planner.plan->action == chase;
  if (chasing && !notes[NOTE_CHASE_FRAME]) notes[NOTE_CHASE_FRAME] = static_cast<int32_t>(g_frame);
  notes[NOTE_CHASER_MOVED_MM] = mm(vector3_distance_xz(car->position, g_car_start));
  const bool player_in_car = p->vehicle_handle == demo->handle;
  if (chasing && player_in_car && vector3_length(demo->linear_velocity) > 5.0f) {
    // Between new route points the chase drives on toward the car itself (seen here after the frame's
    // move, a metre or two behind it); a point of its own is the lead through the intercept.
    ++notes[NOTE_MOVING_FRAMES];
    // Only a point picked on this frame counts: the task keeps the last destination of an earlier
    // chase step until the new one drives.
    const vector3 destination = n->ai_info->vehicle_task.chase_destination;
    const bool picked = vector3_distance_squared(destination, g_last_destination) > 0.0f;
    const vector3 ahead = destination - demo->position;
    if (picked && vector3_length(ahead) > LEAD_AWAY) {
      ++notes[NOTE_LEAD_FRAMES];
      if (vector3_dot(ahead, demo->linear_velocity) > 0.0f) ++notes[NOTE_AHEAD_FRAMES];
    }
  }
  g_last_destination = n->ai_info->vehicle_task.chase_destination;
  if (!player_in_car && notes[NOTE_CHASE_FRAME] && !notes[NOTE_OUT_FRAME])
    notes[NOTE_OUT_FRAME] = static_cast<int32_t>(g_frame);
  if (notes[NOTE_OUT_FRAME] && !chasing && !notes[NOTE_END_FRAME]) {
    notes[NOTE_END_FRAME] = static_cast<int32_t>(g_frame);
    notes[NOTE_END_MM] = mm(vector3_distance(car->position, p->position));
    notes[NOTE_SUSPENDED] = ai_planner_action_suspended(&n->ai_info->planner, chase);
  }
}

// The VIZ and the Vururedo at peace for the run (each game start restores the table's attitudes):
// the Vururedo fighters who come up along the road, allies of the player, neither shoot at the
// soldier nor become his own target, which his chase goal judges in place of the player.
void fighters_at_peace() {
  if (team_get_attitude(TEAM_VIZ, TEAM_VURUREDO) != ATTITUDE_NONE)
    team_set_attitude(TEAM_VIZ, ATTITUDE_NONE, TEAM_VURUREDO);
}

void observe(float) {
  ++g_frame;
  // The guard is held by its handle for the whole run: off its place it is no longer found there,
  // and free it fights the Korid player, so his allied fighters come and the chaser takes one of
  // them, who may fall, for its target in place of the player.
  if (g_frame == 2) {
    npc* found = demo_guard();
    g_guard = found ? found->handle : OBJECT_HANDLE_NONE;
    if (found) ai_npc_flag_set(found, AI_NF_NO_CHASE, true);
  }
  npc* guard = npc_from_handle(g_guard);
  demo_guard_hold_fire(guard);
  fighters_at_peace();
  vehicle* demo = vehicle_console_find("demo_car");
  const player* p = local_player_get();
  if (!demo || !p) return;
  if (g_frame == SPAWN_FRAME) spawn_chaser(demo);
  npc* n = npc_from_handle(g_chaser);
  vehicle* car = vehicle_from_handle(g_car);
  if (!n || !n->ai_info || !car) return;
  note_chase(n, car, demo, p);
}

class npc_chase_game : public demo_game {
 protected:
  demo_result run_chase() {
    g_frame = 0;
    g_chaser = g_car = g_guard = OBJECT_HANDLE_NONE;
    frame_time_us_ = 33333;
    input_ = "demo_drive.txt";
    return run(nullptr, FRAMES, observe);
  }
};

TEST_F(npc_chase_game, a_soldier_chases_the_players_car_and_ends_near_him_on_foot) {
  const demo_result a = run_chase();
  ASSERT_EQ(a.exit_code, 0);
  const int32_t* n = a.notes;
  std::printf(
      "chase: spawned %d seated %d, chasing at %d, leading %d (%d ahead) of %d frames, player out %d, ended %d "
      "at %d mm (suspended %d), chaser moved %d mm\n",
      n[NOTE_SPAWNED], n[NOTE_SEATED], n[NOTE_CHASE_FRAME], n[NOTE_LEAD_FRAMES], n[NOTE_AHEAD_FRAMES],
      n[NOTE_MOVING_FRAMES], n[NOTE_OUT_FRAME], n[NOTE_END_FRAME], n[NOTE_END_MM], n[NOTE_SUSPENDED],
      n[NOTE_CHASER_MOVED_MM]);
  ASSERT_EQ(n[NOTE_SPAWNED], 1);
  ASSERT_EQ(n[NOTE_SEATED], 1);
  ASSERT_GT(n[NOTE_CHASE_FRAME], static_cast<int32_t>(SPAWN_FRAME)) << "no chase planned";
  EXPECT_GT(n[NOTE_CHASER_MOVED_MM], 20000);
  EXPECT_GT(n[NOTE_MOVING_FRAMES], 0);
  EXPECT_GT(n[NOTE_LEAD_FRAMES], 0) << "it leads the moving car";
  EXPECT_EQ(n[NOTE_AHEAD_FRAMES], n[NOTE_LEAD_FRAMES]) << "always ahead of it";
  ASSERT_GT(n[NOTE_END_FRAME], n[NOTE_OUT_FRAME]) << "the chase never ended";
  EXPECT_LT(n[NOTE_END_MM], 20000);
  EXPECT_EQ(n[NOTE_SUSPENDED], 1);
  const demo_result b = run_chase();
  for (int i : {NOTE_CHASE_FRAME, NOTE_LEAD_FRAMES, NOTE_AHEAD_FRAMES, NOTE_OUT_FRAME, NOTE_END_FRAME, NOTE_END_MM})
    EXPECT_EQ(b.notes[i], n[i]) << i;
}

}  // namespace
}  // namespace npc_chase_game
