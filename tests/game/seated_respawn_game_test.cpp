// A player killed in the driver's seat of the demo car or the demo walker respawns as any dead player
// does, and one reset there alive (a spawn at a point) likewise: out of the vehicle, on foot at the
// player start, alive, and the driver's seat is free again. Headless on the driven clock.
#include <cstdio>
#include <string>

#include "base/console.h"
#include "characters/human_damage.h"
#include "characters/player.h"
#include "characters/player_respawn.h"
#include "tests/game/demo_game.h"
#include "vehicles/interaction/interaction_state.h"
#include "vehicles/interaction/vehicle_interaction.h"
#include "vehicles/interaction/vehicle_interaction_state.h"
#include "vehicles/vehicle.h"
#include "world/player_services.h"

namespace {

constexpr int BOARD_FRAME = 10;
constexpr int KILL_FRAME = 40;
const vector3 RESPAWN_POINT{70.0f, 10.0f, -130.0f};  // the demo's player start
constexpr uint32_t RUN_FRAMES = 330;                 // the death timer runs 4 s (120 frames) before the respawn

enum note : int {
  SEATED_BEFORE,       // at the kill he sat in the car
  DIED,                // frame his hit points reached 0
  RESPAWNED,           // first frame alive again after dying
  AT_END_IN_VEHICLE,   // his vehicle handle at the end is set
  AT_END_SEAT_INDEX,   // the car still lists him as an occupant
  AT_END_OCCUPANTS,    // riders the car lists at the end
  AT_END_ALIVE,        // hit points above 0 at the end
  AT_END_FROM_CAR_CM,  // his distance from the car at the end
};

int g_frame = 0;
// A case: the vehicle he boards, and whether he is killed in it (else the respawn reset runs while he
// sits alive, as a spawn at a point does).
struct seated_case {
  const char* vehicle;
  bool killed;
};
seated_case g_case{"demo_car", true};

void watch(float) {
  player* p = local_player_get();
  vehicle* car = vehicle_console_find(g_case.vehicle);
  if (!p || !car) return;
  int32_t* n = g_demo.notes;
  const int f = ++g_frame;
  if (f == BOARD_FRAME) {
    char line[96];
    snprintf(line, sizeof line, "vehicle_enter %s 0 immediate", g_case.vehicle);
    console_execute(line);
  }
  const int seat = vehicle_get_seat_index(p, &car->interaction);
  if (f == KILL_FRAME) {
    n[SEATED_BEFORE] =
        seat >= 0 && car->interaction.occupants[seat].role == OCCUPANT_SEATED && p->vehicle_handle == car->handle;
    if (g_case.killed) {
      human_apply_damage(p, nullptr, -1.0f, 0, nullptr, nullptr, false, true);
    } else {
      n[DIED] = f;
      player_respawn_reset(p, RESPAWN_POINT, matrix33{});
    }
  }
  if (f >= KILL_FRAME && p->is_dead() && !n[DIED]) n[DIED] = f;
  if (n[DIED] && f > n[DIED] && !p->is_dead() && !n[RESPAWNED]) n[RESPAWNED] = f;
  if (n[RESPAWNED]) {  // every frame after the respawn: the last one is kept
    n[AT_END_IN_VEHICLE] = p->vehicle_handle != OBJECT_HANDLE_NONE;
    n[AT_END_SEAT_INDEX] = seat;
    n[AT_END_OCCUPANTS] = 0;
    for (const vehicle_occupant& o : car->interaction.occupants)
      if (o.human != OBJECT_HANDLE_NONE) ++n[AT_END_OCCUPANTS];
    n[AT_END_ALIVE] = !p->is_dead();
    n[AT_END_FROM_CAR_CM] = static_cast<int32_t>(vector3_distance(p->position, car->position) * 100.0f);
  }
}

class seated_respawn_game : public demo_game, public ::testing::WithParamInterface<seated_case> {};

TEST_P(seated_respawn_game, a_player_respawned_from_the_drivers_seat_stands_on_foot_at_the_point_with_the_seat_free) {
  frame_time_us_ = 33333;
  g_case = GetParam();
  const demo_result r = run(nullptr, RUN_FRAMES, watch);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[SEATED_BEFORE], 1) << "he sat in the driver's seat when he was killed";
  ASSERT_GT(n[DIED], 0) << "he died (or the reset ran)";
  ASSERT_GT(n[RESPAWNED], n[DIED]) << "he respawned";
  EXPECT_EQ(n[AT_END_ALIVE], 1);
  EXPECT_EQ(n[AT_END_IN_VEHICLE], 0) << "respawned, he still names the vehicle as his";
  EXPECT_EQ(n[AT_END_SEAT_INDEX], -1) << "respawned, the vehicle still lists him in a seat";
  EXPECT_EQ(n[AT_END_OCCUPANTS], 0) << "the vehicle's seats are not free";
  EXPECT_GT(n[AT_END_FROM_CAR_CM], 200) << "he respawned in or at the vehicle, not at a player start";
}

INSTANTIATE_TEST_SUITE_P(vehicles, seated_respawn_game,
                         ::testing::Values(seated_case{"demo_car", true}, seated_case{"demo_walker", true},
                                           seated_case{"demo_car", false}, seated_case{"demo_walker", false}),
                         [](const ::testing::TestParamInfo<seated_case>& info) {
                           return std::string(info.param.vehicle) + (info.param.killed ? "_killed" : "_spawned");
                         });

}  // namespace
