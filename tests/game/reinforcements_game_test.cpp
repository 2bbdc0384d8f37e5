// The VIZ reinforcements in the running demo, at 30 frames a second: with the player at the
// building site and the alert set to orange, the orange manager chooses the on-foot profile
// within its update period (the player stands on the walkable mesh) and sends its car squad with
// the vehicle reservation claimed, its car on a road node 150 to 250 m away out of the player's
// view (the west road's southern end); back at green the manager stands down, lets the squad go
// and returns the reservation. Two runs agree frame for frame, and at exit the orders and
// trackers are back at their counts from before the run and the profiles at their count of the
// first frame. The console's switches hold the waves back and let them go.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "ai/campaign/reinforcement_tables.h"
#include "ai/campaign/squad_tracker.h"
#include "ai/campaign/viz_reinforcements.h"
#include "ai/population/spawn_reservations.h"
#include "ai/squads/nav_free_cell.h"
#include "base/console.h"
#include "tests/game/demo_game.h"
#include "world/level_objects/orders.h"
#include "world/level_objects/squad.h"
#include "world/object.h"
#include "world/world.h"

namespace reinforcements_game_cases {
namespace {

constexpr uint32_t FRAMES = 300;
constexpr int64_t FRAME_US = 33333;
constexpr uint32_t ORANGE_FRAME = 30;
constexpr uint32_t GREEN_FRAME = 180;

constexpr int NOTE_WAVE_FRAME = 0, NOTE_ON_FOOT = 1, NOTE_SLOT_FLAGS = 2, NOTE_DISTANCE_DM = 3, NOTE_VEHICLE = 4,
              NOTE_RESERVED = 5, NOTE_RELEASED_FRAME = 6, NOTE_GROUP_FREE = 7, NOTE_WAVES = 8, NOTE_SQUAD_SPAWNED = 9,
              NOTE_PROFILES = 10, NOTE_FRAMES = 11, NOTE_OUT_OF_VIEW = 12;
// The pools, counted before the run and after it (a pair of notes each).
constexpr int NOTE_POOLS = 20, POOLS = 3;

// The profiles are counted at the first frame (the tables are read at start-up).
void count_pools(int32_t* out) {
  out[0] = reinforcement_profiles_used();
  out[1] = orders_used();
  out[2] = squad_trackers_in_use();
}
void pools_before() {
  count_pools(g_demo.notes + NOTE_POOLS);
  g_demo.notes[NOTE_POOLS] = -1;
}
void pools_after() { count_pools(g_demo.notes + NOTE_POOLS + POOLS); }

void first(int note, uint32_t frame, bool now) {
  if (now && g_demo.notes[note] == 0) g_demo.notes[note] = static_cast<int32_t>(frame);
}

void observe(float) {
  static uint32_t frame = 0;
  frame = g_demo.notes[NOTE_FRAMES] = g_demo.notes[NOTE_FRAMES] + 1;
  if (frame == 1) g_demo.notes[NOTE_POOLS] = reinforcement_profiles_used();
  if (frame == ORANGE_FRAME) console_execute("alert_level orange");
  if (frame == GREEN_FRAME) console_execute("alert_level green");
  const reinforcement_manager& m = reinforcement_manager_get(REINFORCEMENT_ORANGE);
  const reinforcement_slot& slot = m.slots[0];
  g_demo.notes[NOTE_WAVES] = m.waves_sent;
  g_demo.notes[NOTE_PROFILES] = reinforcement_profiles_used();
  if (m.waves_sent > 0 && g_demo.notes[NOTE_WAVE_FRAME] == 0) {
    g_demo.notes[NOTE_WAVE_FRAME] = static_cast<int32_t>(frame);
    const reinforcement_profile* p = reinforcement_profile_resolve(m.profile);
    g_demo.notes[NOTE_ON_FOOT] = p && strcmp(p->name, "viz_orange_on_foot") == 0;
    g_demo.notes[NOTE_SLOT_FLAGS] = static_cast<int32_t>(slot.flags);
    g_demo.notes[NOTE_RESERVED] = (m.flags & REINFORCEMENT_RESERVED) != 0;
    const object* player = object_from_handle(local_player_handle());
    if (player)
      g_demo.notes[NOTE_DISTANCE_DM] =
          static_cast<int32_t>(10.0f * sqrtf(vector3_distance_squared(player->position, slot.position)));
    const object_squad* s = squad_from_handle(slot.tracker.squad);
    g_demo.notes[NOTE_SQUAD_SPAWNED] = s != nullptr;
    const object* car = s ? object_from_handle(s->vehicle) : nullptr;
    g_demo.notes[NOTE_VEHICLE] = car && vector3_distance_squared(car->position, slot.position) < 25.0f;
    g_demo.notes[NOTE_OUT_OF_VIEW] = car && nav_sphere_out_of_view(car->position, 3.0f);
  }
  if (frame > GREEN_FRAME) {
    first(NOTE_RELEASED_FRAME, frame, m.profile.index < 0 && slot.squad_info < 0);
    if (g_demo.notes[NOTE_RELEASED_FRAME] != 0)
      g_demo.notes[NOTE_GROUP_FREE] = spawn_reservation_group_get(13)->owner == 0;
  }
}

// The script switches from the console: no wave while disabled, one soon after enabled.
constexpr uint32_t ENABLE_FRAME = 120;
constexpr int NOTE_WAVES_DISABLED = 0, NOTE_WAVE_AFTER = 1, NOTE_SWITCH = 2;
void switch_off_and_on(float) {
  static uint32_t frame = 0;
  ++frame;
  if (frame == 1) console_execute("disable_reinforcements");
  if (frame == ORANGE_FRAME) console_execute("alert_level orange");
  if (frame == ENABLE_FRAME - 1) {
    g_demo.notes[NOTE_WAVES_DISABLED] = reinforcement_manager_get(REINFORCEMENT_ORANGE).waves_sent;
    g_demo.notes[NOTE_SWITCH] = reinforcements_disabled();
  }
  if (frame == ENABLE_FRAME) console_execute("enable_reinforcements");
  if (g_demo.notes[NOTE_WAVE_AFTER] == 0 && reinforcement_manager_get(REINFORCEMENT_ORANGE).waves_sent > 0)
    g_demo.notes[NOTE_WAVE_AFTER] = static_cast<int32_t>(frame);
}

// Red, then back to orange: the red manager sends its wave with its own car group reserved; at its
// first update below red it hands the group and the car types it held back, and it lets one of its
// squads go at each update until none is left, while the orange manager keeps its wave.
constexpr uint32_t RED_FRAMES = 420, RED_FRAME = 30, BACK_TO_ORANGE_FRAME = 180;
constexpr int RED_GROUP = 16;
constexpr int NOTE_RED_WAVE = 0, NOTE_RED_RESERVED = 1, NOTE_RED_SQUADS = 2, NOTE_RED_HELD_AT_WAVE = 3,
              NOTE_RED_LEFT = 4,  // squads of the red wave still out at the last frame
    NOTE_RED_RELEASES = 5,        // frames at which a red squad was let go, in order
    NOTE_RED_OWNER_FREE = NOTE_RED_RELEASES + REINFORCEMENT_SLOTS,  // the group handed back
    NOTE_RED_TYPES_FREE = NOTE_RED_OWNER_FREE + 1,                  // its car types freed
    NOTE_ORANGE_SQUADS = NOTE_RED_OWNER_FREE + 2, NOTE_RED_FRAMES = NOTE_RED_OWNER_FREE + 3;
int squads_out(const reinforcement_manager& m) {
  int n = 0;
  for (const reinforcement_slot& slot : m.slots) n += squad_from_handle(slot.tracker.squad) != nullptr;
  return n;
}
void red_then_orange(float) {
  int32_t* n = g_demo.notes;
  const uint32_t frame = static_cast<uint32_t>(++n[NOTE_RED_FRAMES]);
  if (frame == RED_FRAME) console_execute("alert_level red");
  if (frame == BACK_TO_ORANGE_FRAME) console_execute("alert_level orange");
  const reinforcement_manager& red = reinforcement_manager_get(REINFORCEMENT_RED);
  const spawn_reservation_group* group = spawn_reservation_group_get(RED_GROUP);
  const int out = squads_out(red);
  if (red.waves_sent > 0 && n[NOTE_RED_WAVE] == 0 && out > 0) {
    n[NOTE_RED_WAVE] = static_cast<int32_t>(frame);
    n[NOTE_RED_RESERVED] = (red.flags & REINFORCEMENT_RESERVED) != 0 && group->owner != 0;
    n[NOTE_RED_HELD_AT_WAVE] = spawn_reservation_used(group);
  }
  if (frame < BACK_TO_ORANGE_FRAME) n[NOTE_RED_SQUADS] = std::max(n[NOTE_RED_SQUADS], out);
  if (frame > BACK_TO_ORANGE_FRAME && out < n[NOTE_RED_LEFT]) {
    for (int i = 0; i < REINFORCEMENT_SLOTS; ++i)
      if (n[NOTE_RED_RELEASES + i] == 0) {
        n[NOTE_RED_RELEASES + i] = static_cast<int32_t>(frame);
        break;
      }
  }
  n[NOTE_RED_LEFT] = out;
  if (frame > BACK_TO_ORANGE_FRAME) {
    if (n[NOTE_RED_OWNER_FREE] == 0 && group->owner == 0) n[NOTE_RED_OWNER_FREE] = static_cast<int32_t>(frame);
    if (n[NOTE_RED_TYPES_FREE] == 0 && spawn_reservation_used(group) == 0)
      n[NOTE_RED_TYPES_FREE] = static_cast<int32_t>(frame);
  }
  n[NOTE_ORANGE_SQUADS] = squads_out(reinforcement_manager_get(REINFORCEMENT_ORANGE));
}

class reinforcements_game : public demo_game {
 protected:
  reinforcements_game() {
    frame_time_us_ = FRAME_US;
    before_run_ = pools_before;
    after_run_ = pools_after;
  }
};

TEST_F(reinforcements_game, orange_sends_the_car_squad_and_green_stands_it_down_the_same_way_every_run) {
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.notes[NOTE_PROFILES], 4) << "the demo's profiles are loaded";
  ASSERT_GT(r.notes[NOTE_WAVE_FRAME], 0) << "a wave was sent";
  // The alert ticks, then the manager's first update comes within its longest period.
  const int period_frames = static_cast<int>((REINFORCEMENT_UPDATE_MAX_MS * 1000 + FRAME_US - 1) / FRAME_US);
  EXPECT_LE(r.notes[NOTE_WAVE_FRAME] - static_cast<int>(ORANGE_FRAME), period_frames + 45);
  EXPECT_EQ(r.notes[NOTE_WAVES], 1);
  EXPECT_EQ(r.notes[NOTE_ON_FOOT], 1) << "the player stands on the mesh";
  EXPECT_EQ(r.notes[NOTE_RESERVED], 1) << "the car group is reserved";
  EXPECT_EQ(r.notes[NOTE_SLOT_FLAGS], static_cast<int>(REINFORCEMENT_SLOT_SPAWNED | REINFORCEMENT_SLOT_ROAD))
      << "a car squad comes by road";
  EXPECT_GE(r.notes[NOTE_DISTANCE_DM], 1500);
  EXPECT_LE(r.notes[NOTE_DISTANCE_DM], 2500);
  EXPECT_EQ(r.notes[NOTE_SQUAD_SPAWNED], 1);
  EXPECT_EQ(r.notes[NOTE_VEHICLE], 1) << "the squad's car stands at the road point";
  EXPECT_EQ(r.notes[NOTE_OUT_OF_VIEW], 1) << "the car appears out of the player's view";
  ASSERT_GT(r.notes[NOTE_RELEASED_FRAME], static_cast<int>(GREEN_FRAME)) << "green stood the manager down";
  EXPECT_EQ(r.notes[NOTE_GROUP_FREE], 1) << "the reservation is returned";
  for (int i = 0; i < POOLS; ++i) EXPECT_EQ(r.notes[NOTE_POOLS + POOLS + i], r.notes[NOTE_POOLS + i]) << "pool " << i;

  const demo_result again = run(nullptr, FRAMES, observe);
  ASSERT_EQ(again.exit_code, 0);
  for (int note = 0; note < NOTE_POOLS; ++note) EXPECT_EQ(again.notes[note], r.notes[note]) << "note " << note;
}

TEST_F(reinforcements_game, falling_from_red_returns_the_reservation_and_lets_the_red_squads_go_one_an_update) {
  const demo_result r = run(nullptr, RED_FRAMES, red_then_orange);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_GT(n[NOTE_RED_WAVE], static_cast<int>(RED_FRAME)) << "red sends a wave";
  ASSERT_GE(n[NOTE_RED_SQUADS], 2) << "of more than one squad";
  EXPECT_EQ(n[NOTE_RED_RESERVED], 1) << "with its car group reserved";
  EXPECT_GT(n[NOTE_RED_HELD_AT_WAVE], 0) << "the group holds car types";
  EXPECT_EQ(n[NOTE_RED_LEFT], 0) << "every red squad is let go";
  // One squad at each update: successive releases in later frames, an update apart at most.
  const int period_frames = static_cast<int>((REINFORCEMENT_UPDATE_MAX_MS * 1000 + FRAME_US - 1) / FRAME_US);
  int releases = 0;
  for (int i = 0; i < REINFORCEMENT_SLOTS && n[NOTE_RED_RELEASES + i] != 0; ++i, ++releases) {
    if (i == 0) {
      EXPECT_LE(n[NOTE_RED_RELEASES] - static_cast<int>(BACK_TO_ORANGE_FRAME), period_frames);
    } else {
      EXPECT_GT(n[NOTE_RED_RELEASES + i], n[NOTE_RED_RELEASES + i - 1]);
      EXPECT_LE(n[NOTE_RED_RELEASES + i] - n[NOTE_RED_RELEASES + i - 1], period_frames);
    }
  }
  ASSERT_EQ(releases, n[NOTE_RED_SQUADS]) << "one squad a release";
  EXPECT_EQ(n[NOTE_RED_OWNER_FREE], n[NOTE_RED_RELEASES]) << "the group is handed back at the first update below red";
  EXPECT_EQ(n[NOTE_RED_TYPES_FREE], n[NOTE_RED_RELEASES]) << "with the car types it held";
  EXPECT_GT(n[NOTE_ORANGE_SQUADS], 0) << "orange keeps its wave";

  const demo_result again = run(nullptr, RED_FRAMES, red_then_orange);
  ASSERT_EQ(again.exit_code, 0);
  for (int note = 0; note <= NOTE_RED_FRAMES; ++note) EXPECT_EQ(again.notes[note], n[note]) << "note " << note;
}

TEST_F(reinforcements_game, the_console_switches_hold_the_waves_back_and_let_them_go) {
  const demo_result r = run(nullptr, 200, switch_off_and_on);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.notes[NOTE_SWITCH], 1);
  EXPECT_EQ(r.notes[NOTE_WAVES_DISABLED], 0) << "no wave while disabled";
  EXPECT_GE(r.notes[NOTE_WAVE_AFTER], static_cast<int>(ENABLE_FRAME));
  EXPECT_LE(r.notes[NOTE_WAVE_AFTER], static_cast<int>(ENABLE_FRAME) + 50);
}

}  // namespace
}  // namespace reinforcements_game_cases
