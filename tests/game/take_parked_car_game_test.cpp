// A pedestrian takes a parked car in the running demo, at 1/30 s frames. The scene lays a vehicle
// spawn node beside the south leg of the western road as a zone file lays it (a handle of the
// zone's own, its spawn group listing the civilians' sedan), so that the node parks its car there,
// and an ambient civilian a few metres off, facing away from the car; the player stands close by.
// The ambient vehicle director picks the civilian to take the car; the civilian walks to it and
// boards it as its driver through the "goto vehicle" and "enter vehicle" steps, becomes an ambient
// rider, and drives off along the roads. Bounds, not exact frames, and two runs give the same frames.
#include <cmath>
#include <cstdio>

#include "ai/civilian/ambient_console.h"
#include "ai/civilian/ambient_vehicle_director.h"
#include "ai/npc_ai_info.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/planner.h"
#include "base/console.h"
#include "base/matrix.h"
#include "physics/queries.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "vehicles/interaction/vehicle_interaction.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/path_road.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/object.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr uint32_t RUN_FRAMES = 2400;  // 80 s
constexpr int AWAY_FRAME = 10;
constexpr int LAY_FRAME = 20;
constexpr int TAKER_FRAME = 100;
constexpr int SAMPLE_EVERY = 30;
// On the east side of the western road's southern leg (which runs through x 10..16 there), facing
// north toward the bend; the civilian stands ahead and to the right of the car, and a character
// is placed facing +z, so it faces away from the car.
constexpr float PARK_X = 19.0f, PARK_Z = -190.0f;
constexpr float PLAYER_X = 35.0f, PLAYER_Z = -196.0f;
const vector3 TAKER_OFFSET{6.0f, 0.0f, 5.0f};
const vector3 WALKER_AWAY{76, 10, -152};
constexpr uint32_t NODE_SERIAL = 0x0f01;
constexpr float LEFT_METRES = 30.0f;

enum note : int {
  NOTE_FRAME,
  NOTE_NODE_LAID,
  NOTE_CAR_FRAME,     // the node's car stands parked
  NOTE_CAR_CIVILIAN,  // of a civilian type
  NOTE_TAKER_PLACED,
  NOTE_PICKED_FRAME,  // the director gave the civilian the take-vehicle task
  NOTE_PICKED_CAR,    // for the node's car
  NOTE_PICKED_MM,     // the civilian's distance to the car then
  NOTE_WALKED_MM,     // the civilian's way on foot from then until it sits in the car
  NOTE_LONGEST_STEP_MM,
  NOTE_GOTO_FRAME,    // the civilian's step is "goto vehicle"
  NOTE_ENTER_FRAME,   // ... "enter vehicle"
  NOTE_TAKE_FRAME,    // ... the take-vehicle step that ends the scene
  NOTE_ENTER_MM,      // the civilian's distance to the car then
  NOTE_DRIVER_FRAME,  // the civilian sits in the driver's seat
  NOTE_RIDER_FRAME,   // ... marked an ambient rider, the task released
  NOTE_DRIVE_FRAME,   // its step is the ambient drive
  NOTE_LEFT_FRAME,    // the car stands farther than 30 m from the node
  NOTE_SAMPLES,       // samples once the car left its place
  NOTE_OFF_ROAD,
  NOTE_FARTHEST_M,     // the car's farthest distance from the node
  NOTE_OTHERS_PICKED,  // anyone else the director gave a task
  NOTE_STILL_DRIVER,   // the civilian drives at the end
  NOTE_END,
};
static_assert(NOTE_END <= DEMO_NOTES);

object_handle g_node = OBJECT_HANDLE_NONE;
object_handle g_taker = OBJECT_HANDLE_NONE;
object_handle g_car = OBJECT_HANDLE_NONE;  // the node forgets its car once it is taken
vector3 g_park;
vector3 g_taker_last;

const ai_action* action_named(const char* name) {
  const int index = ai_action_row_find(name);
  return index >= 0 ? ai_actions().actions[index] : nullptr;
}

float ground_at(float x, float z) {
  float y = 10.0f;
  terrain_height_at(x, z, true, &y, nullptr);
  return y;
}

// The node as a zone file lays it: a handle of the zone's own (bits 16..23 below 128), not one
// given out at run time.
object_handle lay_node(const vector3& at) {
  world& w = world_main();
  const world_zone* zone = zone_from_position(&w, at);
  if (!zone) return OBJECT_HANDLE_NONE;
  const object_handle handle = static_cast<object_handle>(zone->zone_id >> 8) << 24 | NODE_SERIAL;
  object* o = object_create_with_handle(&w, object_type_id("object_vehicle_spawn_node"), handle, OBJECT_HANDLE_NONE);
  if (!o) return OBJECT_HANDLE_NONE;
  o->flags_b |= OBJECT_B_FIXED_HANDLE;
  prop_block block;
  matrix33 facing;
  matrix33_rotation_y(facing, 0.0f);
  prop_block_set_transform(&block, pk_op, at, facing);
  prop_block_add_string("demo_civilian_cars", &block, pk_spawn_set);
  const bool added = object_add_to_world(&w, o, &block);
  prop_block_free(&block);
  if (!added) {
    object_discard(&w, o);
    return OBJECT_HANDLE_NONE;
  }
  return handle;
}

int32_t mm(float metres) { return static_cast<int32_t>(std::lround(metres * 1000.0f)); }

int step_is(npc* n, const char* name) {
  return n && n->ai_info && ai_plan_action_at(&n->ai_info->planner, 0) == action_named(name);
}

void first(int32_t* slot, int frame, bool now) {
  if (now && *slot == 0) *slot = frame;
}

void note_others(int32_t* n) {
  const ambient_vehicle_director_state& d = ambient_vehicle_director();
  for (int i = 0; i < d.participant_count; ++i)
    if (d.participants[i].npc != g_taker) n[NOTE_OTHERS_PICKED] = 1;
}

// The take-vehicle step runs and ends within one planner tick: the executor tells of it.
void listen(const npc* owner, const ai_action* action, int, int) {
  if (owner && owner->handle == g_taker && action == action_named("ambient_take_vehicle_action"))
    first(&g_demo.notes[NOTE_TAKE_FRAME], g_demo.notes[NOTE_FRAME], true);
}

void observe(float) {
  int32_t* n = g_demo.notes;
  const int frame = ++n[NOTE_FRAME];
  if (frame == 1) ai_phase_listener_set(listen);
  demo_guards_at_peace();
  if (frame == AWAY_FRAME) {
    char command[96];
    std::snprintf(command, sizeof command, "teleport_player %g %g %g 270", PLAYER_X,
                  ground_at(PLAYER_X, PLAYER_Z) + 0.5f, PLAYER_Z);
    console_execute(command);
  }
  const vector3 park{PARK_X, ground_at(PARK_X, PARK_Z), PARK_Z};
  if (frame == LAY_FRAME) {
    // The demo walker stands parked across the western road; the scene moves it off the road.
    if (vehicle* walker = vehicle_console_find("demo_walker"))
      walker->set_transform(WALKER_AWAY, walker->orientation, true);
    g_node = lay_node(park);
    n[NOTE_NODE_LAID] = g_node != OBJECT_HANDLE_NONE;
  }
  const object_vehicle_spawn_node* node = vehicle_spawn_node_from_object(object_from_handle(g_node));
  if (node && g_car == OBJECT_HANDLE_NONE && vehicle_from_handle(node->vehicle)) {
    g_car = node->vehicle;
    g_park = node->position;
    const vehicle* parked = vehicle_from_handle(g_car);
    n[NOTE_CAR_FRAME] = frame;
    n[NOTE_CAR_CIVILIAN] = parked->info && parked->info->default_team == TEAM_CIVILIAN;
  }
  vehicle* car = vehicle_from_handle(g_car);
  if (frame == TAKER_FRAME) {
    const vector3 at = park + TAKER_OFFSET;
    g_taker = demo_npc_place("zvk_demo_civilian", {at.x, ground_at(at.x, at.z), at.z});
    n[NOTE_TAKER_PLACED] = npc_make_ambient(npc_from_handle(g_taker));
  }
  npc* taker = npc_from_handle(g_taker);
  if (!taker || !taker->ai_info || !car) return;
  note_others(n);
  const ambient_vehicle_task& task = taker->ai_info->ambient_task;
  if (task.role == AMBIENT_ROLE_TAKE_VEHICLE && !n[NOTE_PICKED_FRAME]) {
    n[NOTE_PICKED_FRAME] = frame;
    n[NOTE_PICKED_CAR] = task.vehicle == car->handle;
    n[NOTE_PICKED_MM] = mm(vector3_distance_xz(taker->position, car->position));
    g_taker_last = taker->position;
  }
  const bool driving = car->driver_handle == taker->handle;
  if (n[NOTE_PICKED_FRAME] && !n[NOTE_DRIVER_FRAME] && !driving) {
    const int32_t step = mm(vector3_distance_xz(taker->position, g_taker_last));
    n[NOTE_WALKED_MM] += step;
    if (step > n[NOTE_LONGEST_STEP_MM]) n[NOTE_LONGEST_STEP_MM] = step;
    g_taker_last = taker->position;
  }
  first(&n[NOTE_GOTO_FRAME], frame, step_is(taker, "goto_vehicle_action"));
  if (step_is(taker, "enter_vehicle_action") && !n[NOTE_ENTER_FRAME]) {
    n[NOTE_ENTER_FRAME] = frame;
    n[NOTE_ENTER_MM] = mm(vector3_distance_xz(taker->position, car->position));
  }
  first(&n[NOTE_DRIVER_FRAME], frame, driving);
  first(&n[NOTE_RIDER_FRAME], frame,
        driving && (taker->ai_info->pedestrian.flags & AI_PED_VEHICLE_RIDER) && task.role == AMBIENT_ROLE_RELEASED);
  first(&n[NOTE_DRIVE_FRAME], frame, driving && step_is(taker, "ambient_veh_drive_action"));
  const float away = vector3_distance_xz(car->position, g_park);
  if (away > static_cast<float>(n[NOTE_FARTHEST_M])) n[NOTE_FARTHEST_M] = static_cast<int32_t>(away);
  first(&n[NOTE_LEFT_FRAME], frame, away > LEFT_METRES);
  if (n[NOTE_LEFT_FRAME] && (frame - n[NOTE_LEFT_FRAME]) % SAMPLE_EVERY == 0) {
    ++n[NOTE_SAMPLES];
    if (!path_road_find_under(car->position)) ++n[NOTE_OFF_ROAD];
  }
  n[NOTE_STILL_DRIVER] = driving;
}

class take_parked_car_game : public demo_game {};

// The car drives north round the bend, east and north up the eastern road toward a road point more
// than 300 m from the player.
TEST_F(take_parked_car_game, a_pedestrian_takes_the_parked_car_and_drives_it_off_along_the_road) {
  frame_time_us_ = 33333;
  const demo_result a = run(nullptr, RUN_FRAMES, observe);
  ASSERT_EQ(a.exit_code, 0);
  const int32_t* n = a.notes;
  ASSERT_EQ(n[NOTE_NODE_LAID], 1);
  ASSERT_GT(n[NOTE_CAR_FRAME], 0) << "the node parked its car";
  EXPECT_LE(n[NOTE_CAR_FRAME], LAY_FRAME + 30);
  EXPECT_EQ(n[NOTE_CAR_CIVILIAN], 1);
  ASSERT_EQ(n[NOTE_TAKER_PLACED], 1);
  // Picked on one of the director's ticks (every 250..500 ms, a scene kind at random each time),
  // not before the first scene's 4 s.
  ASSERT_GT(n[NOTE_PICKED_FRAME], 0) << "the director picked the civilian";
  EXPECT_GE(n[NOTE_PICKED_FRAME], 120);
  EXPECT_LE(n[NOTE_PICKED_FRAME], TAKER_FRAME + 300);
  EXPECT_EQ(n[NOTE_PICKED_CAR], 1);
  EXPECT_EQ(n[NOTE_OTHERS_PICKED], 0);
  // It walks to the car ("goto vehicle" from its place 8 m off, then the entry's walk to the door)
  // and climbs in, within 20 s of the pick; no step of the way is a jump.
  ASSERT_GT(n[NOTE_GOTO_FRAME], 0);
  EXPECT_LE(n[NOTE_GOTO_FRAME] - n[NOTE_PICKED_FRAME], 30);
  ASSERT_GT(n[NOTE_ENTER_FRAME], n[NOTE_GOTO_FRAME]);
  EXPECT_LT(n[NOTE_ENTER_MM], n[NOTE_PICKED_MM] - 1000);
  EXPECT_GT(n[NOTE_WALKED_MM], 3000);
  EXPECT_LT(n[NOTE_LONGEST_STEP_MM], 1000);
  ASSERT_GT(n[NOTE_DRIVER_FRAME], n[NOTE_ENTER_FRAME]) << "the civilian sat in the driver's seat";
  EXPECT_LE(n[NOTE_DRIVER_FRAME] - n[NOTE_PICKED_FRAME], 600);
  // Aboard, the take-vehicle step ends the task and marks it an ambient rider; its drive follows.
  EXPECT_GE(n[NOTE_TAKE_FRAME], n[NOTE_ENTER_FRAME]);
  ASSERT_GE(n[NOTE_RIDER_FRAME], n[NOTE_DRIVER_FRAME]);
  EXPECT_LE(n[NOTE_RIDER_FRAME] - n[NOTE_DRIVER_FRAME], 30);
  ASSERT_GE(n[NOTE_DRIVE_FRAME], n[NOTE_RIDER_FRAME]);
  EXPECT_LE(n[NOTE_DRIVE_FRAME] - n[NOTE_RIDER_FRAME], 30);
  // The car leaves its place within 10 s and keeps to the roads, more than 100 m away.
  ASSERT_GT(n[NOTE_LEFT_FRAME], n[NOTE_DRIVE_FRAME]);
  EXPECT_LE(n[NOTE_LEFT_FRAME] - n[NOTE_DRIVE_FRAME], 300);
  EXPECT_GE(n[NOTE_SAMPLES], 40);
  EXPECT_EQ(n[NOTE_OFF_ROAD], 0);
  EXPECT_GT(n[NOTE_FARTHEST_M], 100);
  EXPECT_EQ(n[NOTE_STILL_DRIVER], 1);
  const demo_result b = run(nullptr, RUN_FRAMES, observe);
  ASSERT_EQ(b.exit_code, 0);
  for (int i : {NOTE_CAR_FRAME, NOTE_PICKED_FRAME, NOTE_GOTO_FRAME, NOTE_ENTER_FRAME, NOTE_TAKE_FRAME,
                NOTE_DRIVER_FRAME, NOTE_RIDER_FRAME, NOTE_DRIVE_FRAME, NOTE_LEFT_FRAME, NOTE_FARTHEST_M})
    EXPECT_EQ(b.notes[i], n[i]) << i;
}

}  // namespace
