// A soldier sent by `npc_drive_to` to the end of the demo road: it plans [goto vehicle, enter
// vehicle, drive to location], walks to the demo car and climbs in through the vehicle's entry
// while the player watches from the start, drives the road route and arrives within its arrival
// radius; `npc_leave_vehicle` brings it out again. With the player teleported 100 m away it boards
// at once. The frame of each step in the first run repeats in a second run.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ai/civilian/vehicle_use.h"
#include "ai/goals/goal_rules.h"
#include "ai/goals/vehicle_goals.h"
#include "ai/npc_ai_info.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/goal_table.h"
#include "ai/planner/plan_search.h"
#include "ai/planner/planner.h"
#include "ai/planner/world_state.h"
#include "ai/vehicle_actions/vehicle_catalogue.h"
#include "base/console.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "vehicles/interaction/vehicle_interaction.h"
#include "vehicles/vehicle.h"

namespace npc_vehicle_trip_game {
namespace {

constexpr uint32_t ORDER_FRAME = 30;
constexpr uint32_t FRAMES = 1500;
constexpr int32_t STAND_AFTER = 30;  // frames after getting out the soldier is looked at again
const vector3 DESTINATION{125.0f, 10.0f, -40.0f};
constexpr char FAR_AWAY[] = "teleport_player 170 11 -130";

enum note : int {
  NOTE_GUARD,
  NOTE_ORDERED,
  NOTE_PLAN_FRAME,
  NOTE_PLAN_LENGTH,
  NOTE_STEP_0,  // registry indices of the first plan's steps
  NOTE_STEP_1,
  NOTE_STEP_2,
  NOTE_WALKED_MM,        // how far the soldier walked before it sat in the car
  NOTE_CLIMB_FRAME,      // first frame seen climbing in (action state 7), 0 never
  NOTE_SEATED_FRAME,     // first frame seated (9)
  NOTE_DRIVE_FRAME,      // first frame the plan's head is the drive
  NOTE_ARRIVED_FRAME,    // the drive step ended
  NOTE_ARRIVED_MISS_MM,  // the car's horizontal distance from the destination then
  NOTE_LEAVE_FRAME,      // `npc_leave_vehicle` given
  NOTE_OUT_FRAME,        // the soldier no longer in the car
  NOTE_OUT_FROM_CAR_MM,  // its distance from the car's centre then
  NOTE_STANDS_MM,        // and STAND_AFTER frames later
  NOTE_MIN_MISS_MM,      // the car's nearest approach to the destination
  NOTE_CAR_MOVED_MM,
  NOTE_PLAYER_MM,  // the player's distance from the car at the order
};

object_handle g_guard = OBJECT_HANDLE_NONE;
bool g_far = false;
uint32_t g_frame = 0;
vector3 g_start;
vector3 g_car_start;
vector3 g_foot;  // the soldier's last place on foot before it boarded

int32_t mm(float metres) { return static_cast<int32_t>(std::lround(metres * 1000.0f)); }

int index_of(const ai_action* a) {
  const ai_action_registry& r = ai_actions();
  for (int i = 0; i < r.count; ++i)
    if (r.actions[i] == a) return i;
  return -1;
}

void order(npc* n, vehicle* car) {
  g_guard = n->handle;
  g_start = g_foot = n->position;
  g_car_start = car->position;
  char command[128];
  std::snprintf(command, sizeof command, "npc_drive_to 0x%x %.1f %.1f %.1f", n->handle, DESTINATION.x, DESTINATION.y,
                DESTINATION.z);
  console_execute(command);
  g_demo.notes[NOTE_ORDERED] = n->move_order.driving_active ? 1 : 0;
  // The scene plans the order's goal in the frame of the order, as the replan the order asks for
  // does in a later frame, so the steps start at the same frame whatever else replans then.
  const ai_goal* goal = ai_goals().goals[ai_goal_row_find("drive_to_location_goal")];
  ai_goal_context context = ai_goal_context_init(goal);
  if (ai_drive_to_location_before_planning(context, n))
    ai_plan_for_goal(&n->ai_info->planner, ai_compute_world_state(n), goal, context);
  if (const player* p = local_player_get())
    g_demo.notes[NOTE_PLAYER_MM] = mm(vector3_distance(p->position, car->position));
}

void note_plan(npc* n) {
  int32_t* notes = g_demo.notes;
  const ai_planner_state& p = n->ai_info->planner;
  if (notes[NOTE_PLAN_FRAME] || !p.plan || p.plan->action != ai_row_action("goto_vehicle_action")) return;
  notes[NOTE_PLAN_FRAME] = static_cast<int32_t>(g_frame);
  notes[NOTE_PLAN_LENGTH] = ai_plan_length(&p);
  for (int i = 0; i < 3; ++i) notes[NOTE_STEP_0 + i] = index_of(ai_plan_action_at(&p, i));
}

void note_boarding(npc* n, vehicle* car) {
  int32_t* notes = g_demo.notes;
  if (!notes[NOTE_SEATED_FRAME] && !notes[NOTE_CLIMB_FRAME] && n->vehicle_handle == OBJECT_HANDLE_NONE)
    g_foot = n->position;
  if (n->movement_state == HUMAN_ACTION_STATE_BOARDING && !notes[NOTE_CLIMB_FRAME])
    notes[NOTE_CLIMB_FRAME] = static_cast<int32_t>(g_frame);
  if (n->movement_state == HUMAN_ACTION_STATE_DRIVING && n->vehicle_handle == car->handle &&
      !notes[NOTE_SEATED_FRAME]) {
    notes[NOTE_SEATED_FRAME] = static_cast<int32_t>(g_frame);
    notes[NOTE_WALKED_MM] = mm(vector3_distance_xz(g_start, g_foot));
  }
}

void note_drive(npc* n, vehicle* car) {
  int32_t* notes = g_demo.notes;
  const int32_t miss = mm(vector3_distance_xz(car->position, DESTINATION));
  if (!notes[NOTE_MIN_MISS_MM] || miss < notes[NOTE_MIN_MISS_MM]) notes[NOTE_MIN_MISS_MM] = miss;
  notes[NOTE_CAR_MOVED_MM] = mm(vector3_distance_xz(car->position, g_car_start));
  const ai_plan_entry* head = n->ai_info->planner.plan;
  const bool driving = head && head->action == ai_actions().actions[1];
  if (driving && !notes[NOTE_DRIVE_FRAME]) notes[NOTE_DRIVE_FRAME] = static_cast<int32_t>(g_frame);
  if (notes[NOTE_DRIVE_FRAME] && !driving && !notes[NOTE_ARRIVED_FRAME] && !n->move_order.driving_active) {
    notes[NOTE_ARRIVED_FRAME] = static_cast<int32_t>(g_frame);
    notes[NOTE_ARRIVED_MISS_MM] = miss;
  }
}

void note_leaving(npc* n, vehicle* car) {
  int32_t* notes = g_demo.notes;
  // Told to leave as the drive ends: with nothing else to do it would stand up on its own.
  if (notes[NOTE_ARRIVED_FRAME] && !notes[NOTE_LEAVE_FRAME]) {
    char command[64];
    std::snprintf(command, sizeof command, "npc_leave_vehicle 0x%x", n->handle);
    console_execute(command);
    notes[NOTE_LEAVE_FRAME] = static_cast<int32_t>(g_frame);
  }
  if (notes[NOTE_LEAVE_FRAME] && !notes[NOTE_OUT_FRAME] && n->vehicle_handle == OBJECT_HANDLE_NONE) {
    notes[NOTE_OUT_FRAME] = static_cast<int32_t>(g_frame);
    notes[NOTE_OUT_FROM_CAR_MM] = mm(vector3_distance_xz(n->position, car->position));
  }
  if (notes[NOTE_OUT_FRAME] && g_frame == static_cast<uint32_t>(notes[NOTE_OUT_FRAME] + STAND_AFTER))
    notes[NOTE_STANDS_MM] = mm(vector3_distance_xz(n->position, car->position));
}

void observe(float) {
  ++g_frame;
  if (g_frame == 2) {
    demo_guards_at_peace();
    // The guard took the player for its enemy before the peace: it would chase him by car once he is
    // far away, and this scene sends it on its trip by order alone.
    if (npc* guard = demo_guard()) ai_npc_flag_set(guard, AI_NF_NO_CHASE, true);
  }
  if (g_frame == 5 && g_far) console_execute(FAR_AWAY);
  vehicle* car = vehicle_console_find("demo_car");
  npc* n = g_guard != OBJECT_HANDLE_NONE ? npc_from_handle(g_guard) : demo_guard();
  if (!car || !n || !n->ai_info) return;
  g_demo.notes[NOTE_GUARD] = 1;
  demo_guard_hold_fire(n);
  if (g_frame == ORDER_FRAME) order(n, car);
  if (g_frame < ORDER_FRAME) return;
  if (std::getenv("ZVK_TRIP_TRACE") && g_frame % 30 == 0) {
    const ai_planner_state& p = n->ai_info->planner;
    std::fprintf(stderr, "trip %u: goal %s head %s state %d veh 0x%x\n", g_frame,
                 p.current_goal ? p.current_goal->display_name : "-", p.plan ? p.plan->action->display_name : "-",
                 n->movement_state, n->vehicle_handle);
  }
  note_plan(n);
  note_boarding(n, car);
  note_drive(n, car);
  note_leaving(n, car);
}

class npc_vehicle_trip_game : public demo_game {
 protected:
  demo_result run_trip(bool far) {
    g_far = far;
    g_frame = 0;
    g_guard = OBJECT_HANDLE_NONE;
    return run(nullptr, FRAMES, observe);
  }
  void print(const char* name, const demo_result& r) {
    const int32_t* n = r.notes;
    std::printf(
        "%s: plan at %d (%d steps: %d %d %d), climbing %d, seated %d after %d mm on foot, drive %d, arrived %d "
        "%d mm off (nearest %d, car moved %d), leave %d, out %d at %d mm from the car, then %d mm\n",
        name, n[NOTE_PLAN_FRAME], n[NOTE_PLAN_LENGTH], n[NOTE_STEP_0], n[NOTE_STEP_1], n[NOTE_STEP_2],
        n[NOTE_CLIMB_FRAME], n[NOTE_SEATED_FRAME], n[NOTE_WALKED_MM], n[NOTE_DRIVE_FRAME], n[NOTE_ARRIVED_FRAME],
        n[NOTE_ARRIVED_MISS_MM], n[NOTE_MIN_MISS_MM], n[NOTE_CAR_MOVED_MM], n[NOTE_LEAVE_FRAME], n[NOTE_OUT_FRAME],
        n[NOTE_OUT_FROM_CAR_MM], n[NOTE_STANDS_MM]);
  }
};

TEST_F(npc_vehicle_trip_game, a_soldier_walks_to_the_demo_car_boards_drives_the_road_and_gets_out) {
  frame_time_us_ = 33333;
  const demo_result a = run_trip(false);
  ASSERT_EQ(a.exit_code, 0);
  print("watched", a);
  const int32_t* n = a.notes;
  ASSERT_EQ(n[NOTE_GUARD], 1);
  ASSERT_EQ(n[NOTE_ORDERED], 1);
  ASSERT_GT(n[NOTE_PLAN_FRAME], 0) << "no boarding plan";
  EXPECT_EQ(n[NOTE_PLAN_LENGTH], 3);
  EXPECT_EQ(n[NOTE_STEP_0], ai_action_row_find("goto_vehicle_action"));
  EXPECT_EQ(n[NOTE_STEP_1], ai_action_row_find("enter_vehicle_action"));
  EXPECT_EQ(n[NOTE_STEP_2], ai_action_row_find("drive_to_location_action"));
  // The player watches from the start: the soldier walks and climbs in through the entry.
  EXPECT_LT(n[NOTE_PLAYER_MM], 60000);
  EXPECT_GT(n[NOTE_WALKED_MM], 2000);
  EXPECT_GT(n[NOTE_CLIMB_FRAME], 0);
  ASSERT_GT(n[NOTE_SEATED_FRAME], n[NOTE_CLIMB_FRAME]);
  ASSERT_GT(n[NOTE_DRIVE_FRAME], n[NOTE_SEATED_FRAME]);
  ASSERT_GT(n[NOTE_ARRIVED_FRAME], n[NOTE_DRIVE_FRAME]) << "never arrived";
  EXPECT_LT(n[NOTE_ARRIVED_MISS_MM], 3500);  // the arrival radius, and the car's own length ahead
  ASSERT_GT(n[NOTE_OUT_FRAME], n[NOTE_LEAVE_FRAME]) << "never got out";
  EXPECT_LT(n[NOTE_OUT_FROM_CAR_MM], 4000);  // beside its door
  EXPECT_GT(n[NOTE_STANDS_MM], 0);
  EXPECT_LT(n[NOTE_STANDS_MM], 4000);  // and still there
  const demo_result b = run_trip(false);
  for (int i : {NOTE_PLAN_FRAME, NOTE_CLIMB_FRAME, NOTE_SEATED_FRAME, NOTE_DRIVE_FRAME, NOTE_ARRIVED_FRAME,
                NOTE_LEAVE_FRAME, NOTE_OUT_FRAME})
    EXPECT_EQ(b.notes[i], n[i]) << i;
}

TEST_F(npc_vehicle_trip_game, with_the_player_100_m_away_the_soldier_boards_at_once) {
  frame_time_us_ = 33333;
  const demo_result a = run_trip(true);
  ASSERT_EQ(a.exit_code, 0);
  print("unwatched", a);
  const int32_t* n = a.notes;
  ASSERT_EQ(n[NOTE_ORDERED], 1);
  EXPECT_GT(n[NOTE_PLAYER_MM], 60000);
  ASSERT_GT(n[NOTE_PLAN_FRAME], 0);
  ASSERT_GT(n[NOTE_SEATED_FRAME], 0);
  EXPECT_EQ(n[NOTE_CLIMB_FRAME], 0) << "it climbed in";
  EXPECT_LT(n[NOTE_WALKED_MM], 500);
  EXPECT_LE(n[NOTE_SEATED_FRAME], n[NOTE_PLAN_FRAME] + 5);
  EXPECT_GT(n[NOTE_DRIVE_FRAME], 0);
}

}  // namespace
}  // namespace npc_vehicle_trip_game
