// The army's drive-by in the running demo, at 30 frames a second, with the player standing at his
// start beside the western road: 20 s after level start the ambient army events poll and, the
// drive-by having no cool-down, a squad in the army's default car starts on a demo road node 150
// to 250 m away. Its crew spawns seated (the leader at the wheel), the driver cruises the roads to
// the road node nearest the player, keeping to a road and closing in at every sample, and the event
// marks the arrival within 20 m of that node. While the squad stays within 60 m the event goes on;
// once the player is taken 260 m away the end test ends it, and the squad, released with its car,
// lives on. Two runs agree note for note.
#include <cmath>
#include <cstring>

#include "ai/civilian/amb_viz_events.h"
#include "ai/npc_ai_info.h"
#include "ai/planner/planner.h"
#include "ai/planner/planner_types.h"
#include "base/console.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/path_road.h"
#include "world/level_objects/squad.h"

namespace army_drive_by_cases {
namespace {

constexpr uint32_t FRAMES = 2400;
constexpr int64_t FRAME_US = 33333;
constexpr int FIRST_POLL_FRAME = 600;  // 20 s
constexpr int AWAY_AFTER = 150;        // frames after the arrival the player is taken away
constexpr int LIVES_AFTER = 30;        // frames after the end the released squad is looked at
constexpr int SAMPLE_EVERY = 30;
constexpr char AWAY[] = "teleport_player -200 13 -110 90";

enum note : int {
  NOTE_FRAME,
  NOTE_START_FRAME,     // the first frame an event runs
  NOTE_KIND,            // its kind
  NOTE_SPAWN_CM,        // the squad's start from the player, horizontally
  NOTE_SPAWN_ON_ROAD,   // the start lies on a demo road
  NOTE_SEATED_FRAME,    // the crew spawned and sits in the car, the leader at the wheel
  NOTE_CREW,            // members then
  NOTE_CREW_ABOARD,     // of them in the car
  NOTE_DRIVE_BY_FRAME,  // the driver's plan runs the drive-by action
  NOTE_SAMPLES,         // samples while driving to the node
  NOTE_OFF_ROAD,        // of them with the car off every road
  NOTE_NOT_CLOSER,      // of them with the car more than 1 m farther from the node than before
  NOTE_ARRIVED_FRAME,   // the event's arrival mark
  NOTE_ARRIVED_MM,      // the squad from the node then
  NOTE_KEPT_NEAR,       // the event still runs with the squad within 60 m, the frame before the player leaves
  NOTE_END_FRAME,       // the event ended
  NOTE_RELEASED,        // the squad was released and still exists with its car
  NOTE_MEMBERS_ALIVE,   // its living members then
  NOTE_CAR_X,           // the car at the arrival, in mm
  NOTE_CAR_Z,
  NOTE_END,
};
static_assert(NOTE_END <= DEMO_NOTES);

int32_t cm(float metres) { return static_cast<int32_t>(std::lround(metres * 100.0f)); }
int32_t mm(float metres) { return static_cast<int32_t>(std::lround(metres * 1000.0f)); }

object_handle g_squad = OBJECT_HANDLE_NONE;
float g_last_distance = 0.0f;

bool drives_drive_by(const npc* n) {
  const ai_action* a = n && n->ai_info ? ai_plan_action_at(&n->ai_info->planner, 0) : nullptr;
  return a && std::strcmp(a->display_name, "amb viz drive by action") == 0;
}

void note_crew(int32_t* n, int frame, object_squad* s, vehicle* car) {
  if (n[NOTE_SEATED_FRAME] || s->member_count == 0 || !car) return;
  int aboard = 0;
  for (int i = 0; i < s->member_count; ++i)
    if (const npc* m = npc_from_handle(s->members[i])) aboard += m->vehicle_handle == car->handle;
  if (car->driver_handle != s->leader || s->leader == OBJECT_HANDLE_NONE) return;
  n[NOTE_SEATED_FRAME] = frame;
  n[NOTE_CREW] = s->member_count;
  n[NOTE_CREW_ABOARD] = aboard;
}

void observe(float) {
  int32_t* n = g_demo.notes;
  const int frame = ++n[NOTE_FRAME];
  demo_guards_at_peace();
  const amb_viz_event& e = amb_viz_event_get();
  const player* p = local_player_get();
  if (!p) return;
  if (!n[NOTE_START_FRAME] && e.kind != AMB_VIZ_NONE) {
    n[NOTE_START_FRAME] = frame;
    n[NOTE_KIND] = e.kind;
    g_squad = e.squad_a;
    if (const object_squad* s = squad_from_handle(g_squad)) {
      n[NOTE_SPAWN_CM] = cm(vector3_distance_xz(s->position, p->position));
      n[NOTE_SPAWN_ON_ROAD] = path_road_find_under(s->position) ? 1 : 0;
      g_last_distance = vector3_distance_xz(s->position, e.anchor_position);
    }
  }
  object_squad* s = squad_from_handle(g_squad);
  if (!s) return;
  vehicle* car = vehicle_from_handle(s->vehicle);
  const bool running = e.kind != AMB_VIZ_NONE && e.squad_a == g_squad;
  if (running) note_crew(n, frame, s, car);
  npc* driver = car ? npc_from_handle(car->driver_handle) : nullptr;
  if (running && !n[NOTE_DRIVE_BY_FRAME] && drives_drive_by(driver)) n[NOTE_DRIVE_BY_FRAME] = frame;
  if (running && n[NOTE_DRIVE_BY_FRAME] && !n[NOTE_ARRIVED_FRAME] && car &&
      (frame - n[NOTE_DRIVE_BY_FRAME]) % SAMPLE_EVERY == 0) {
    ++n[NOTE_SAMPLES];
    if (!path_road_find_under(car->position)) ++n[NOTE_OFF_ROAD];
    const float d = vector3_distance_xz(car->position, e.anchor_position);
    if (d > g_last_distance + 1.0f) ++n[NOTE_NOT_CLOSER];
    g_last_distance = d;
  }
  if (running && !n[NOTE_ARRIVED_FRAME] && (e.flags & AMB_VIZ_SEEN_OR_ARRIVED)) {
    n[NOTE_ARRIVED_FRAME] = frame;
    n[NOTE_ARRIVED_MM] = mm(vector3_distance_xz(s->position, e.anchor_position));
    if (car) {
      n[NOTE_CAR_X] = mm(car->position.x);
      n[NOTE_CAR_Z] = mm(car->position.z);
    }
  }
  const int away_frame = n[NOTE_ARRIVED_FRAME] ? n[NOTE_ARRIVED_FRAME] + AWAY_AFTER : 0;
  if (away_frame && frame == away_frame - 1)
    n[NOTE_KEPT_NEAR] = running && vector3_distance_xz(s->position, p->position) < 60.0f ? 1 : 0;
  if (away_frame && frame == away_frame) console_execute(AWAY);
  if (n[NOTE_START_FRAME] && !n[NOTE_END_FRAME] && !running) n[NOTE_END_FRAME] = frame;
  if (n[NOTE_END_FRAME] && frame == n[NOTE_END_FRAME] + LIVES_AFTER) {
    n[NOTE_RELEASED] = (s->squad_flags & SQUAD_RELEASED) && car ? 1 : 0;
    for (int i = 0; i < s->member_count; ++i)
      if (npc* m = npc_from_handle(s->members[i])) n[NOTE_MEMBERS_ALIVE] += !m->is_dead();
  }
}

class army_drive_by_game : public demo_game {};

TEST_F(army_drive_by_game, a_drive_by_squad_drives_up_the_players_road_and_lives_on_once_released) {
  frame_time_us_ = FRAME_US;
  const demo_result a = run(nullptr, FRAMES, observe);
  ASSERT_EQ(a.exit_code, 0);
  const int32_t* n = a.notes;
  // The first poll comes 20 s after level start; the drive-by, without a cool-down, starts on one
  // of the first polls (each 500..1000 ms draws one of four kinds).
  ASSERT_GE(n[NOTE_START_FRAME], FIRST_POLL_FRAME);
  EXPECT_LE(n[NOTE_START_FRAME], FIRST_POLL_FRAME + 300);
  ASSERT_EQ(n[NOTE_KIND], AMB_VIZ_DRIVE_BY);
  EXPECT_GE(n[NOTE_SPAWN_CM], 15000);
  EXPECT_LE(n[NOTE_SPAWN_CM], 25000);
  EXPECT_EQ(n[NOTE_SPAWN_ON_ROAD], 1);
  // The squad is within the squads' spawn range at once: its crew spawns seated within a second.
  ASSERT_GT(n[NOTE_SEATED_FRAME], 0) << "the crew never sat in the car";
  EXPECT_LE(n[NOTE_SEATED_FRAME], n[NOTE_START_FRAME] + 60);
  EXPECT_EQ(n[NOTE_CREW], 2);
  EXPECT_EQ(n[NOTE_CREW_ABOARD], n[NOTE_CREW]);
  ASSERT_GT(n[NOTE_DRIVE_BY_FRAME], 0);
  EXPECT_LE(n[NOTE_DRIVE_BY_FRAME], n[NOTE_SEATED_FRAME] + 30);
  // Some 245 m of road at a cap of 9 m/s: about 30 s, within 60 s.
  ASSERT_GT(n[NOTE_ARRIVED_FRAME], 0) << "the squad never arrived";
  EXPECT_LE(n[NOTE_ARRIVED_FRAME], n[NOTE_DRIVE_BY_FRAME] + 1800);
  EXPECT_GE(n[NOTE_SAMPLES], 20);
  EXPECT_EQ(n[NOTE_OFF_ROAD], 0);
  EXPECT_EQ(n[NOTE_NOT_CLOSER], 0);
  EXPECT_LT(n[NOTE_ARRIVED_MM], 20000);
  EXPECT_EQ(n[NOTE_KEPT_NEAR], 1) << "within 60 m the event goes on";
  EXPECT_GE(n[NOTE_END_FRAME], n[NOTE_ARRIVED_FRAME] + AWAY_AFTER) << "it ended before the player left";
  EXPECT_LE(n[NOTE_END_FRAME], n[NOTE_ARRIVED_FRAME] + AWAY_AFTER + 2);
  EXPECT_EQ(n[NOTE_RELEASED], 1);
  EXPECT_EQ(n[NOTE_MEMBERS_ALIVE], n[NOTE_CREW]);
  const demo_result b = run(nullptr, FRAMES, observe);
  for (int i = 0; i < NOTE_END; ++i) EXPECT_EQ(b.notes[i], n[i]) << "note " << i;
}

}  // namespace
}  // namespace army_drive_by_cases
