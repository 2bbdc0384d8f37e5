// The player boards the demo car from the console in the running demo and leaves it again: placed
// a few metres from the car's left side, `vehicle_enter demo_car 0` walks him to the left "Enter
// Node", the door opens, he climbs in and sits as the driver with the door closed again; then
// `vehicle_exit` brings him out on foot next to the left exit node. Two runs on the driven clock
// end at the same place.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/console.h"
#include "characters/human.h"
#include "characters/human_locomotion.h"
#include "characters/human_movement.h"
#include "characters/player.h"
#include "tests/game/demo_game.h"
#include "vehicles/interaction/interaction_state.h"
#include "vehicles/interaction/occupant_dispatch.h"
#include "vehicles/interaction/vehicle_interaction.h"
#include "vehicles/vehicle.h"
#include "world/player_services.h"

namespace {

constexpr int SETTLE_FRAMES = 30;
constexpr int STATES_MAX = 12;
constexpr int SEATED_HOLD = 15;      // frames seated with the door shut before leaving
constexpr int SEATED_HOLD_MAX = 90;  // frames seated at most (the held door is checked every 2 s)
constexpr uint32_t RUN_FRAMES = 720;

enum note : int {
  NOTE_PLACED,
  NOTE_ENTER_ACCEPTED,
  NOTE_SEATED_AS_DRIVER,
  NOTE_DOOR_OPEN_MAX,  // thousandths, while boarding
  NOTE_DOOR_AT_SEATED,
  NOTE_EXIT_ACCEPTED,
  NOTE_ON_FOOT,
  NOTE_FROM_EXIT_MM,  // the player's distance from the left exit node once on foot
  NOTE_X_MM,
  NOTE_Y_MM,
  NOTE_Z_MM,
  NOTE_STATE_COUNT,
  NOTE_STATES,  // the occupant states in the order they came, STATES_MAX of them
  NOTE_END = NOTE_STATES + STATES_MAX,
  NOTE_FROM_ENTER_MM,  // the player's distance from the left entry node when the door began to open
  NOTE_WALK_END_MM,    // his distance from that node in the last frame of his walk to it
};
static_assert(NOTE_WALK_END_MM < DEMO_NOTES);

int g_frame = 0, g_phase = 0, g_seated_frames = 0, g_last_state = -1;
bool g_door_noted = false;

int waypoint_named(vehicle* v, const char* name) {
  const vehicle_interaction_info* info = vehicle_interaction_info_of(v);
  for (int i = 0; info && i < info->waypoint_count; ++i)
    if (std::strcmp(info->waypoints[i].name, name) == 0) return i;
  return -1;
}

vector3 waypoint_at(vehicle* v, const char* name) {
  vector3 p{};
  matrix33 m;
  interaction_waypoint_transform(vehicle_interaction_info_of(v), v, waypoint_named(v, name), &p, &m);
  return p;
}

float widest_door(vehicle* v) {
  float widest = 0.0f;
  for (uint32_t i = 0; v->model_present && i < v->model.part_count; ++i)
    widest = std::fmax(widest, v->model.parts[i].door_hinge_value);
  return widest;
}

int32_t mm(float metres) { return static_cast<int32_t>(std::lround(metres * 1000.0f)); }

void note_state(int state) {
  int32_t* n = g_demo.notes;
  if (state == g_last_state || n[NOTE_STATE_COUNT] >= STATES_MAX) return;
  g_last_state = state;
  n[NOTE_STATES + n[NOTE_STATE_COUNT]++] = state;
}

void drive(float) {
  player* p = local_player_get();
  vehicle* v = vehicle_console_find("demo_car");
  if (!p || !v) return;
  int32_t* n = g_demo.notes;
  ++g_frame;
  demo_fix_random_at(static_cast<uint32_t>(g_frame), SETTLE_FRAMES);
  const int index = vehicle_get_seat_index(p, &v->interaction);
  const vehicle_occupant* o = index >= 0 ? &v->interaction.occupants[index] : nullptr;
  if (g_phase == 0 && g_frame >= SETTLE_FRAMES) {
    // Four metres out from the left entry node, level with it.
    const vector3 entry = waypoint_at(v, "enter_left");
    const vector3 out = vector3_normalized_xz_safe(entry - v->position);
    const vector3 at = entry + out * 4.0f;
    char line[128];
    std::snprintf(line, sizeof line, "teleport_player %.2f %.2f %.2f", at.x, at.y + 0.2f, at.z);
    n[NOTE_PLACED] = console_execute(line);
    g_phase = 1;
    return;
  }
  // Landed from the placement and on foot again (boarding waits for the end of a jump or fall).
  if (g_phase == 1 && human_on_ground(p) && p->move_mode != HUMAN_MODE_TAKE_OFF &&
      p->move_mode != HUMAN_MODE_AIRBORNE) {
    n[NOTE_ENTER_ACCEPTED] =
        console_execute("vehicle_enter demo_car 0") && o == nullptr && vehicle_get_seat_index(p, &v->interaction) >= 0;
    g_phase = 2;
    return;
  }
  if (g_phase == 2 && o) {
    note_state(o->state);
    n[NOTE_DOOR_OPEN_MAX] = std::max(n[NOTE_DOOR_OPEN_MAX], mm(widest_door(v)));
    vector3 off = p->position - waypoint_at(v, "enter_left");
    off.y = 0.0f;  // on the flat: the feet against the node's height
    if (o->state == OCCUPANT_STATE_WALK_TO_ENTRY) n[NOTE_WALK_END_MM] = mm(vector3_length(off));
    if (o->state == OCCUPANT_STATE_OPEN_DOOR && !g_door_noted) {
      g_door_noted = true;
      n[NOTE_FROM_ENTER_MM] = mm(vector3_length(off));
    }
    const bool settled = o->role == OCCUPANT_SEATED && o->state == OCCUPANT_STATE_RIDE;
    g_seated_frames = settled ? g_seated_frames + 1 : 0;
    const bool door_shut = widest_door(v) < 0.05f;
    if ((door_shut && g_seated_frames >= SEATED_HOLD) || g_seated_frames >= SEATED_HOLD_MAX) {
      n[NOTE_SEATED_AS_DRIVER] = o->seat == 0 && p->vehicle_handle == v->handle;
      n[NOTE_DOOR_AT_SEATED] = mm(widest_door(v));
      n[NOTE_EXIT_ACCEPTED] = console_execute("vehicle_exit");
      g_phase = 3;
    }
    return;
  }
  if (g_phase == 3) {
    if (o) note_state(o->state);
    if (o || p->vehicle_handle != OBJECT_HANDLE_NONE || !human_on_ground(p)) return;
    n[NOTE_ON_FOOT] = 1;
    vector3 off = p->position - waypoint_at(v, "exit_left");
    off.y = 0.0f;
    n[NOTE_FROM_EXIT_MM] = mm(vector3_length(off));
    n[NOTE_X_MM] = mm(p->position.x);
    n[NOTE_Y_MM] = mm(p->position.y);
    n[NOTE_Z_MM] = mm(p->position.z);
    g_phase = 4;
  }
}

class vehicle_boarding_game : public demo_game {};

TEST_F(vehicle_boarding_game, the_console_walks_the_player_in_as_driver_and_out_again_the_same_way_twice) {
  frame_time_us_ = 33333;
  demo_result runs[2];
  for (demo_result& r : runs) {
    r = run(nullptr, RUN_FRAMES, drive);
    ASSERT_EQ(r.exit_code, 0);
    const int32_t* n = r.notes;
    EXPECT_EQ(n[NOTE_PLACED], 1);
    ASSERT_EQ(n[NOTE_ENTER_ACCEPTED], 1) << "boarding from four metres is accepted once he has landed";
    // Walk to the node, open the door, make the move in, ride: in this order among the states seen
    // at the frames' ends (a state that lasts less than a frame may not be seen).
    const int expected[] = {OCCUPANT_STATE_WALK_TO_ENTRY, OCCUPANT_STATE_OPEN_DOOR, OCCUPANT_STATE_MOVE,
                            OCCUPANT_STATE_RIDE};
    int found = 0;
    for (int i = 0; i < n[NOTE_STATE_COUNT] && found < 4; ++i)
      if (n[NOTE_STATES + i] == expected[found]) ++found;
    std::string seen;
    for (int i = 0; i < n[NOTE_STATE_COUNT]; ++i) seen += std::to_string(n[NOTE_STATES + i]) + " ";
    EXPECT_EQ(found, 4) << "states seen: " << seen;
    EXPECT_GT(n[NOTE_DOOR_OPEN_MAX], 600) << "the door opened";
    EXPECT_EQ(n[NOTE_SEATED_AS_DRIVER], 1);
    EXPECT_EQ(n[NOTE_EXIT_ACCEPTED], 1);
    ASSERT_EQ(n[NOTE_ON_FOOT], 1) << "out of the car on foot before the run ended";
    EXPECT_LT(n[NOTE_FROM_EXIT_MM], 2000) << "within 2 m of the left exit node";
  }
  for (int note : {NOTE_X_MM, NOTE_Y_MM, NOTE_Z_MM, NOTE_FROM_EXIT_MM})
    EXPECT_EQ(runs[0].notes[note], runs[1].notes[note]) << "note " << note;
}

// The door opens with the player standing at the entry node (he walks to the node itself, which
// is his from the moment he sets out), and once he sits he pulls it shut (state 6) before riding on.
TEST_F(vehicle_boarding_game, the_player_opens_the_door_at_the_entry_node_and_closes_it_once_seated) {
  frame_time_us_ = 33333;
  const demo_result r = run(nullptr, RUN_FRAMES, drive);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[NOTE_ENTER_ACCEPTED], 1);
  EXPECT_LT(n[NOTE_FROM_ENTER_MM], 100) << "the door opens with the player at the left entry node";
  EXPECT_LT(n[NOTE_WALK_END_MM], 600) << "he walked up to the node before he was put on it";
  bool closed_state = false;
  for (int i = 0; i < n[NOTE_STATE_COUNT]; ++i) closed_state |= n[NOTE_STATES + i] == OCCUPANT_STATE_CLOSE_DOOR;
  EXPECT_TRUE(closed_state) << "state 6 after getting in";
  EXPECT_LT(n[NOTE_DOOR_AT_SEATED], 50) << "closed again behind him";
}

}  // namespace
