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
#include "characters/human_anim.h"
#include "characters/human_locomotion.h"
#include "characters/player.h"
#include "physics/character_proxy.h"
#include "platform/physics/kit_system.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "tests/script_event_watch.h"
#include "tests/vehicles/automobile/demo_car_figures.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/automobile/drive_train.h"
#include "vehicles/automobile/wheels.h"
#include "vehicles/interaction/interaction_state.h"
#include "vehicles/interaction/occupant_dispatch.h"
#include "vehicles/interaction/vehicle_interaction.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_state.h"
#include "world/level_objects/path_road.h"
#include "world/level_objects/restricted_area.h"
#include "world/player_services.h"
#include "world/script_event_ids.h"

namespace {

constexpr uint32_t RUN_FRAMES = 700;
constexpr int USE_IN_FRAME = 80;  // the script's frames (content/demo/demo_drive.txt)
constexpr int THROTTLE_FRAME = 330;
constexpr int STEER_FRAME = 450;
constexpr int BRAKE_FRAME = 510;
constexpr int USE_OUT_FRAME = 590;
constexpr int SEATED_CHECK = 40;  // frames seated before the seat is looked at
// The windows of the boarding, in frames: from the use press to the approach and from there to the
// walk, from the walk to the stand at the door, from there to the move in and from its start to the
// seat.
constexpr int APPROACH_WITHIN = 3;
constexpr int ATTACH_WITHIN = 150;  // round the car from its front corner
constexpr int MOVE_WITHIN = 45;     // the door swings open
constexpr int SEATED_WITHIN = 45;
constexpr int STATES_MAX = 10;
constexpr float MAX_SPEED = 40.2336f;

enum note : int {
  NOTE_START_WHEELS,         // wheels on the ground before anything was pressed
  NOTE_START_SPRING_OFF_MM,  // the largest difference of a suspension from its length at rest
  NOTE_APPROACH_FRAME,       // the approach began: role 2, action 2
  NOTE_WALK_FRAME,           // the walk to the door began: state 1
  NOTE_ATTACH_FRAME,         // state 2 first seen
  NOTE_ATTACH_FROM_NODE_MM,
  NOTE_ATTACH_PLACEMENT,
  NOTE_MOVE_FRAME,     // state 4 first seen
  NOTE_DOOR_OPEN_MAX,  // thousandths, while getting in
  NOTE_SEATED_FRAME,
  NOTE_SEATED_DOOR,   // thousandths, SEATED_CHECK frames after seating
  NOTE_TOP_SPEED_MM,  // mm/s
  NOTE_SPEED_AT_STEER_MM,
  NOTE_TOP_GEAR,
  NOTE_FEWEST_WHEELS,  // under throttle on the flat
  NOTE_TURN_DEG,       // heading turned between the steering's start and the brake
  NOTE_ROAD_UNDER,     // frames the car stood over the demo road
  NOTE_ENTERED_AREA,   // event 23 raised, and the player count then
  NOTE_COUNT_ENTERED,
  NOTE_LEFT_AREA,  // event 24 raised, and the player count then
  NOTE_COUNT_LEFT,
  NOTE_STOP_FRAMES,  // frames from the brake to below 0.1 m/s
  NOTE_FROM_EXIT_MM,
  NOTE_X_MM,
  NOTE_Z_MM,
  NOTE_CAR_X_MM,
  NOTE_CAR_Z_MM,
  NOTE_CAMERA_NEAREST_MM,  // the camera's nearest approach to the car's box while he boards
  NOTE_FACTS,              // the yes-or-no findings below, a bit each
  NOTE_STATE_COUNT,
  NOTE_STATES,
  NOTE_END = NOTE_STATES + STATES_MAX,
};
static_assert(NOTE_END <= DEMO_NOTES);

// What the run found true, bits of NOTE_FACTS.
enum fact : int {
  FACT_START_ENGINE,
  FACT_START_AI_HANDLING,
  FACT_WALK_LEFT,  // the walk was bound for the left "Enter Node"
  FACT_ATTACH_BODY_IN_WORLD,
  FACT_SEATED_DRIVER,  // these four SEATED_CHECK frames after seating
  FACT_SEATED_ENGINE,
  FACT_SEATED_CAMERA_ON_CAR,
  FACT_SEATED_PLAYER_HANDLING,
  FACT_SEATED_BODY_IN_WORLD,
  FACT_SEATED_POSE,  // sitting at the wheel, not standing through the roof
  FACT_ON_FOOT,
  FACT_OCCUPIED_AT_END,
  FACT_ENGINE_AT_END,
  FACT_AI_HANDLING_AT_END,
  FACT_BODY_IN_WORLD_AT_END,
};

void note_fact(fact f, bool on) {
  int32_t& facts = g_demo.notes[NOTE_FACTS];
  facts = on ? (facts | (1 << f)) : (facts & ~(1 << f));
}

int fact_of(const int32_t* n, fact f) { return (n[NOTE_FACTS] >> f) & 1; }

struct drive_run {
  int frame = 0;
  int last_state = -1;
  int events_seen = 0;
  vector3 steer_forward;
};
drive_run g_run;

int32_t mm(float metres) { return static_cast<int32_t>(std::lround(metres * 1000.0f)); }

int waypoint_index(vehicle* v, const char* name) {
  const vehicle_interaction_info* info = vehicle_interaction_info_of(v);
  for (int i = 0; info && i < info->waypoint_count; ++i)
    if (std::strcmp(info->waypoints[i].name, name) == 0) return i;
  return -1;
}

vector3 waypoint_at(vehicle* v, const char* name) {
  const int i = waypoint_index(v, name);
  vector3 p{};
  matrix33 m;
  if (i >= 0) interaction_waypoint_transform(vehicle_interaction_info_of(v), v, i, &p, &m);
  return p;
}

int32_t mm_from(const vector3& a, const vector3& b) {
  vector3 off = a - b;
  off.y = 0.0f;
  return mm(vector3_length(off));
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

bool ai_handling(automobile* car) {
  return car->physics.instance && (car->physics.instance->control_flags & AUTOMOBILE_AI_HANDLING);
}

// The largest difference of a wheel's suspension from its length at rest: the spring's static
// length less the compression of the wheel's share of the weight, 9.8 / n / strength.
float spring_off(automobile* car) {
  hk_custom_vehicle_instance* i = car->physics.instance;
  const auto* s = i ? static_cast<const hk_custom_vehicle_suspension*>(i->suspension()) : nullptr;
  float off = s ? 0.0f : 1.0f;
  const int n = i ? i->wheel_count() : 0;
  for (int w = 0; s && w < n; ++w) {
    const float rest = s->static_length[w] - 9.8f / static_cast<float>(n) / s->springs[w].strength;
    off = std::fmax(off, std::fabs(i->wheel(w).suspension_length - rest));
  }
  return off;
}

// The player's character body is in the physics world.
bool body_in_world(const player* p) { return p->controller && kit_object_world(p->controller->phantom) != nullptr; }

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
  if (script_last_event() == SCRIPT_EVENT_PLAYER_ENTER_RESTRICTED_AREA) {
    ++n[NOTE_ENTERED_AREA];
    n[NOTE_COUNT_ENTERED] = restricted_area_player_count();
  }
  if (script_last_event() == SCRIPT_EVENT_PLAYER_EXIT_RESTRICTED_AREA) {
    ++n[NOTE_LEFT_AREA];
    n[NOTE_COUNT_LEFT] = restricted_area_player_count();
  }
}

// The approach and the walk to the door start inside the frame's passes (the walk at once when the
// way is planned), so their starts are watched as they run.
occupant_step_fn g_approach_start = nullptr;
occupant_step_fn g_walk_start = nullptr;

void approach_started(vehicle_interaction_state* state, int index) {
  g_approach_start(state, index);
  const vehicle_occupant& o = state->occupants[index];
  int32_t* n = g_demo.notes;
  if (!n[NOTE_APPROACH_FRAME] && o.human == local_player_handle() && o.role == OCCUPANT_ENTERING &&
      o.action == OCCUPANT_ACTION_APPROACH)
    n[NOTE_APPROACH_FRAME] = g_run.frame + 1;  // the observer counts this frame at its end
}

void walk_started(vehicle_interaction_state* state, int index) {
  g_walk_start(state, index);
  const vehicle_occupant& o = state->occupants[index];
  int32_t* n = g_demo.notes;
  if (n[NOTE_WALK_FRAME] || o.human != local_player_handle() || o.role != OCCUPANT_ENTERING ||
      o.state != OCCUPANT_STATE_WALK_TO_ENTRY)
    return;
  n[NOTE_WALK_FRAME] = g_run.frame + 1;
  note_fact(FACT_WALK_LEFT, o.path[0] >= 0 && o.path[0] == waypoint_index(state->owner, "enter_left"));
}

void watch_boarding_starts() {
  occupant_step_row& approach = vehicle_occupant_action_rows()[OCCUPANT_ACTION_APPROACH];
  occupant_step_row& walk = vehicle_occupant_state_rows()[OCCUPANT_STATE_WALK_TO_ENTRY];
  g_approach_start = approach.start;
  g_walk_start = walk.start;
  approach.start = approach_started;
  walk.start = walk_started;
}

// The stand at the left door and the move in, by the frame each began.
void note_boarding(player* p, automobile* car, const vehicle_occupant* o) {
  int32_t* n = g_demo.notes;
  if (!o) return;
  if (!n[NOTE_ATTACH_FRAME] && o->state == OCCUPANT_STATE_AT_WAYPOINT) {
    n[NOTE_ATTACH_FRAME] = g_run.frame;
    n[NOTE_ATTACH_FROM_NODE_MM] = mm_from(p->position, waypoint_at(car, "enter_left"));
    n[NOTE_ATTACH_PLACEMENT] = o->placement;
    note_fact(FACT_ATTACH_BODY_IN_WORLD, body_in_world(p));
  }
  if (!n[NOTE_MOVE_FRAME] && o->state == OCCUPANT_STATE_MOVE) n[NOTE_MOVE_FRAME] = g_run.frame;
}

// How near the camera comes to the car's mesh box from the use press until he has sat for a while:
// it looks at him and then at the car from outside, never from against or inside the body (the
// opening door used to push it in to his feet, through the car).
void note_camera_clearance(automobile* car) {
  int32_t* n = g_demo.notes;
  if (g_run.frame <= USE_IN_FRAME || (n[NOTE_SEATED_FRAME] && g_run.frame > n[NOTE_SEATED_FRAME] + SEATED_CHECK))
    return;
  vector3 box_min, box_max, position;
  matrix33 orientation;
  vehicle_get_bbox_and_transform(car, &box_min, &box_max, &position, &orientation);
  const vector3 local = vector3_unrotated(camera_record().position - position, orientation);
  const vector3 inside{std::clamp(local.x, box_min.x, box_max.x), std::clamp(local.y, box_min.y, box_max.y),
                       std::clamp(local.z, box_min.z, box_max.z)};
  n[NOTE_CAMERA_NEAREST_MM] = std::min(n[NOTE_CAMERA_NEAREST_MM], mm(vector3_length(local - inside)));
}

void note_seated(player* p, automobile* car, const vehicle_occupant* o) {
  int32_t* n = g_demo.notes;
  if (!o || o->role != OCCUPANT_SEATED || o->state != OCCUPANT_STATE_RIDE) return;
  if (n[NOTE_SEATED_FRAME] == 0) n[NOTE_SEATED_FRAME] = g_run.frame;
  if (g_run.frame != n[NOTE_SEATED_FRAME] + SEATED_CHECK) return;
  n[NOTE_SEATED_DOOR] = mm(widest_door(car));
  note_fact(FACT_SEATED_DRIVER, o->seat == 0 && car->seat_occupants[0] == p->handle);
  note_fact(FACT_SEATED_ENGINE, (car->veh_flags & VEH_F_ENGINE_RUNNING) != 0);
  note_fact(FACT_SEATED_CAMERA_ON_CAR, camera_record().target_handle == car->handle);
  note_fact(FACT_SEATED_PLAYER_HANDLING, car->physics.instance && !ai_handling(car));
  note_fact(FACT_SEATED_BODY_IN_WORLD, body_in_world(p));
  note_fact(FACT_SEATED_POSE, human_anim_base_state_is(p, "drive ready"));
}

void note_driving(automobile* car) {
  int32_t* n = g_demo.notes;
  const int f = g_run.frame;
  if (f > THROTTLE_FRAME && f < BRAKE_FRAME) {
    n[NOTE_TOP_SPEED_MM] = std::max(n[NOTE_TOP_SPEED_MM], mm(car->speed));
    n[NOTE_FEWEST_WHEELS] = std::min(n[NOTE_FEWEST_WHEELS], wheels_down(car));
    if (car->physics.instance)
      n[NOTE_TOP_GEAR] = std::max(n[NOTE_TOP_GEAR], car->physics.instance->transmission_output().current_gear);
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
  if (g_run.frame <= USE_OUT_FRAME || fact_of(n, FACT_ON_FOOT) || p->vehicle_handle != OBJECT_HANDLE_NONE ||
      !human_on_ground(p) || vehicle_get_seat_index(p, &car->interaction) >= 0)
    return;
  note_fact(FACT_ON_FOOT, true);
  n[NOTE_FROM_EXIT_MM] = mm_from(p->position, waypoint_at(car, "exit_left"));
}

void drive(float) {
  demo_guards_at_peace();  // the VIZ guard by the start leaves the Korid driver be
  player* p = local_player_get();
  automobile* car = automobile_from_object(vehicle_console_find("demo_car"));
  if (!p || !car) return;
  int32_t* n = g_demo.notes;
  ++g_run.frame;
  if (g_run.frame == 1) {
    n[NOTE_FEWEST_WHEELS] = 4;
    n[NOTE_CAMERA_NEAREST_MM] = 1000000;
    watch_boarding_starts();
  }
  if (g_run.frame == 20) {
    n[NOTE_START_WHEELS] = wheels_down(car);
    note_fact(FACT_START_ENGINE, (car->veh_flags & VEH_F_ENGINE_RUNNING) != 0);
    n[NOTE_START_SPRING_OFF_MM] = mm(spring_off(car));
    note_fact(FACT_START_AI_HANDLING, ai_handling(car));
  }
  const int index = vehicle_get_seat_index(p, &car->interaction);
  const vehicle_occupant* o = index >= 0 ? &car->interaction.occupants[index] : nullptr;
  if (o) note_state(o->state);
  note_boarding(p, car, o);
  if (o && n[NOTE_SEATED_FRAME] == 0) n[NOTE_DOOR_OPEN_MAX] = std::max(n[NOTE_DOOR_OPEN_MAX], mm(widest_door(car)));
  note_seated(p, car, o);
  note_camera_clearance(car);
  note_driving(car);
  if (g_run.frame == BRAKE_FRAME)  // still sitting at the wheel after the drive
    note_fact(FACT_SEATED_POSE, fact_of(n, FACT_SEATED_POSE) && human_anim_base_state_is(p, "drive ready"));
  note_events();
  note_out(p, car);
  note_fact(FACT_OCCUPIED_AT_END, (car->veh_flags & VEH_F_OCCUPIED) != 0);
  note_fact(FACT_ENGINE_AT_END, (car->veh_flags & VEH_F_ENGINE_RUNNING) != 0);
  note_fact(FACT_AI_HANDLING_AT_END, ai_handling(car));
  note_fact(FACT_BODY_IN_WORLD_AT_END, body_in_world(p));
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
    EXPECT_EQ(fact_of(n, FACT_START_ENGINE), 0);
    EXPECT_LE(n[NOTE_START_SPRING_OFF_MM], 10) << "every suspension within 1 cm of its static length";
    EXPECT_EQ(fact_of(n, FACT_START_AI_HANDLING), 1) << "nobody drives it";
    // The use press sends him to the left door's node, where he is attached and stands while the
    // door opens, then climbs in.
    ASSERT_GT(n[NOTE_APPROACH_FRAME], USE_IN_FRAME) << "role 2, action 2";
    EXPECT_LE(n[NOTE_APPROACH_FRAME], USE_IN_FRAME + APPROACH_WITHIN);
    ASSERT_GE(n[NOTE_WALK_FRAME], n[NOTE_APPROACH_FRAME]) << "state 1";
    EXPECT_LE(n[NOTE_WALK_FRAME], n[NOTE_APPROACH_FRAME] + APPROACH_WITHIN);
    EXPECT_EQ(fact_of(n, FACT_WALK_LEFT), 1) << "bound for the left door";
    ASSERT_GT(n[NOTE_ATTACH_FRAME], n[NOTE_WALK_FRAME]);
    EXPECT_LE(n[NOTE_ATTACH_FRAME], n[NOTE_WALK_FRAME] + ATTACH_WITHIN);
    EXPECT_LE(n[NOTE_ATTACH_FROM_NODE_MM], 500);
    EXPECT_EQ(n[NOTE_ATTACH_PLACEMENT], 2);
    EXPECT_EQ(fact_of(n, FACT_ATTACH_BODY_IN_WORLD), 0) << "attached, his character body leaves the world";
    ASSERT_GT(n[NOTE_MOVE_FRAME], n[NOTE_ATTACH_FRAME]);
    EXPECT_LE(n[NOTE_MOVE_FRAME], n[NOTE_ATTACH_FRAME] + MOVE_WITHIN);
    // Walk to the node, open the door, climb in, close the door, ride: in this order.
    const int expected[] = {OCCUPANT_STATE_WALK_TO_ENTRY, OCCUPANT_STATE_OPEN_DOOR, OCCUPANT_STATE_MOVE,
                            OCCUPANT_STATE_CLOSE_DOOR, OCCUPANT_STATE_RIDE};
    int found = 0;
    for (int i = 0; i < n[NOTE_STATE_COUNT] && found < 5; ++i)
      if (n[NOTE_STATES + i] == expected[found]) ++found;
    EXPECT_EQ(found, 5) << "states seen: " << states_seen(n);
    EXPECT_GE(n[NOTE_DOOR_OPEN_MAX], 970) << "the door swung open";
    ASSERT_GT(n[NOTE_SEATED_FRAME], 0) << "seated before the throttle";
    EXPECT_GT(n[NOTE_SEATED_FRAME], n[NOTE_MOVE_FRAME]);
    EXPECT_LE(n[NOTE_SEATED_FRAME], n[NOTE_MOVE_FRAME] + SEATED_WITHIN);
    EXPECT_LT(n[NOTE_SEATED_FRAME] + SEATED_CHECK, THROTTLE_FRAME);
    EXPECT_LE(n[NOTE_SEATED_DOOR], 30) << "the door shut behind him";
    EXPECT_EQ(fact_of(n, FACT_SEATED_DRIVER), 1);
    EXPECT_EQ(fact_of(n, FACT_SEATED_ENGINE), 1);
    EXPECT_EQ(fact_of(n, FACT_SEATED_CAMERA_ON_CAR), 1) << "the camera follows the car";
    EXPECT_GE(n[NOTE_CAMERA_NEAREST_MM], 250) << "the camera came against or into the car while he got in";
    EXPECT_EQ(fact_of(n, FACT_SEATED_PLAYER_HANDLING), 1);
    EXPECT_EQ(fact_of(n, FACT_SEATED_BODY_IN_WORLD), 0) << "seated, his character body is out of the world";
    EXPECT_EQ(fact_of(n, FACT_SEATED_POSE), 1) << "seated and driving, he sits at the wheel (\"drive ready\")";
    // Four seconds of full throttle, then the turn.
    EXPECT_NEAR(n[NOTE_SPEED_AT_STEER_MM], mm(DEMO_CAR_SPEED_AFTER_4S), mm(DEMO_CAR_SPEED_AFTER_4S) / 10)
        << "as the car drives in process on the same pedals";
    EXPECT_GE(n[NOTE_TOP_GEAR], 1) << "up into the second gear (the transmission counts from 0)";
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
    ASSERT_EQ(fact_of(n, FACT_ON_FOOT), 1);
    EXPECT_LT(n[NOTE_FROM_EXIT_MM], 2000);
    EXPECT_EQ(fact_of(n, FACT_OCCUPIED_AT_END), 0);
    EXPECT_EQ(fact_of(n, FACT_ENGINE_AT_END), 0);
    EXPECT_EQ(fact_of(n, FACT_AI_HANDLING_AT_END), 1) << "left to the AI again";
    EXPECT_EQ(fact_of(n, FACT_BODY_IN_WORLD_AT_END), 1) << "on foot, his character body is back in the world";
  }
  for (int note : {NOTE_X_MM, NOTE_Z_MM, NOTE_CAR_X_MM, NOTE_CAR_Z_MM, NOTE_SEATED_FRAME, NOTE_TOP_SPEED_MM})
    EXPECT_EQ(runs[0].notes[note], runs[1].notes[note]) << "note " << note;
}

// The same drive on the scripted pad: the left stick walks, Y boards and leaves, the triggers drive
// and brake; the car makes the keyboard's speeds.
TEST_F(demo_drive_game, the_pad_drives_the_car_at_the_keyboards_speeds) {
  frame_time_us_ = 33333;
  input_ = "demo_drive.txt";
  const demo_result keys = run(nullptr, RUN_FRAMES, drive);
  input_ = "demo_drive_pad.txt";
  const demo_result pad = run(nullptr, RUN_FRAMES, drive);
  ASSERT_EQ(keys.exit_code, 0);
  ASSERT_EQ(pad.exit_code, 0);
  const int32_t* n = pad.notes;
  ASSERT_GT(n[NOTE_SEATED_FRAME], 0) << "Y boards the car";
  EXPECT_EQ(fact_of(n, FACT_SEATED_DRIVER), 1);
  for (int note : {NOTE_SPEED_AT_STEER_MM, NOTE_TOP_SPEED_MM}) {
    EXPECT_GT(keys.notes[note], 10000) << note;
    EXPECT_NEAR(n[note], keys.notes[note], keys.notes[note] / 20) << note;
  }
  EXPECT_GT(n[NOTE_TURN_DEG], 45) << "the stick steers";
  EXPECT_GT(n[NOTE_STOP_FRAMES], 0) << "the left trigger brakes";
  EXPECT_LE(n[NOTE_STOP_FRAMES], 90);
  EXPECT_EQ(fact_of(n, FACT_ON_FOOT), 1) << "Y gets him out";
}

}  // namespace
