// The demo's VIZ patrol squad boards its leader's car: once the squad follows its leader, the demo
// car is parked beside the leader and `npc_drive_to` sends the leader to the end of the demo road.
// The leader walks to the car and climbs in; its followers finish following it, and as many as the
// car has passenger seats for (the demo car has one) plan to ride with it ("follow squadmate
// vehicle") and climb in; only then does the car drive off. The frames of each step repeat from run
// to run.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ai/npc_ai_info.h"
#include "ai/planner/action_registry.h"
#include "ai/planner/planner.h"
#include "base/console.h"
#include "characters/npc.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "tests/game/demo_patrol.h"
#include "vehicles/interaction/boarding_common.h"
#include "vehicles/interaction/vehicle_interaction.h"
#include "vehicles/vehicle.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/level_objects/squad.h"
#include "world/world.h"

namespace {

constexpr uint32_t FRAMES = 900;
constexpr uint32_t SETTLE_FRAMES = 90;  // after the spawn, before the car is brought
const vector3 DESTINATION{125.0f, 10.0f, -40.0f};
constexpr float CAR_BESIDE = 7.0f;  // metres from the leader
constexpr float DRIVEN_OFF = 3.0f;  // the car has left once this far from where it was parked

enum note : int {
  NOTE_FRAME,
  NOTE_SPAWN_FRAME,
  NOTE_ORDER_FRAME,
  NOTE_FOLLOWERS,      // followers at the order
  NOTE_RIDE_PLANS,     // followers that planned "follow squadmate vehicle"
  NOTE_LEADER_SEATED,  // frame the leader sat at the wheel
  NOTE_ALL_ABOARD,     // frame the car's passenger seats were all taken by followers
  NOTE_DRIVEN_OFF,     // frame the car left its place
  NOTE_ABOARD_AT_DEPARTURE,
  NOTE_PASSENGER_SEATS,
  NOTE_ABOARD_MOST,
  NOTE_SEATED_FRAME_0,  // each follower's seated frame, in member order
  NOTE_SEATED_FRAME_1,
  NOTE_SEATED_FRAME_2,
  NOTE_END,
};
static_assert(NOTE_END <= DEMO_NOTES);

vector3 g_parked;
object_handle g_planned[3];

// Seated as driver (action state 9) or passenger (8).
bool seated_in(const npc* m, const vehicle* car) {
  return m && m->vehicle_handle == car->handle && (m->movement_state == 8 || m->movement_state == 9);
}

void order(npc* leader, vehicle* car) {
  const vector3 side = leader->orientation.right * CAR_BESIDE;
  car->set_transform(leader->position + side + vector3{0.0f, 0.5f, 0.0f}, car->orientation, true);
  g_parked = car->position;
  g_demo.notes[NOTE_PASSENGER_SEATS] = vehicle_get_seat_count(car) - 1;
  char command[128];
  std::snprintf(command, sizeof command, "npc_drive_to 0x%x %.1f %.1f %.1f", leader->handle, DESTINATION.x,
                DESTINATION.y, DESTINATION.z);
  console_execute(command);
}

void note_followers(object_squad* s, npc* leader, vehicle* car, uint32_t frame) {
  int32_t* n = g_demo.notes;
  const ai_action* ride = ai_row_action("passenger_of_squadmate_action");
  int followers = 0, aboard = 0;
  for (int i = 0; i < s->member_count; ++i) {
    npc* m = npc_from_handle(s->members[i]);
    if (!m || m == leader || m->is_dead() || followers >= 3) continue;
    if (m->ai_info && ai_plan_contains_action(&m->ai_info->planner, ride) && g_planned[followers] != m->handle) {
      g_planned[followers] = m->handle;
      ++n[NOTE_RIDE_PLANS];
    }
    if (seated_in(m, car)) {
      ++aboard;
      if (!n[NOTE_SEATED_FRAME_0 + followers]) n[NOTE_SEATED_FRAME_0 + followers] = static_cast<int32_t>(frame);
    }
    ++followers;
  }
  if (frame == static_cast<uint32_t>(n[NOTE_ORDER_FRAME])) n[NOTE_FOLLOWERS] = followers;
  n[NOTE_ABOARD_MOST] = std::max(n[NOTE_ABOARD_MOST], static_cast<int32_t>(aboard));
  const int room = std::min(followers, n[NOTE_PASSENGER_SEATS]);
  if (!n[NOTE_ALL_ABOARD] && room > 0 && aboard == room) n[NOTE_ALL_ABOARD] = static_cast<int32_t>(frame);
  if (!n[NOTE_DRIVEN_OFF] && vector3_distance_xz(car->position, g_parked) > DRIVEN_OFF) {
    n[NOTE_DRIVEN_OFF] = static_cast<int32_t>(frame);
    n[NOTE_ABOARD_AT_DEPARTURE] = aboard;
  }
}

void observe(float) {
  int32_t* n = g_demo.notes;
  const uint32_t frame = static_cast<uint32_t>(++n[NOTE_FRAME]);
  if (frame == 1) demo_patrol_scene_start();
  object_squad* s = demo_patrol_squad();
  vehicle* car = vehicle_console_find("demo_car");
  if (!s || !car || (s->squad_flags & SQUAD_VIRTUAL)) return;
  npc* leader = npc_from_handle(squad_get_leader(s));
  if (!leader) return;
  if (!n[NOTE_SPAWN_FRAME]) n[NOTE_SPAWN_FRAME] = static_cast<int32_t>(frame);
  if (frame == static_cast<uint32_t>(n[NOTE_SPAWN_FRAME]) + SETTLE_FRAMES) {
    n[NOTE_ORDER_FRAME] = static_cast<int32_t>(frame);
    order(leader, car);
  }
  if (!n[NOTE_ORDER_FRAME]) return;
  if (!n[NOTE_LEADER_SEATED] && seated_in(leader, car)) n[NOTE_LEADER_SEATED] = static_cast<int32_t>(frame);
  note_followers(s, leader, car, frame);
}

class squad_boarding_game : public demo_game {
 protected:
  demo_result run_once() {
    frame_time_us_ = 33333;
    for (object_handle& h : g_planned) h = OBJECT_HANDLE_NONE;
    return run(nullptr, FRAMES, observe);
  }
};

TEST_F(squad_boarding_game, the_patrol_boards_its_leaders_car_as_passengers_before_it_drives_off) {
  const demo_result r = run_once();
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  std::printf(
      "order %d, %d followers, %d passenger seats, %d ride plans, leader seated %d, seats taken %d (%d %d %d), "
      "off %d with %d\n",
      n[NOTE_ORDER_FRAME], n[NOTE_FOLLOWERS], n[NOTE_PASSENGER_SEATS], n[NOTE_RIDE_PLANS], n[NOTE_LEADER_SEATED],
      n[NOTE_ALL_ABOARD], n[NOTE_SEATED_FRAME_0], n[NOTE_SEATED_FRAME_1], n[NOTE_SEATED_FRAME_2], n[NOTE_DRIVEN_OFF],
      n[NOTE_ABOARD_AT_DEPARTURE]);
  ASSERT_GT(n[NOTE_ORDER_FRAME], 0) << "the patrol squad spawned near the player";
  ASSERT_EQ(n[NOTE_FOLLOWERS], 3);
  ASSERT_GE(n[NOTE_PASSENGER_SEATS], 1);
  const int room = std::min(3, n[NOTE_PASSENGER_SEATS]);
  EXPECT_GE(n[NOTE_RIDE_PLANS], room) << "the followers planned to ride with their leader";
  ASSERT_GT(n[NOTE_LEADER_SEATED], n[NOTE_ORDER_FRAME]);
  ASSERT_GT(n[NOTE_ALL_ABOARD], n[NOTE_LEADER_SEATED]) << "the passenger seats were never all taken";
  ASSERT_GT(n[NOTE_DRIVEN_OFF], 0) << "the car never left";
  EXPECT_GE(n[NOTE_DRIVEN_OFF], n[NOTE_ALL_ABOARD]);
  EXPECT_EQ(n[NOTE_ABOARD_AT_DEPARTURE], room) << "the car left before its passengers were in";
  EXPECT_EQ(n[NOTE_ABOARD_MOST], room) << "no more followers than seats";

  const demo_result again = run_once();
  for (int i : {NOTE_ORDER_FRAME, NOTE_LEADER_SEATED, NOTE_ALL_ABOARD, NOTE_DRIVEN_OFF, NOTE_SEATED_FRAME_0,
                NOTE_SEATED_FRAME_1, NOTE_SEATED_FRAME_2})
    EXPECT_EQ(again.notes[i], n[i]) << i;
}

}  // namespace
