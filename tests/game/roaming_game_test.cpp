// A civilian seated in the demo car looks for trouble in it: the cruise picks road destinations
// link by link and end by end, so the car keeps to the demo roads, passes their junction and keeps
// going; two runs drive the same way. Once the car has left the junction behind, the player steps
// onto the road ahead of it: the car stops short of him, is blocked by him and honks on the horn
// schedule, and drives on when he steps off again. The behaviour rows are switched on for these
// runs only.
#include <cmath>

#include "ai/civilian/ambient_console.h"
#include "ai/civilian/roaming.h"
#include "ai/driving/drive_blocked.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_tweaks.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/planner.h"
#include "characters/human_services.h"
#include "characters/player.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "vehicles/interaction/boarding_common.h"
#include "vehicles/interaction/entering.h"
#include "vehicles/interaction/vehicle_interaction.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/path_road.h"

namespace {

constexpr uint32_t RUN_FRAMES = 2800;  // 92 s at 1/30 s after the plan: 60 s of cruise and the stop
constexpr int SEAT_FRAME = 20;
constexpr int PLAN_FRAME = 25;
constexpr int SAMPLE_EVERY = 30;
constexpr int MARKS = 6;
constexpr int MARK_EVERY = 300;
const vector3 CAR_ON_ROAD{30, 11, -110};
const vector3 WALKER_AWAY{76, 10, -152};
const vector3 JUNCTION{125, 10, -110};
const vector3 PLAYER_AWAY{-200, 13, -110};  // where he goes when he steps off: far west of the roads
constexpr float STAND_AHEAD = 25.0f;        // how far ahead of the car the player steps onto the road
constexpr int STAND_AFTER = 600;            // frames after the plan before he looks for his place
constexpr int STAY_AFTER_HORN = 30;         // frames he stays once the first honk has stopped

enum note : int {
  NOTE_FRAME,
  NOTE_SEATED,
  NOTE_ADOPTED,
  NOTE_SAMPLES,
  NOTE_OFF_ROAD,
  NOTE_AT_JUNCTION,     // samples within 15 m of the junction
  NOTE_LEFT_JUNCTION,   // samples more than 40 m from it after it was reached
  NOTE_STILL_CRUISING,  // the cruise was the running step at the last sample
  NOTE_STAND_FRAME,     // the player stepped onto the road ahead
  NOTE_HORN_FRAME,      // the horn first sounded after that
  NOTE_HORN_FRAMES,     // frames the first honk lasted
  NOTE_HORN_AT_PLAYER,  // the car named the player as its blocker when it honked
  NOTE_HORN_GAP_MM,     // the car's distance from the player when it honked
  NOTE_HORN_BEFORE,     // frames the horn sounded before the player stood on the road
  NOTE_STEP_OFF_FRAME,  // the player stepped off the road again
  NOTE_PLAYER_HIT,      // the player lost hit points while he stood there
  NOTE_MOVED_AFTER_MM,  // the way the car drove once he had stepped off
  NOTE_MARK_X,
  NOTE_MARK_Z = NOTE_MARK_X + MARKS,
  NOTE_END = NOTE_MARK_Z + MARKS,
};
static_assert(NOTE_END <= DEMO_NOTES);

int32_t mm(float metres) { return static_cast<int32_t>(std::lround(metres * 1000.0f)); }

object_handle g_driver = OBJECT_HANDLE_NONE;
float g_player_hit_points = 0.0f;
vector3 g_car_last;  // the car's place at the previous frame once the player has stepped off

// The player steps onto the road ahead of the car when it is on a road there, and off it again
// (far from the roads) once the first honk has stopped; the horn's frames are noted.
void script_player(int32_t* n, int since, const vehicle* car, const npc* driver) {
  player* p = local_player_get();
  if (!p) return;
  const bool sounding = (car->veh_flags & VEH_F_HORN) != 0;
  if (!n[NOTE_STAND_FRAME]) {
    if (sounding) ++n[NOTE_HORN_BEFORE];
    if (since < STAND_AFTER || !n[NOTE_LEFT_JUNCTION] || !driver || !driver->ai_info) return;
    // Where the car is bound: its drive target lies straight ahead beyond his place.
    const vector3 to_target = driver->ai_info->roam.drive_target - car->position;
    const float target_distance = vector3_length(vector3{to_target.x, 0.0f, to_target.z});
    if (target_distance < STAND_AHEAD + 5.0f ||
        vector3_dot(to_target, car->orientation.forward) < 0.95f * target_distance)
      return;
    vector3 ahead = car->position + car->orientation.forward * STAND_AHEAD;
    const object_path_road* road = path_road_find_under(ahead);
    // He stands on the road's middle, in the car's way.
    if (!road || path_road_find_nearest_param(road, ahead, &ahead, true) < 0.0f) return;
    g_player_hit_points = p->hit_points;
    ahead.y = car->position.y + 1.0f;
    matrix33 facing;  // toward the car
    facing.forward = car->orientation.forward * -1.0f;
    facing.right = car->orientation.right * -1.0f;
    human_place(p, ahead, facing);
    n[NOTE_STAND_FRAME] = since;
    return;
  }
  if (n[NOTE_STEP_OFF_FRAME]) {
    // The way driven, frame by frame: a cruise round the roads may come back past the same place.
    n[NOTE_MOVED_AFTER_MM] += mm(vector3_distance_xz(car->position, g_car_last));
    g_car_last = car->position;
    return;
  }
  if (p->hit_points < g_player_hit_points) n[NOTE_PLAYER_HIT] = 1;
  if (sounding && !n[NOTE_HORN_FRAME]) {
    n[NOTE_HORN_FRAME] = since;
    n[NOTE_HORN_AT_PLAYER] = car->ai_drive.blockers[0] == p->handle ? 1 : 0;
    n[NOTE_HORN_GAP_MM] = mm(vector3_distance_xz(car->position, p->position));
  }
  if (!n[NOTE_HORN_FRAME]) return;
  if (sounding && n[NOTE_HORN_FRAMES] == since - n[NOTE_HORN_FRAME]) ++n[NOTE_HORN_FRAMES];
  if (!sounding && since - (n[NOTE_HORN_FRAME] + n[NOTE_HORN_FRAMES]) >= STAY_AFTER_HORN) {
    human_place(p, PLAYER_AWAY, p->orientation);
    g_car_last = car->position;
    n[NOTE_STEP_OFF_FRAME] = since;
  }
}

void observe(float) {
  int32_t* n = g_demo.notes;
  const int frame = ++n[NOTE_FRAME];
  demo_guards_at_peace();
  vehicle* car = vehicle_console_find("demo_car");
  if (!car) return;
  if (frame == SEAT_FRAME - 6) car->set_transform(CAR_ON_ROAD, car->orientation, true);
  // The demo walker stands parked across the western road; the scene moves it off the road.
  if (frame == SEAT_FRAME - 6)
    if (vehicle* walker = vehicle_console_find("demo_walker"))
      walker->set_transform(WALKER_AWAY, walker->orientation, true);
  if (frame == SEAT_FRAME - 5) g_driver = demo_npc_place("zvk_demo_civilian", car->position + vector3{0, 0, 4});
  npc* driver = npc_from_handle(g_driver);
  // He is one of the town's own people, as the population makes the drivers who go roaming.
  if (frame == SEAT_FRAME - 5 && driver) npc_make_ambient(driver);
  if (frame == SEAT_FRAME) {
    const vehicle_enter_request request{0, 0, -1, static_cast<uint8_t>(REQUEST_IMMEDIATE | REQUEST_FORCED)};
    n[NOTE_SEATED] = driver && human_enter_vehicle(driver, car, &request) ? 1 : 0;
  }
  const int index = ai_action_row_find("look_for_trouble_in_vehicle_action");
  const ai_action* cruise = index >= 0 ? ai_actions().actions[index] : nullptr;
  if (frame == PLAN_FRAME && driver && driver->ai_info && cruise) {
    // The look-for-trouble plan: the cruise alone, locked so no other goal's plan replaces it.
    ai_planner_state& p = driver->ai_info->planner;
    ai_finish_plan_step(&p, false, nullptr);
    if (ai_plan_append(&p, cruise)) {
      p.phase = AI_PHASE_ENTER;
      p.step_ticks = 0;
      ai_planner_set_lock(&p, true);
      n[NOTE_ADOPTED] = 1;
    }
  }
  // A weapon switch pending when the driver was seated never completes in the seat, and the AI
  // leaves a character with a switch pending out of its thinking: the scene drops the switch.
  if (driver && frame >= SEAT_FRAME) driver->next_inventory_entry = driver->equipped_entry;
  const int since = frame - PLAN_FRAME;
  if (since <= 0) return;
  if (since % SAMPLE_EVERY == 0) {
    ++n[NOTE_SAMPLES];
    if (!path_road_find_under(car->position)) ++n[NOTE_OFF_ROAD];
    const float d = vector3_distance_xz(car->position, JUNCTION);
    if (d < 15.0f) ++n[NOTE_AT_JUNCTION];
    if (n[NOTE_AT_JUNCTION] && d > 40.0f) ++n[NOTE_LEFT_JUNCTION];
    n[NOTE_STILL_CRUISING] =
        driver && driver->ai_info && ai_plan_action_at(&driver->ai_info->planner, 0) == cruise ? 1 : 0;
  }
  script_player(n, since, car, driver);
  if (since % MARK_EVERY == 0 && since / MARK_EVERY <= MARKS) {
    const int m = since / MARK_EVERY - 1;
    n[NOTE_MARK_X + m] = mm(car->position.x);
    n[NOTE_MARK_Z + m] = mm(car->position.z);
  }
}

class roaming_game : public demo_game {};

// The car slows for its drive targets, takes the junction on the road, turns round at the far
// targets and passes the junction again; the route it plans afresh halfway round a corner keeps
// the corner, so it never runs wide off the road. It stops for the player standing in its way,
// honks at him on the horn schedule and drives on once he has gone.
TEST_F(roaming_game, a_civilian_looking_for_trouble_cruises_the_demo_roads_past_their_junction) {
  frame_time_us_ = 33333;
  const demo_result a = run(nullptr, RUN_FRAMES, observe);
  ASSERT_EQ(a.exit_code, 0);
  const int32_t* n = a.notes;
  ASSERT_EQ(n[NOTE_SEATED], 1);
  ASSERT_EQ(n[NOTE_ADOPTED], 1);
  EXPECT_GE(n[NOTE_SAMPLES], 60);
  EXPECT_EQ(n[NOTE_OFF_ROAD], 0);
  EXPECT_GT(n[NOTE_AT_JUNCTION], 0);
  EXPECT_GT(n[NOTE_LEFT_JUNCTION], 0);
  EXPECT_EQ(n[NOTE_STILL_CRUISING], 1);
  // The honk at the player standing on the road ahead: none before he stood there; the first
  // comes once the car has been held up for the blocked time, on a later roll at worst after a
  // few cool-downs, and lasts a honk period.
  EXPECT_EQ(n[NOTE_HORN_BEFORE], 0);
  ASSERT_GT(n[NOTE_STAND_FRAME], 0);
  ASSERT_GT(n[NOTE_HORN_FRAME], 0);
  const ai_tweaks& t = ai_tweaks_get();
  const float wait_s = static_cast<float>(n[NOTE_HORN_FRAME] - n[NOTE_STAND_FRAME]) / 30.0f;
  EXPECT_GE(wait_s, DRIVE_BLOCKED_AFTER_MS / 1000.0f);
  EXPECT_LE(wait_s, 10.0f + 3.0f * t.horn_cooldown_period_max_ms / 1000.0f);
  EXPECT_GE(n[NOTE_HORN_FRAMES], t.horn_honk_period_min_ms * 30 / 1000 - 1);
  // The longest period in whole frames of 33,333 us (2000 ms takes 61 of them), and one frame at
  // each end for the pass that starts the honk and the one that sees its timer run out.
  const int32_t longest_frames = (t.horn_honk_period_max_ms * 1000 + 33332) / 33333;
  EXPECT_LE(n[NOTE_HORN_FRAMES], longest_frames + 2);
  EXPECT_EQ(n[NOTE_HORN_AT_PLAYER], 1);
  EXPECT_GT(n[NOTE_HORN_GAP_MM], 2000) << "the car stopped short of him";
  EXPECT_EQ(n[NOTE_PLAYER_HIT], 0);
  ASSERT_GT(n[NOTE_STEP_OFF_FRAME], 0);
  EXPECT_GT(n[NOTE_MOVED_AFTER_MM], 10000) << "the cruise goes on once he has stepped off";
  const demo_result b = run(nullptr, RUN_FRAMES, observe);
  for (int m = 0; m < MARKS; ++m) {
    EXPECT_EQ(b.notes[NOTE_MARK_X + m], n[NOTE_MARK_X + m]) << m;
    EXPECT_EQ(b.notes[NOTE_MARK_Z + m], n[NOTE_MARK_Z + m]) << m;
  }
  EXPECT_EQ(b.notes[NOTE_HORN_FRAME], n[NOTE_HORN_FRAME]);
  EXPECT_EQ(b.notes[NOTE_STEP_OFF_FRAME], n[NOTE_STEP_OFF_FRAME]);
}

}  // namespace
