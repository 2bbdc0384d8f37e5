// A civilian who flees to buildings stands beside the demo house when the player's console charge
// goes off 15 m from it on the far side: it plans the flight to the house, runs to a hiding spot of
// the house (one of its navpoints plus the civilian's offset), stops within 0.35 m of that point and
// cowers there. The house's zone file gives it five navpoints, one of them just inside its door, so
// that it counts as enterable. Two runs end the same way.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ai/ai_world_queries.h"
#include "ai/civilian/safe_buildings.h"
#include "ai/civilian/vehicle_flight.h"
#include "ai/navigation/ai_building_hosts.h"
#include "ai/npc_ai_info.h"
#include "ai/planner/planner.h"
#include "base/console.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "destruction/zvk_mover.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "vehicles/interaction/boarding_common.h"
#include "vehicles/interaction/entering.h"
#include "vehicles/interaction/vehicle_interaction.h"
#include "vehicles/vehicle.h"
#include "world/effect_hooks.h"
#include "world/explosion_info.h"
#include "world/level_objects/navpoint.h"
#include "world/world.h"

namespace safe_building_game {
namespace {

constexpr uint32_t PLACE_FRAME = 1;
constexpr uint32_t BLAST_FRAME = 60;
constexpr uint32_t PLAN_FRAMES = 45;   // a second and a half to plan the flight
constexpr uint32_t HIDE_FRAMES = 300;  // ten seconds to reach the spot and cower
constexpr uint32_t FRAMES = BLAST_FRAME + HIDE_FRAMES + 30;
constexpr int64_t FRAME_US = 33333;
constexpr object_handle HOUSE = 0x88000010;
constexpr object_handle HOUSE_DOOR = 0x88000130;
// South of the house, with the charge's owner (the player at 70 -130) and the blast behind it: the
// house lies straight away from both.
const vector3 CIVILIAN{60.0f, 10.0f, -65.0f};
const vector3 BLAST{60.0f, 10.5f, -80.0f};         // 15 m farther south
constexpr object_handle INSIDE_DOOR = 0x88000137;  // the navpoint just inside the door
constexpr const char* CHARGE = "demo_charge";

enum note : int {
  NOTE_PLACED,
  NOTE_ENTERABLE,
  NOTE_HARM_CM,  // the charge's farthest radius that harms a human
  NOTE_BLAST_QUEUED,
  NOTE_PLAN_FRAME,   // frames after the blast until the plan held the flight to the building
  NOTE_SPOT,         // the hiding spot's handle (low bits)
  NOTE_NEAR_FRAME,   // frames after the blast until it stood within 0.35 m of its hiding point
  NOTE_COWER_FRAME,  // frames after the blast until it cowered there
  NOTE_END_GAP_MM,   // its distance from the hiding point at the end
  NOTE_DOOR_MIN_CM,  // the nearest it came to the house's door
  NOTE_END_X_MM,
  NOTE_END_Z_MM,
  NOTE_SPOT_INSIDE,  // the spot lies inside the house's walls
  NOTE_COWERING_AT_END,
};

object_handle g_civilian = OBJECT_HANDLE_NONE;
uint32_t g_frame = 0;

// The player's console charge set off at the point (the player its owner).
bool set_off_charge(const vector3& at) {
  char line[96];
  std::snprintf(line, sizeof line, "explode_at %g %g %g %s 1 player", at.x, at.y, at.z, CHARGE);
  return console_execute(line);
}

int32_t mm(float metres) { return static_cast<int32_t>(std::lround(metres * 1000.0f)); }

bool plans_refuge(const npc* n) {
  const ai_planner_state& p = n->ai_info->planner;
  for (int i = 0; i < ai_plan_length(&p); ++i)
    if (dynamic_cast<const flee_to_safe_building_action*>(ai_plan_action_at(&p, i))) return true;
  return false;
}

bool hiding(const npc* n) {
  const ai_planner_state& p = n->ai_info->planner;
  return n->cowering && dynamic_cast<const hide_in_safe_building_action*>(ai_plan_action_at(&p, 0)) != nullptr;
}

// The house's navpoints from its zone file: the door, three round the house and one just inside the
// door make five, so the house counts as enterable.
bool house_enterable(int32_t* notes) {
  const zvk_mover* house = static_cast<zvk_mover*>(object_from_handle(HOUSE));
  if (!house || !navpoint_from_object(object_from_handle(HOUSE_DOOR))) return false;
  notes[NOTE_ENTERABLE] = (house->ai_host_flags & AI_HOST_MANY_NAVPOINTS) != 0;
  return true;
}

void place(int32_t* notes) {
  if (const explosion_info* row = world_effect_hooks_get().explosion_from_name(CHARGE))
    notes[NOTE_HARM_CM] = static_cast<int32_t>(
        std::lround(100.0f * std::max(row->flinch_radius, std::max(row->knockdown_radius, row->radius))));
  if (!house_enterable(notes)) return;
  g_civilian = demo_guard_place(CIVILIAN);
  npc* n = npc_from_handle(g_civilian);
  if (!n || !n->ai_info) return;
  n->team = TEAM_CIVILIAN;
  n->ai_info->personality |= AI_TRAIT_FLEES_TO_BUILDING;
  notes[NOTE_PLACED] = 1;
  notes[NOTE_DOOR_MIN_CM] = 1 << 30;
}

void observe(float) {
  ++g_frame;
  int32_t* notes = g_demo.notes;
  demo_guards_at_peace();
  if (g_frame == PLACE_FRAME) {
    place(notes);
    return;
  }
  if (g_frame == BLAST_FRAME) notes[NOTE_BLAST_QUEUED] = set_off_charge(BLAST);
  npc* n = npc_from_handle(g_civilian);
  if (!n || !n->ai_info || g_frame <= BLAST_FRAME) return;
  const int32_t since = static_cast<int32_t>(g_frame - BLAST_FRAME);
  if (const navpoint* door = navpoint_from_object(object_from_handle(HOUSE_DOOR)))
    notes[NOTE_DOOR_MIN_CM] =
        std::min(notes[NOTE_DOOR_MIN_CM],
                 static_cast<int32_t>(std::lround(100.0f * vector3_distance_xz(n->position, door->position))));
  if (notes[NOTE_PLAN_FRAME] == 0 && plans_refuge(n)) notes[NOTE_PLAN_FRAME] = since;
  navpoint* spot = ai_safe_building_navpoint(n->ai_info);
  if (!spot) return;
  notes[NOTE_SPOT] = static_cast<int32_t>(spot->handle & 0xffff);
  notes[NOTE_SPOT_INSIDE] =
      spot->position.x > 55.0f && spot->position.x < 65.0f && spot->position.z > -54.0f && spot->position.z < -46.0f;
  const float gap = vector3_distance_xz(n->position, hide_point(spot, n->ai_info->flee.hide_offset));
  if (notes[NOTE_NEAR_FRAME] == 0 && gap * gap < HIDE_POINT_NEAR_SQUARED) notes[NOTE_NEAR_FRAME] = since;
  if (notes[NOTE_COWER_FRAME] == 0 && hiding(n)) notes[NOTE_COWER_FRAME] = since;
  if (g_frame == BLAST_FRAME + HIDE_FRAMES) {
    notes[NOTE_END_GAP_MM] = mm(gap);
    notes[NOTE_END_X_MM] = mm(n->position.x);
    notes[NOTE_END_Z_MM] = mm(n->position.z);
    notes[NOTE_COWERING_AT_END] = hiding(n);
  }
}

class safe_building_game_test : public demo_game {
 protected:
  safe_building_game_test() { frame_time_us_ = FRAME_US; }
};

TEST_F(safe_building_game_test, a_civilian_runs_from_the_charge_to_a_hiding_spot_of_the_house_and_cowers) {
  demo_result runs[2];
  for (demo_result& r : runs) {
    g_frame = 0;
    g_civilian = OBJECT_HANDLE_NONE;
    r = run(nullptr, FRAMES, observe);
    ASSERT_EQ(r.exit_code, 0);
    const int32_t* n = r.notes;
    ASSERT_EQ(n[NOTE_PLACED], 1);
    ASSERT_EQ(n[NOTE_ENTERABLE], 1) << "five navpoints make the house enterable";
    ASSERT_LT(n[NOTE_HARM_CM], 1500) << "the civilian stands beyond the charge's harm";
    ASSERT_EQ(n[NOTE_BLAST_QUEUED], 1);
    EXPECT_GT(n[NOTE_PLAN_FRAME], 0) << "it planned the flight to the house";
    EXPECT_LE(n[NOTE_PLAN_FRAME], static_cast<int32_t>(PLAN_FRAMES));
    EXPECT_EQ(n[NOTE_SPOT], static_cast<int32_t>(INSIDE_DOOR & 0xffff)) << "the hiding spot inside the door";
    EXPECT_GT(n[NOTE_NEAR_FRAME], n[NOTE_PLAN_FRAME]) << "it ran to the hiding point";
    EXPECT_LE(n[NOTE_NEAR_FRAME], static_cast<int32_t>(HIDE_FRAMES));
    EXPECT_GE(n[NOTE_COWER_FRAME], n[NOTE_NEAR_FRAME]) << "and cowered there";
    EXPECT_LE(n[NOTE_COWER_FRAME], static_cast<int32_t>(HIDE_FRAMES));
    EXPECT_EQ(n[NOTE_COWERING_AT_END], 1);
    EXPECT_LT(n[NOTE_END_GAP_MM], 350) << "within 0.35 m of the hiding point";
    EXPECT_EQ(n[NOTE_SPOT_INSIDE], 1) << "the spot inside the door (the only one of the door's group)";
    EXPECT_LT(n[NOTE_DOOR_MIN_CM], 100) << "it ran in through the door";
  }
  EXPECT_EQ(runs[0].notes[NOTE_SPOT], runs[1].notes[NOTE_SPOT]);
  EXPECT_EQ(runs[0].notes[NOTE_END_X_MM], runs[1].notes[NOTE_END_X_MM]);
  EXPECT_EQ(runs[0].notes[NOTE_END_Z_MM], runs[1].notes[NOTE_END_Z_MM]);
}

// A civilian driver with the ambient-pedestrian flag in the demo car on the road when the charge goes
// off 15 m from the car, between it and the charge's owner: its planner takes the flight in the car
// to a road point more than 150 m from the blast, and 20 s after the blast the car stands at least
// 50 m farther from it. The alert level is raised to 1 with the blast, as a charge going off in the
// open would: at level 0 a civilian forgets an explosion after 10 s and its flight ends there, with
// the car still turning round onto the road. Two runs drive the same way.
namespace car_flight {

constexpr uint32_t MOVE_FRAME = 5;
constexpr uint32_t PLACE_FRAME = 10;
constexpr uint32_t SEAT_FRAME = 15;
constexpr uint32_t BLAST_FRAME = 60;
constexpr uint32_t PLAN_FRAMES = 45;
constexpr uint32_t FLIGHT_FRAMES = 600;  // 20 s
constexpr uint32_t FRAMES = BLAST_FRAME + FLIGHT_FRAMES + 5;
const vector3 CAR_ON_ROAD{30.0f, 11.0f, -110.0f};
const vector3 CAR_BLAST{45.0f, 10.5f, -110.0f};  // 15 m east, toward the player at 70 -130

enum note : int {
  NOTE_SEATED,
  NOTE_BLAST_QUEUED,
  NOTE_PLAN_FRAME,  // frames after the blast until the plan held the flight in the car
  NOTE_START_CM,    // the car's distance from the blast when it went off
  NOTE_END_CM,      // 20 s later
  NOTE_END_X_MM,
  NOTE_END_Z_MM,
  NOTE_IN_CAR_AT_END,
  NOTE_ALERT_SET,
  NOTE_ROAD_POINT,  // the flight's first destination is a road point
  NOTE_DEST_CM,     // and lies this far from the blast
};

object_handle g_driver = OBJECT_HANDLE_NONE;

bool plans_car_flight(const npc* n) {
  const ai_planner_state& p = n->ai_info->planner;
  for (int i = 0; i < ai_plan_length(&p); ++i)
    if (dynamic_cast<const flee_in_vehicle_action*>(ai_plan_action_at(&p, i))) return true;
  return false;
}

int32_t cm_from_blast(const vehicle* car) {
  return static_cast<int32_t>(std::lround(100.0f * vector3_distance_xz(car->position, CAR_BLAST)));
}

void observe(float) {
  ++g_frame;
  int32_t* notes = g_demo.notes;
  demo_guards_at_peace();
  vehicle* car = vehicle_console_find("demo_car");
  if (!car) return;
  if (g_frame == MOVE_FRAME) car->set_transform(CAR_ON_ROAD, car->orientation, true);
  if (g_frame == PLACE_FRAME) g_driver = demo_guard_place(car->position + vector3{0.0f, 0.0f, 4.0f});
  npc* driver = npc_from_handle(g_driver);
  if (!driver || !driver->ai_info) return;
  if (g_frame == SEAT_FRAME) {
    const vehicle_enter_request request{0, 0, -1, static_cast<uint8_t>(REQUEST_IMMEDIATE | REQUEST_FORCED)};
    notes[NOTE_SEATED] = human_enter_vehicle(driver, car, &request) ? 1 : 0;
    driver->team = TEAM_CIVILIAN;
    npc_refuge_flag_set(driver, AI_REFUGE_AMBIENT_PEDESTRIAN, true);
    // Held by the scene until the blast: the placed character has no drive of its own and would
    // get out and idle.
    driver->script_control = NPC_SCRIPT_CONTROL;
  }
  if (g_frame == BLAST_FRAME) {
    notes[NOTE_BLAST_QUEUED] = set_off_charge(CAR_BLAST);
    notes[NOTE_START_CM] = cm_from_blast(car);
    notes[NOTE_ALERT_SET] = console_execute("alert_level 1");
    driver->script_control = 0;
  }
  if (g_frame <= BLAST_FRAME) return;
  const int32_t since = static_cast<int32_t>(g_frame - BLAST_FRAME);
  if (notes[NOTE_PLAN_FRAME] == 0 && plans_car_flight(driver)) notes[NOTE_PLAN_FRAME] = since;
  if (since == static_cast<int32_t>(PLAN_FRAMES)) {
    notes[NOTE_ROAD_POINT] = driver->ai_info->flee.step_counter;
    notes[NOTE_DEST_CM] =
        static_cast<int32_t>(std::lround(100.0f * vector3_distance_xz(driver->ai_info->flee.destination, CAR_BLAST)));
  }
  if (g_frame == BLAST_FRAME + FLIGHT_FRAMES) {
    notes[NOTE_END_CM] = cm_from_blast(car);
    notes[NOTE_END_X_MM] = mm(car->position.x);
    notes[NOTE_END_Z_MM] = mm(car->position.z);
    notes[NOTE_IN_CAR_AT_END] = driver->vehicle_handle == car->handle;
  }
}

}  // namespace car_flight

TEST_F(safe_building_game_test, a_civilian_driver_flees_the_charge_in_its_car_50_m_in_20_s) {
  demo_result runs[2];
  for (demo_result& r : runs) {
    g_frame = 0;
    car_flight::g_driver = OBJECT_HANDLE_NONE;
    r = run(nullptr, car_flight::FRAMES, car_flight::observe);
    ASSERT_EQ(r.exit_code, 0);
    const int32_t* n = r.notes;
    ASSERT_EQ(n[car_flight::NOTE_SEATED], 1);
    ASSERT_EQ(n[car_flight::NOTE_BLAST_QUEUED], 1);
    EXPECT_GT(n[car_flight::NOTE_PLAN_FRAME], 0) << "it planned the flight in the car";
    EXPECT_LE(n[car_flight::NOTE_PLAN_FRAME], static_cast<int32_t>(car_flight::PLAN_FRAMES));
    EXPECT_EQ(n[car_flight::NOTE_ALERT_SET], 1);
    EXPECT_EQ(n[car_flight::NOTE_ROAD_POINT], 1) << "a road point lies far enough";
    EXPECT_GT(n[car_flight::NOTE_DEST_CM], 15000);
    EXPECT_EQ(n[car_flight::NOTE_IN_CAR_AT_END], 1);
    EXPECT_GE(n[car_flight::NOTE_END_CM] - n[car_flight::NOTE_START_CM], 5000)
        << "from " << n[car_flight::NOTE_START_CM] << " cm to " << n[car_flight::NOTE_END_CM] << " cm";
  }
  EXPECT_EQ(runs[0].notes[car_flight::NOTE_END_X_MM], runs[1].notes[car_flight::NOTE_END_X_MM]);
  EXPECT_EQ(runs[0].notes[car_flight::NOTE_END_Z_MM], runs[1].notes[car_flight::NOTE_END_Z_MM]);
}

}  // namespace
}  // namespace safe_building_game
