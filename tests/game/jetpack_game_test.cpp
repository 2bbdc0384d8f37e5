// The local player's jetpack in the running demo, driven by posted keys: a jump, a second jump in
// the air arms the jetpack, holding the key thrusts it upwards, and the boost is recorded as
// metrics event 31 in the metrics log.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/gameflow.h"
#include "app/metrics.h"
#include "base/keyboard.h"
#include "characters/player.h"
#include "characters/player_life.h"
#include "characters/player_progress.h"
#include "effects/object_effect.h"
#include "tests/game/demo_game.h"
#include "weapons/item.h"
#include "weapons/item_table.h"
#include "world/object.h"
#include "world/object_attach.h"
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

// The jump key: down to jump, up, down again in the air to thrust, up to stop.
void post_jump_keys(uint32_t frame) {
  if (frame == JUMP_FRAME || frame == AGAIN_FRAME) keyboard_post(KEY_SPACE, true, 0);
  if (frame == JUMP_UP_FRAME || frame == RELEASE_FRAME) keyboard_post(KEY_SPACE, false, 0);
}

void observe(float) {
  static uint32_t frame = 0;
  ++frame;
  player* p = local_player_get();
  if (!p) return;
  post_jump_keys(frame);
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

// The bought jetpack: the pack hangs on his back, and while he thrusts its flame burns attached to
// it at the rack tag under the tanks, its parameter 5 following the fuel; the key up stops it.
enum flame_note : int {
  FLAME_PACK,          // the pack hangs from the player
  FLAME_PACK_AWAY_MM,  // the farthest the pack's origin was from his (it follows him up)
  FLAME_FRAMES,        // thrust frames with a live flame on the pack
  FLAME_LOW_MM,        // the lowest and highest the flame stood above the pack's origin
  FLAME_HIGH_MM,
  FLAME_BEHIND_MM,      // the least distance the flame stood behind the pack's origin
  FLAME_FUEL_FOLLOWS,   // thrust frames whose parameter 5 is the fuel
  FLAME_STOPPED_AFTER,  // the handle cleared and the flame stopping or gone once the key is up
};
object_handle g_flame = OBJECT_HANDLE_NONE;

item* carried_pack(const player* p) {
  for (object* c = p->first_child; c; c = object_next_child(p, c))
    if (item* it = item_from_object(c); it && it->info && std::strcmp(it->info->name, "Jetpack") == 0) return it;
  return nullptr;
}

void observe_flame(float) {
  static uint32_t frame = 0;
  ++frame;
  player* p = local_player_get();
  if (!p) return;
  post_jump_keys(frame);
  int32_t* n = g_demo.notes;
  switch (frame) {
    case SETUP_FRAME:
      p->meta.upgrades[UPGRADE_JETPACK].available = 0xffff;
      upgrade_purchase(&p->meta, UPGRADE_JETPACK, false, true);
      break;
    case COUNT_FRAME: {
      const object_effect* e = object_effect_from_handle(g_flame);
      n[FLAME_STOPPED_AFTER] = p->jetpack_effect == OBJECT_HANDLE_NONE && (!e || e->stop_level >= 1);
      break;
    }
    default: break;
  }
  const item* pack = carried_pack(p);
  if (frame > SETUP_FRAME && pack) {
    n[FLAME_PACK] = 1;
    // This pass runs before the attachments': the pack stands where he stood a frame ago.
    static vector3 last_frame = p->position;
    const int32_t away = static_cast<int32_t>(vector3_length(pack->position - last_frame) * MM);
    last_frame = p->position;
    n[FLAME_PACK_AWAY_MM] = std::max(n[FLAME_PACK_AWAY_MM], away);
  }
  if (!pack || !(p->jetpack_flags & JETPACK_THRUSTING)) return;
  object_effect* e = object_effect_from_handle(p->jetpack_effect);
  if (!e || e->parent_handle != pack->handle) return;
  g_flame = e->handle;
  ++n[FLAME_FRAMES];
  const vector3 offset = e->position - pack->position;
  const int32_t up = static_cast<int32_t>(offset.y * MM);
  const int32_t behind = static_cast<int32_t>(-vector3_dot(offset, pack->orientation.forward) * MM);
  const bool first = n[FLAME_FRAMES] == 1;
  n[FLAME_LOW_MM] = first ? up : std::min(n[FLAME_LOW_MM], up);
  n[FLAME_HIGH_MM] = first ? up : std::max(n[FLAME_HIGH_MM], up);
  n[FLAME_BEHIND_MM] = first ? behind : std::min(n[FLAME_BEHIND_MM], behind);
  float fuel = -1.0f;
  if (object_effect_param(e, 5, &fuel) && std::fabs(fuel - p->jetpack_fuel) < 1e-6f) ++n[FLAME_FUEL_FOLLOWS];
}

TEST_F(jetpack_game, the_bought_jetpacks_flame_burns_under_the_pack_while_he_thrusts) {
  frame_time_us_ = FRAME_US;
  const demo_result r = run(nullptr, FRAMES, observe_flame);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[FLAME_PACK], 1) << "the purchase hangs the pack on him";
  EXPECT_LE(n[FLAME_PACK_AWAY_MM], 10) << "the pack goes up with him";
  const int32_t thrust = static_cast<int32_t>(RELEASE_FRAME - AGAIN_FRAME - 1);
  EXPECT_EQ(n[FLAME_FRAMES], thrust) << "a flame on the pack every thrust frame";
  // The rack tag: 0.93 m up the pack, 0.26 m behind its origin, under the tanks on his back.
  EXPECT_GE(n[FLAME_LOW_MM], 880) << "the flame sits at the rack, under the tanks";
  EXPECT_LE(n[FLAME_HIGH_MM], 980);
  EXPECT_GE(n[FLAME_BEHIND_MM], 200) << "on his back";
  EXPECT_GE(n[FLAME_FUEL_FOLLOWS], thrust - 1) << "the flame's parameter 5 follows the fuel";
  EXPECT_EQ(n[FLAME_STOPPED_AFTER], 1) << "the key up stops the flame";
}

}  // namespace
