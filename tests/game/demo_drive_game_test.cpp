// The demo drive as a player plays it, from the input script "demo_drive.txt" on the driven clock:
// he walks up to the demo car, the use key takes him round to the left door, in and behind the
// wheel with the door shut again; W drives the car off its place along the south side of the demo
// road, through the tower's restricted area, W with A turns it left over the north-south road, S
// brings it to rest and the use key takes him out by the left door again. Two runs end at the same
// place to the millimetre.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "camera/camera_controller.h"
#include "characters/human.h"
#include "characters/human_locomotion.h"
#include "characters/player.h"
#include "script/script_events.h"
#include "tests/game/demo_game.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/automobile/drive_train.h"
#include "vehicles/interaction/interaction_state.h"
#include "vehicles/interaction/occupant_dispatch.h"
#include "vehicles/interaction/vehicle_interaction.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_state.h"
#include "world/level_objects/path_road.h"
#include "world/level_objects/restricted_area.h"
#include "world/player_services.h"

namespace {

constexpr uint32_t RUN_FRAMES = 700;
constexpr int THROTTLE_FRAME = 330;  // the script's frames (content/demo/demo_drive.txt)
constexpr int STEER_FRAME = 450;
constexpr int BRAKE_FRAME = 510;
constexpr int USE_OUT_FRAME = 590;
constexpr int SEATED_CHECK = 40;  // frames seated before the seat is looked at
constexpr int STATES_MAX = 10;
constexpr float MAX_SPEED = 40.2336f;

enum note : int {
  NOTE_START_WHEELS,  // wheels on the ground before anything was pressed
  NOTE_START_ENGINE,
  NOTE_DOOR_OPEN_MAX,  // thousandths, while getting in
  NOTE_SEATED_FRAME,
  NOTE_SEATED_DOOR,  // thousandths, SEATED_CHECK frames after seating
  NOTE_SEATED_DRIVER,
  NOTE_SEATED_ENGINE,
  NOTE_SEATED_CAMERA_ON_CAR,
  NOTE_TOP_SPEED_MM,  // mm/s
  NOTE_SPEED_AT_STEER_MM,
  NOTE_FEWEST_WHEELS,  // under throttle on the flat
  NOTE_TURN_DEG,       // heading turned between the steering's start and the brake
  NOTE_ROAD_UNDER,     // frames the car stood over the demo road
  NOTE_ENTERED_AREA,   // event 23 raised, and the player count then
  NOTE_COUNT_ENTERED,
  NOTE_LEFT_AREA,  // event 24 raised, and the player count then
  NOTE_COUNT_LEFT,
  NOTE_STOP_FRAMES,  // frames from the brake to below 0.1 m/s
  NOTE_ON_FOOT,
  NOTE_FROM_EXIT_MM,
  NOTE_OCCUPIED_AT_END,
  NOTE_ENGINE_AT_END,
  NOTE_X_MM,
  NOTE_Z_MM,
  NOTE_CAR_X_MM,
  NOTE_CAR_Z_MM,
  NOTE_STATE_COUNT,
  NOTE_STATES,
  NOTE_END = NOTE_STATES + STATES_MAX,
};
static_assert(NOTE_END <= DEMO_NOTES);

struct drive_run {
  int frame = 0;
  int last_state = -1;
  int events_seen = 0;
  vector3 steer_forward;
};
drive_run g_run;

int32_t mm(float metres) { return static_cast<int32_t>(std::lround(metres * 1000.0f)); }

vector3 waypoint_at(vehicle* v, const char* name) {
  const vehicle_interaction_info* info = vehicle_interaction_info_of(v);
  for (int i = 0; info && i < info->waypoint_count; ++i) {
    if (std::strcmp(info->waypoints[i].name, name) != 0) continue;
    vector3 p{};
    matrix33 m;
    interaction_waypoint_transform(info, v, i, &p, &m);
    return p;
  }
  return vector3{};
}

float widest_door(vehicle* v) {
  float widest = 0.0f;
  for (uint32_t i = 0; v->model_present && i < v->model.part_count; ++i)
    widest = std::fmax(widest, v->model.parts[i].door_hinge_value);
  return widest;
}

int wheels_down(automobile* car) {
  int down = 0;
  for (int w = 0; car->physics.instance && w < car->physics.instance->wheel_count(); ++w)
    if (car->physics.instance->wheel(w).contact_body != KIT_NO_OBJECT) ++down;
  return down;
}

void note_state(int state) {
  int32_t* n = g_demo.notes;
  if (state == g_run.last_state || n[NOTE_STATE_COUNT] >= STATES_MAX) return;
  g_run.last_state = state;
  n[NOTE_STATES + n[NOTE_STATE_COUNT]++] = state;
}

// The restricted-area events of this frame, with the player count as each was raised.
void note_events() {
  int32_t* n = g_demo.notes;
  if (script_event_count() == g_run.events_seen) return;
  g_run.events_seen = script_event_count();
  if (script_last_event() == EVENT_PLAYER_ENTER_RESTRICTED_AREA) {
    ++n[NOTE_ENTERED_AREA];
    n[NOTE_COUNT_ENTERED] = restricted_area_player_count();
  }
  if (script_last_event() == EVENT_PLAYER_EXIT_RESTRICTED_AREA) {
    ++n[NOTE_LEFT_AREA];
    n[NOTE_COUNT_LEFT] = restricted_area_player_count();
  }
}

void note_seated(player* p, automobile* car, const vehicle_occupant* o) {
  int32_t* n = g_demo.notes;
  if (!o || o->role != OCCUPANT_SEATED || o->state != OCCUPANT_STATE_RIDE) return;
  if (n[NOTE_SEATED_FRAME] == 0) n[NOTE_SEATED_FRAME] = g_run.frame;
  if (g_run.frame != n[NOTE_SEATED_FRAME] + SEATED_CHECK) return;
  n[NOTE_SEATED_DOOR] = mm(widest_door(car));
  n[NOTE_SEATED_DRIVER] = o->seat == 0 && car->seat_occupants[0] == p->handle;
  n[NOTE_SEATED_ENGINE] = (car->veh_flags & VEH_F_ENGINE_RUNNING) != 0;
  n[NOTE_SEATED_CAMERA_ON_CAR] = camera_record().target_handle == car->handle;
}

void note_driving(automobile* car) {
  int32_t* n = g_demo.notes;
  const int f = g_run.frame;
  if (f > THROTTLE_FRAME && f < BRAKE_FRAME) {
    n[NOTE_TOP_SPEED_MM] = std::max(n[NOTE_TOP_SPEED_MM], mm(car->speed));
    n[NOTE_FEWEST_WHEELS] = std::min(n[NOTE_FEWEST_WHEELS], wheels_down(car));
    if (path_road_find_under(car->position)) ++n[NOTE_ROAD_UNDER];
  }
  if (f == STEER_FRAME) {
    n[NOTE_SPEED_AT_STEER_MM] = mm(car->speed);
    g_run.steer_forward = car->orientation.forward;
  }
  if (f == BRAKE_FRAME) {
    const float c = std::clamp(vector3_dot(g_run.steer_forward, car->orientation.forward), -1.0f, 1.0f);
    n[NOTE_TURN_DEG] = static_cast<int32_t>(std::lround(std::acos(c) * 57.2957795f));
  }
  if (f > BRAKE_FRAME && n[NOTE_STOP_FRAMES] == 0 && std::fabs(car->speed) < 0.1f)
    n[NOTE_STOP_FRAMES] = f - BRAKE_FRAME;
}

void note_out(player* p, automobile* car) {
  int32_t* n = g_demo.notes;
  if (g_run.frame <= USE_OUT_FRAME || n[NOTE_ON_FOOT] || p->vehicle_handle != OBJECT_HANDLE_NONE ||
      !human_on_ground(p) || vehicle_get_seat_index(p, &car->interaction) >= 0)
    return;
  n[NOTE_ON_FOOT] = 1;
  vector3 off = p->position - waypoint_at(car, "exit_left");
  off.y = 0.0f;
  n[NOTE_FROM_EXIT_MM] = mm(vector3_length(off));
}

void drive(float) {
  player* p = local_player_get();
  automobile* car = automobile_from_object(vehicle_console_find("demo_car"));
  if (!p || !car) return;
  int32_t* n = g_demo.notes;
  ++g_run.frame;
  if (g_run.frame == 1) n[NOTE_FEWEST_WHEELS] = 4;
  if (g_run.frame == 20) {
    n[NOTE_START_WHEELS] = wheels_down(car);
    n[NOTE_START_ENGINE] = (car->veh_flags & VEH_F_ENGINE_RUNNING) != 0;
  }
  const int index = vehicle_get_seat_index(p, &car->interaction);
  const vehicle_occupant* o = index >= 0 ? &car->interaction.occupants[index] : nullptr;
  if (o) note_state(o->state);
  if (o && n[NOTE_SEATED_FRAME] == 0) n[NOTE_DOOR_OPEN_MAX] = std::max(n[NOTE_DOOR_OPEN_MAX], mm(widest_door(car)));
  note_seated(p, car, o);
  note_driving(car);
  note_events();
  note_out(p, car);
  n[NOTE_OCCUPIED_AT_END] = (car->veh_flags & VEH_F_OCCUPIED) != 0;
  n[NOTE_ENGINE_AT_END] = (car->veh_flags & VEH_F_ENGINE_RUNNING) != 0;
  n[NOTE_X_MM] = mm(p->position.x);
  n[NOTE_Z_MM] = mm(p->position.z);
  n[NOTE_CAR_X_MM] = mm(car->position.x);
  n[NOTE_CAR_Z_MM] = mm(car->position.z);
}

std::string states_seen(const int32_t* n) {
  std::string seen;
  for (int i = 0; i < n[NOTE_STATE_COUNT]; ++i) seen += std::to_string(n[NOTE_STATES + i]) + " ";
  return seen;
}

class demo_drive_game : public demo_game {};

TEST_F(demo_drive_game, the_player_boards_drives_through_the_tower_area_stops_and_gets_out_the_same_way_twice) {
  frame_time_us_ = 33333;
  input_ = "demo_drive.txt";
  demo_result runs[2];
  for (demo_result& r : runs) {
    r = run(nullptr, RUN_FRAMES, drive);
    ASSERT_EQ(r.exit_code, 0);
    const int32_t* n = r.notes;
    EXPECT_EQ(n[NOTE_START_WHEELS], 4) << "the parked car stands on its four wheels";
    EXPECT_EQ(n[NOTE_START_ENGINE], 0);
    // Walk to the node, open the door, climb in, close the door, ride: in this order.
    const int expected[] = {OCCUPANT_STATE_WALK_TO_ENTRY, OCCUPANT_STATE_OPEN_DOOR, OCCUPANT_STATE_MOVE,
                            OCCUPANT_STATE_CLOSE_DOOR, OCCUPANT_STATE_RIDE};
    int found = 0;
    for (int i = 0; i < n[NOTE_STATE_COUNT] && found < 5; ++i)
      if (n[NOTE_STATES + i] == expected[found]) ++found;
    EXPECT_EQ(found, 5) << "states seen: " << states_seen(n);
    EXPECT_GE(n[NOTE_DOOR_OPEN_MAX], 970) << "the door swung open";
    ASSERT_GT(n[NOTE_SEATED_FRAME], 0) << "seated before the throttle";
    EXPECT_LT(n[NOTE_SEATED_FRAME], THROTTLE_FRAME);
    EXPECT_LE(n[NOTE_SEATED_DOOR], 30) << "the door shut behind him";
    EXPECT_EQ(n[NOTE_SEATED_DRIVER], 1);
    EXPECT_EQ(n[NOTE_SEATED_ENGINE], 1);
    EXPECT_EQ(n[NOTE_SEATED_CAMERA_ON_CAR], 1) << "the camera follows the car";
    // Four seconds of full throttle, then the turn.
    EXPECT_GT(n[NOTE_SPEED_AT_STEER_MM], 12000);
    EXPECT_LE(n[NOTE_TOP_SPEED_MM], mm(MAX_SPEED));
    EXPECT_EQ(n[NOTE_FEWEST_WHEELS], 4) << "all wheels stay down on the flat";
    EXPECT_GT(n[NOTE_TURN_DEG], 45) << "full left steering for 2 s";
    EXPECT_GT(n[NOTE_ROAD_UNDER], 0) << "the car crosses the north-south road";
    EXPECT_EQ(n[NOTE_ENTERED_AREA], 1);
    EXPECT_EQ(n[NOTE_COUNT_ENTERED], 1);
    EXPECT_EQ(n[NOTE_LEFT_AREA], 1);
    EXPECT_EQ(n[NOTE_COUNT_LEFT], 0);
    EXPECT_GT(n[NOTE_STOP_FRAMES], 0);
    EXPECT_LE(n[NOTE_STOP_FRAMES], 90) << "the brake stops the car within 3 s";
    // Out by the left door, the car left empty with its engine off.
    ASSERT_EQ(n[NOTE_ON_FOOT], 1);
    EXPECT_LT(n[NOTE_FROM_EXIT_MM], 2000);
    EXPECT_EQ(n[NOTE_OCCUPIED_AT_END], 0);
    EXPECT_EQ(n[NOTE_ENGINE_AT_END], 0);
  }
  for (int note : {NOTE_X_MM, NOTE_Z_MM, NOTE_CAR_X_MM, NOTE_CAR_Z_MM, NOTE_SEATED_FRAME, NOTE_TOP_SPEED_MM})
    EXPECT_EQ(runs[0].notes[note], runs[1].notes[note]) << "note " << note;
}

}  // namespace
