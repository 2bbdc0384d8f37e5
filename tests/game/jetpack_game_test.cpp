// The local player's jetpack in the running demo, driven by posted keys: a jump, a second jump in
// the air arms the jetpack, holding the key thrusts it upwards, and the boost is recorded as
// metrics event 31 in the metrics log.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/gameflow.h"
#include "app/metrics.h"
#include "base/keyboard.h"
#include "characters/player.h"
#include "characters/player_life.h"
#include "tests/game/demo_game.h"
#include "world/player_services.h"

namespace {

constexpr int64_t FRAME_US = 33333;
constexpr uint32_t FRAMES = 150;
constexpr int KEY_SPACE = 0x39;
constexpr uint32_t SETUP_FRAME = 60;  // the player stands on the ground
constexpr uint32_t JUMP_FRAME = 70;
constexpr uint32_t JUMP_UP_FRAME = 72;
constexpr uint32_t AGAIN_FRAME = 76;  // in the air
constexpr uint32_t RELEASE_FRAME = 106;
constexpr uint32_t COUNT_FRAME = 110;
constexpr float MM = 1000.0f;

enum note : int {
  NOTE_PLAYER,
  NOTE_ARMED,
  NOTE_THRUSTED,      // frames with the thrusting flag
  NOTE_CLIMB_MM,      // the highest point above the take-off height
  NOTE_UP_SPEED_MM,   // the fastest climb seen while thrusting
  NOTE_THRUST_AFTER,  // the thrusting flag once the key is up
  NOTE_EVENTS_31,     // event 31 records in the log
  NOTE_LOG_OPEN,
};

std::string g_log_path;
float g_ground_y = 0.0f;

// The event ids of the records in a metrics log (each record after its u16 length).
std::vector<int> log_events(const char* path) {
  std::vector<int> events;
  FILE* f = std::fopen(path, "rb");
  if (!f) return events;
  unsigned char head[8];
  if (std::fread(head, 1, sizeof head, f) == sizeof head) {
    unsigned char length[2];
    while (std::fread(length, 1, 2, f) == 2) {
      std::vector<unsigned char> record(length[0] | (length[1] << 8));
      if (record.size() < 2 || std::fread(record.data(), 1, record.size(), f) != record.size()) break;
      events.push_back(record[0] | (record[1] << 8));
    }
  }
  std::fclose(f);
  return events;
}

void observe(float) {
  static uint32_t frame = 0;
  ++frame;
  player* p = local_player_get();
  if (!p) return;
  int32_t* notes = g_demo.notes;
  notes[NOTE_PLAYER] = 1;
  switch (frame) {
    case SETUP_FRAME:
      cheat_set(CHEAT_SUPER_JETPACK, true);
      g_log_path = std::string(std::getenv("ZVK_HOME")) + "/jetpack_metrics.dat";
      metrics_mode = METRICS_ALL;
      notes[NOTE_LOG_OPEN] = metrics_open_log(g_log_path.c_str()) ? 1 : 0;
      g_ground_y = p->position.y;
      break;
    case JUMP_FRAME: keyboard_post(KEY_SPACE, true, 0); break;
    case JUMP_UP_FRAME: keyboard_post(KEY_SPACE, false, 0); break;
    case AGAIN_FRAME: keyboard_post(KEY_SPACE, true, 0); break;
    case RELEASE_FRAME: keyboard_post(KEY_SPACE, false, 0); break;
    case COUNT_FRAME: {
      notes[NOTE_THRUST_AFTER] = (p->jetpack_flags & JETPACK_THRUSTING) != 0;
      metrics_flush();
      for (int event : log_events(g_log_path.c_str())) notes[NOTE_EVENTS_31] += event == PLAYER_METRICS_JETPACK;
      break;
    }
    default: break;
  }
  if (frame > AGAIN_FRAME && frame <= RELEASE_FRAME) {
    if (p->jetpack_flags & JETPACK_ARMED) notes[NOTE_ARMED] = 1;
    if (p->jetpack_flags & JETPACK_THRUSTING) {
      ++notes[NOTE_THRUSTED];
      notes[NOTE_UP_SPEED_MM] = std::max(notes[NOTE_UP_SPEED_MM], static_cast<int32_t>(p->velocity.y * MM));
    }
    notes[NOTE_CLIMB_MM] = std::max(notes[NOTE_CLIMB_MM], static_cast<int32_t>((p->position.y - g_ground_y) * MM));
  }
}

class jetpack_game : public demo_game {};

TEST_F(jetpack_game, a_second_jump_in_the_air_thrusts_the_jetpack_and_records_event_31) {
  frame_time_us_ = FRAME_US;
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[NOTE_PLAYER], 1);
  ASSERT_EQ(n[NOTE_LOG_OPEN], 1);
  EXPECT_EQ(n[NOTE_ARMED], 1) << "the jump in the air arms the jetpack";
  // The frame after the second press arms it; from then on the player thrusts every frame the key
  // is held and never touches down.
  EXPECT_EQ(n[NOTE_THRUSTED], static_cast<int32_t>(RELEASE_FRAME - AGAIN_FRAME - 1)) << "holding the key thrusts";
  // A lift of 18 m/s/s fading towards 5 m/s of climb beats gravity: the climb settles near 2.3 m/s
  // and a second of it lifts the player well clear of the ground.
  EXPECT_GT(n[NOTE_CLIMB_MM], 1500);
  EXPECT_GT(n[NOTE_UP_SPEED_MM], 2000) << "the lift beats gravity";
  EXPECT_LE(n[NOTE_UP_SPEED_MM], 5200) << "the climb tends to 5 m/s";
  EXPECT_EQ(n[NOTE_THRUST_AFTER], 0) << "the key up ends the thrust";
  EXPECT_EQ(n[NOTE_EVENTS_31], 1) << "one boost, one record";
}

}  // namespace
