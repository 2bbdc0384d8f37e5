// The event atoms that ask of a vehicle the player drives, in the demo: seated at once in the demo
// car's driver seat, the car as the attacker of a hit on the walker is the player's own, the walker
// (nobody drives it) is not, and a character entering the car enters the player's vehicle.
#include <cstdio>

#include "base/console.h"
#include "base/mempool.h"
#include "base/xml.h"
#include "characters/player.h"
#include "script/script_arguments.h"
#include "script/script_events.h"
#include "script/script_nodes.h"
#include "tests/game/demo_game.h"
#include "vehicles/interaction/interaction_state.h"
#include "vehicles/interaction/vehicle_interaction.h"
#include "vehicles/vehicle.h"

namespace {

constexpr int BOARD_FRAME = 10;
constexpr int TEST_FRAME = 20;
constexpr uint32_t RUN_FRAMES = 30;
constexpr uint32_t STRANGER = 0x0a000123u;  // a character handle the record names

enum note : int { SEATED, CAR_HITS_WALKER, WALKER_HITS_CAR, STRANGER_ENTERS_CAR, STRANGER_ENTERS_WALKER };

int g_frame = 0;

// The fired count of the event element's node after the record is raised.
int fired_after(const char* format, uint32_t argument, const script_event_record& record) {
  static fixed_mempool<1 << 14> pool("event atom game test xml");
  char text[160];
  std::snprintf(text, sizeof text, format, argument);
  const xml_node* root = xml_parse_text(text, &pool);
  auto* node = static_cast<script_event*>(root ? script_build_event_node(root, nullptr) : nullptr);
  if (!node) return -1;
  script_raise_event(record);
  const int fired = node->fired;
  node->release();
  return fired;
}

void watch(float) {
  player* p = local_player_get();
  vehicle* car = vehicle_console_find("demo_car");
  vehicle* walker = vehicle_console_find("demo_walker");
  if (!p || !car || !walker) return;
  const int f = ++g_frame;
  if (f == BOARD_FRAME) console_execute("vehicle_enter demo_car 0 immediate");
  if (f != TEST_FRAME) return;
  int32_t* n = g_demo.notes;
  const int seat = vehicle_get_seat_index(p, &car->interaction);
  n[SEATED] = seat >= 0 && car->interaction.occupants[seat].role == OCCUPANT_SEATED;
  const char* damages = "<event>player_damages_vehicle<object>%x</object></event>";
  n[CAR_HITS_WALKER] = fired_after(damages, walker->handle, script_event_of(40, walker->handle, car->handle));
  n[WALKER_HITS_CAR] = fired_after(damages, car->handle, script_event_of(40, car->handle, walker->handle));
  const char* enters = "<event>npc_enters_player_vehicle<object>%x</object></event>";
  n[STRANGER_ENTERS_CAR] = fired_after(enters, STRANGER, script_event_of(43, STRANGER, car->handle));
  n[STRANGER_ENTERS_WALKER] = fired_after(enters, STRANGER, script_event_of(43, STRANGER, walker->handle));
}

class script_event_atoms_game : public demo_game {};

TEST_F(script_event_atoms_game, a_vehicle_the_player_drives_is_his_own_attacker_and_his_vehicle) {
  frame_time_us_ = 33333;
  g_frame = 0;
  const demo_result r = run(nullptr, RUN_FRAMES, watch);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[SEATED], 1) << "he sits in the car's driver seat";
  EXPECT_EQ(n[CAR_HITS_WALKER], 1) << "the car he drives hit the walker";
  EXPECT_EQ(n[WALKER_HITS_CAR], 0) << "nobody drives the walker";
  EXPECT_EQ(n[STRANGER_ENTERS_CAR], 1);
  EXPECT_EQ(n[STRANGER_ENTERS_WALKER], 0);
}

}  // namespace
