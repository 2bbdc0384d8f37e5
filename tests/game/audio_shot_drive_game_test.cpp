// The demo's shot and drive as their mix sounds, headless on the loopback at 30 frames a second,
// with the ambience (the wind) muted so that what the weapons and the car start stands out of
// silence: the rocket's launch is heard from the moment it is fired, its explosion from the moment
// the blast is applied plus the time the sound takes to reach the camera at 343.5 m/s, and louder
// on the side of the camera where it lies; every sound the car starts as it is driven is heard as
// it starts, and its horn, sounded while it drives, is heard until it is let go and not after.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "app/input_script.h"
#include "audio/audiolib/audiolib_interface.h"
#include "audio/audiolib/audiolib_startup.h"
#include "audio/game_sounds.h"
#include "camera/camera_controller.h"
#include "characters/player.h"
#include "destruction/explosion_requests.h"
#include "effects/effect_sound_hooks.h"
#include "services/audio_services.h"
#include "tests/audio/mix_probe.h"
#include "tests/build_paths.h"
#include "tests/game/demo_game.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/automobile/automobile_input.h"
#include "vehicles/tables/vehicle_tables.h"
#include "vehicles/tables/wheel_surface_effects.h"
#include "weapons/weapon_table.h"
#include "world/world.h"

namespace {

constexpr int64_t FRAME_US = 33333;
constexpr double SPEED_OF_SOUND = 343.5;   // m/s
constexpr int USER_CATEGORY_AMBIENCE = 0;  // the wind and the other ambient loops
constexpr int USER_CATEGORY_MUSIC = 1;
// An onset lies above twice the level of the 25 ms before the moment it is looked for from, and
// above this; the probe's 10 ms window may find it up to that much early.
constexpr double ONSET_FLOOR = 0.01;
constexpr double EARLY_MS = 10.0, LATE_MS = 20.0;
constexpr double LEVEL_SCALE = 100000.0;  // notes hold levels in units of 1e-5

mix_probe g_heard;  // the mix from the first observed frame on

int script_frame() { return static_cast<int>(input_script_frame_number()) - 1; }
int32_t level(double value) { return static_cast<int32_t>(std::lround(value * LEVEL_SCALE)); }

// The time a sound played now at `position` (null: heard everywhere) takes to reach the listener.
double travel_ms(const vector3* position) {
  vector3 listener;
  if (!position || !game_sounds_listener(&listener)) return 0.0;
  return vector3_distance(listener, *position) * 1000.0 / SPEED_OF_SOUND;
}

// How long after `expected_ms` the mix rises above the level just before it (negative: early;
// a large number: never). A sound that came more than EARLY_MS early raises the level it is
// measured against, and is found late or never.
double onset_offset_ms(double expected_ms) {
  const double from = expected_ms - EARLY_MS;
  const double floor = std::max(ONSET_FLOOR, 2.0 * g_heard.rms(from - 30.0, from - 5.0));
  const double at = g_heard.onset(from, floor);
  return at < 0.0 ? 1.0e6 : at - expected_ms;
}

// The first observed frame: the mix is tapped and the ambience and the music muted.
void start_listening() {
  audiolib_set_mix_tap(audio_test_tap, g_heard.tap_context());
  audiolib_category_set_volume(USER_CATEGORY_AMBIENCE, 0.0f);
  audiolib_category_set_volume(USER_CATEGORY_MUSIC, 0.0f);
}

// ---- the shot ----

constexpr uint32_t SHOT_FRAMES = 100;  // the blast at the script's frame 62, heard a tenth of a second later
constexpr int TURN_FROM = 40, TURN_TO = 50, TURN_COUNTS = 30;
constexpr double BALANCE_MS = 100.0;

enum shot_note : int {
  SHOT_FIRE_FRAME,
  SHOT_LAUNCH_LATE_MS,
  SHOT_DETONATION_FRAME,  // the rocket's explosion queued
  SHOT_BLAST_FRAME,       // its sound started, as the blast is applied
  SHOT_BLAST_TRAVEL_MS,
  SHOT_BLAST_LATE_MS,
  SHOT_BLAST_RIGHT_MM,  // the blast along the camera's right axis, from the camera
  SHOT_BALANCE_MDB,     // the right channel against the left over the blast, thousandths of a dB
};

struct shot_record {
  bool fired = false, detonated = false, blasted = false;
  double fire_ms = 0.0, blast_ms = 0.0, blast_travel_ms = 0.0;
  vector3 detonation;
};
shot_record g_shot;
int (*g_weapon_sound)(int, const vector3&, float) = nullptr;
int (*g_effect_sound)(int, object_handle, const vector3&, float) = nullptr;

// The launcher's fire sound: the first weapon sound at the player.
int heard_weapon_sound(int sound, const vector3& position, float volume) {
  const player* p = local_player_get();
  if (!g_shot.fired && p && vector3_distance(p->position, position) < 3.0f) {
    g_shot.fired = true;
    g_shot.fire_ms = g_heard.ms();
    g_demo.notes[SHOT_FIRE_FRAME] = script_frame();
  }
  return g_weapon_sound(sound, position, volume);
}

// The explosion's sound: the first effect sound at the rocket's detonation once it is queued, with
// the camera that hears it.
int heard_effect_sound(int sound, object_handle object, const vector3& position, float volume) {
  if (g_shot.detonated && !g_shot.blasted && vector3_distance(position, g_shot.detonation) < 1.0f) {
    g_shot.blasted = true;
    g_shot.blast_ms = g_heard.ms();
    g_shot.blast_travel_ms = travel_ms(&position);
    const camera_controller& c = camera_record();
    const float right = vector3_dot(position - c.published_position, c.published_orientation.right);
    g_demo.notes[SHOT_BLAST_FRAME] = script_frame();
    g_demo.notes[SHOT_BLAST_TRAVEL_MS] = static_cast<int32_t>(std::lround(g_shot.blast_travel_ms));
    g_demo.notes[SHOT_BLAST_RIGHT_MM] = static_cast<int32_t>(std::lround(right * 1000.0f));
  }
  return g_effect_sound(sound, object, position, volume);
}

void observe_shot(float) {
  if (!g_weapon_sound) {
    start_listening();
    g_weapon_sound = audio_services_get().weapon_sound_play;
    audio_services_get().weapon_sound_play = heard_weapon_sound;
    g_effect_sound = effect_sound_hooks_get().play_at_object;
    effect_sound_hooks_get().play_at_object = heard_effect_sound;
  }
  for (int i = 0; i < explosion_requests_waiting() && !g_shot.detonated; ++i)
    if (const explosion_request* r = explosion_request_at(i);
        r && r->info == weapon_info_find("rocket_launcher")->explosion) {
      g_shot.detonated = true;
      g_shot.detonation = r->position;
      g_demo.notes[SHOT_DETONATION_FRAME] = script_frame();
    }
}

void measure_shot() {
  int32_t* n = g_demo.notes;
  // The launch is heard where the player stands: the muzzle's sound plays at once.
  if (g_shot.fired) n[SHOT_LAUNCH_LATE_MS] = static_cast<int32_t>(onset_offset_ms(g_shot.fire_ms));
  if (!g_shot.blasted) return;
  const double arrives = g_shot.blast_ms + g_shot.blast_travel_ms;
  const double late = onset_offset_ms(arrives);
  n[SHOT_BLAST_LATE_MS] = static_cast<int32_t>(late);
  n[SHOT_BALANCE_MDB] =
      static_cast<int32_t>(std::lround(1000.0 * g_heard.balance_db(arrives + late, arrives + late + BALANCE_MS)));
}

// The shot's input script with a turn of the view to the right while the rocket flies, so that
// the tower no longer lies straight ahead of the camera when the blast is heard.
input_script g_turned_shot;
bool turned_shot_input() {
  std::ifstream in(build_paths::data_dir() + "/demo_shot_input.txt", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  input_script readme;
  if (!input_script_parse(text.data(), text.size(), &readme)) return false;
  g_turned_shot = input_script{};
  int next = 0;
  for (int i = 0; i < readme.count; ++i) {
    while (next < TURN_TO - TURN_FROM && readme.events[i].frame > static_cast<uint32_t>(TURN_FROM + next)) {
      input_event& turn = g_turned_shot.events[g_turned_shot.count++];
      turn.frame = static_cast<uint32_t>(TURN_FROM + next++);
      turn.kind = INPUT_EVENT_MOUSE_MOVE;
      turn.dx = TURN_COUNTS;
    }
    g_turned_shot.events[g_turned_shot.count++] = readme.events[i];
  }
  return next == TURN_TO - TURN_FROM;
}

class audio_shot_drive_game : public demo_game {
 protected:
  void SetUp() override { frame_time_us_ = FRAME_US; }
};

TEST_F(audio_shot_drive_game, the_rocket_is_heard_at_its_launch_and_its_blast_late_by_distance_on_its_side) {
  ASSERT_TRUE(turned_shot_input()) << thread_scratch_text();
  armed_input_ = &g_turned_shot;
  after_run_ = measure_shot;
  const demo_result r = run("demo_shot.txt", SHOT_FRAMES, observe_shot);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_GT(n[SHOT_FIRE_FRAME], 0) << "the rocket was fired";
  EXPECT_LE(n[SHOT_LAUNCH_LATE_MS], LATE_MS) << "the launch is heard as the rocket leaves";
  ASSERT_GT(n[SHOT_DETONATION_FRAME], n[SHOT_FIRE_FRAME]) << "the rocket detonated";
  ASSERT_GT(n[SHOT_BLAST_FRAME], 0) << "the blast's sound started";
  EXPECT_LE(n[SHOT_BLAST_FRAME] - n[SHOT_DETONATION_FRAME], 1) << "in the explosions' pass after the detonation";
  // 35 m off: about a tenth of a second on its way.
  EXPECT_GT(n[SHOT_BLAST_TRAVEL_MS], 90);
  EXPECT_LE(n[SHOT_BLAST_LATE_MS], LATE_MS) << "once its sound has reached the camera";
  // The turn leaves the tower well to one side (more than 10 m at 35 m).
  ASSERT_GT(std::abs(n[SHOT_BLAST_RIGHT_MM]), 10000);
  EXPECT_GT(std::abs(n[SHOT_BALANCE_MDB]), 3000) << "the blast is heard on one side";
  EXPECT_EQ(n[SHOT_BALANCE_MDB] > 0, n[SHOT_BLAST_RIGHT_MM] > 0) << "on the side of the camera where it lies";
}

// ---- the drive ----

constexpr uint32_t DRIVE_FRAMES = 700;
// The script's throttle and brake (content/demo/demo_drive.txt); the horn pressed while driving.
constexpr int THROTTLE_FRAME = 330, BRAKE_FRAME = 510, BRAKE_UP_FRAME = 570;
constexpr int HORN_FRAME = 360, HORN_RELEASE_FRAME = 420;
constexpr double HORN_WINDOW_MS = 200.0, HORN_BEFORE_MS = 200.0, HORN_AFTER_MS = 1000.0;
constexpr double HORN_HELD_MS = (HORN_RELEASE_FRAME - HORN_FRAME) * FRAME_US / 1000.0;
constexpr int HORN_WINDOWS = static_cast<int>((HORN_HELD_MS + HORN_BEFORE_MS + HORN_AFTER_MS) / HORN_WINDOW_MS);
constexpr int VEHICLE_SOUNDS_MAX = 64;

enum drive_note : int {
  DRIVE_STARTED,  // sounds the vehicle code started
  DRIVE_HEARD,    // of those, heard from their start
  DRIVE_EARLIEST_MS,
  DRIVE_LATEST_MS,
  DRIVE_PEELS,
  DRIVE_SKIDS,
  DRIVE_BRAKES,
  DRIVE_MISPLACED,   // peels started off the throttle, brakes off the brake pedal
  DRIVE_HORN_ON_MS,  // the mix at the horn's frames, in both runs
  DRIVE_HORN_OFF_MS,
  DRIVE_HORN_PLAYED,
  DRIVE_HORN_LEVELS,  // HORN_WINDOWS levels from HORN_BEFORE_MS before the horn's frame on
  DRIVE_NOTE_END = DRIVE_HORN_LEVELS + HORN_WINDOWS,
};
static_assert(DRIVE_NOTE_END <= DEMO_NOTES);

// A sound the vehicle code started: its kind of tyre sound and when it reaches the listener.
enum tyre_kind : uint8_t { TYRE_NONE, TYRE_PEEL, TYRE_SKID, TYRE_BRAKE };
struct vehicle_sound {
  tyre_kind kind;
  int frame;
  double arrives_ms;
};
vehicle_sound g_vehicle_sounds[VEHICLE_SOUNDS_MAX];
int g_vehicle_sound_count = 0;
bool g_sound_horn = false;
int (*g_vehicle_foley)(int, const vector3*) = nullptr;

int heard_vehicle_foley(int foley, const vector3* position) {
  const double at = g_heard.ms(), travel = travel_ms(position);
  const int instance = g_vehicle_foley(foley, position);
  const vehicle_wheel_surface_effects& tyre = vehicle_table_surface_effects();
  const tyre_kind kind = foley == tyre.peel_foley                                       ? TYRE_PEEL
                         : foley == tyre.skid_foley                                     ? TYRE_SKID
                         : foley == tyre.brake_foley || foley == tyre.brake_light_foley ? TYRE_BRAKE
                                                                                        : TYRE_NONE;
  if (instance > 0 && g_vehicle_sound_count < VEHICLE_SOUNDS_MAX)
    g_vehicle_sounds[g_vehicle_sound_count++] = {kind, script_frame(), at + travel};
  return instance;
}

automobile* first_automobile() {
  world& w = world_main();
  for (int i = 0; i < w.object_count; ++i)
    if (automobile* a = automobile_from_object(w.objects[i])) return a;
  return nullptr;
}

void observe_drive(float) {
  int32_t* n = g_demo.notes;
  if (!g_vehicle_foley) {
    start_listening();
    g_vehicle_foley = audio_services_get().vehicle_foley_play;
    audio_services_get().vehicle_foley_play = heard_vehicle_foley;
  }
  const int frame = script_frame();
  automobile* car = first_automobile();
  if (frame == HORN_FRAME) {
    n[DRIVE_HORN_ON_MS] = static_cast<int32_t>(g_heard.ms());
    // No control sounds the horn: the run presses it as the car's own horn call does.
    if (g_sound_horn && car) {
      automobile_honk_horn(car->handle);
      n[DRIVE_HORN_PLAYED] = car->horn_sound > 0 && game_sounds_playing(car->horn_sound);
    }
  }
  if (frame == HORN_RELEASE_FRAME) {
    n[DRIVE_HORN_OFF_MS] = static_cast<int32_t>(g_heard.ms());
    if (g_sound_horn && car) automobile_stop_horn(car->handle);
  }
}

void measure_drive() {
  int32_t* n = g_demo.notes;
  n[DRIVE_STARTED] = g_vehicle_sound_count;
  n[DRIVE_EARLIEST_MS] = 1000000;
  n[DRIVE_LATEST_MS] = -1000000;
  for (int i = 0; i < g_vehicle_sound_count; ++i) {
    const vehicle_sound& s = g_vehicle_sounds[i];
    const int32_t late = static_cast<int32_t>(onset_offset_ms(s.arrives_ms));
    n[DRIVE_HEARD] += late >= -EARLY_MS && late <= LATE_MS;
    n[DRIVE_EARLIEST_MS] = std::min(n[DRIVE_EARLIEST_MS], late);
    n[DRIVE_LATEST_MS] = std::max(n[DRIVE_LATEST_MS], late);
    n[DRIVE_PEELS] += s.kind == TYRE_PEEL;
    n[DRIVE_SKIDS] += s.kind == TYRE_SKID;
    n[DRIVE_BRAKES] += s.kind == TYRE_BRAKE;
    const bool throttle = s.frame >= THROTTLE_FRAME && s.frame < BRAKE_FRAME;
    const bool brake = s.frame >= BRAKE_FRAME && s.frame <= BRAKE_UP_FRAME;
    n[DRIVE_MISPLACED] += (s.kind == TYRE_PEEL && !throttle) || (s.kind == TYRE_BRAKE && !brake);
  }
  for (int w = 0; w < HORN_WINDOWS; ++w) {
    const double from = n[DRIVE_HORN_ON_MS] - HORN_BEFORE_MS + w * HORN_WINDOW_MS;
    n[DRIVE_HORN_LEVELS + w] = level(g_heard.rms(from, from + HORN_WINDOW_MS));
  }
}

TEST_F(audio_shot_drive_game, the_drive_is_heard_as_the_car_starts_its_sounds_and_its_horn_until_let_go) {
  input_ = "demo_drive.txt";
  after_run_ = measure_drive;
  demo_result runs[2];
  for (bool horn : {false, true}) {
    g_sound_horn = horn;
    runs[horn] = run("demo_drive_peace.txt", DRIVE_FRAMES, observe_drive);
    ASSERT_EQ(runs[horn].exit_code, 0);
  }
  const int32_t* quiet = runs[0].notes;
  const int32_t* horn = runs[1].notes;
  // Pulling away spins the driven wheels, the turn slides them, the brakes block them.
  EXPECT_GT(quiet[DRIVE_PEELS], 0);
  EXPECT_GT(quiet[DRIVE_SKIDS], 0);
  EXPECT_GT(quiet[DRIVE_BRAKES], 0);
  EXPECT_EQ(quiet[DRIVE_MISPLACED], 0) << "a peel-out off the throttle or a braking sound off the brake";
  EXPECT_EQ(quiet[DRIVE_HEARD], quiet[DRIVE_STARTED])
      << "heard between " << quiet[DRIVE_EARLIEST_MS] << " and " << quiet[DRIVE_LATEST_MS] << " ms from their start";
  // Both runs are one up to the horn.
  ASSERT_EQ(horn[DRIVE_HORN_ON_MS], quiet[DRIVE_HORN_ON_MS]);
  ASSERT_EQ(horn[DRIVE_HORN_OFF_MS], quiet[DRIVE_HORN_OFF_MS]);
  EXPECT_EQ(horn[DRIVE_HORN_PLAYED], 1);
  // What the horn adds to the drive's mix, window by window: its loop from its start (a window in,
  // the car 8 m ahead of the camera) to its release, nothing once its 100 ms fade is over.
  const int held = (horn[DRIVE_HORN_OFF_MS] - horn[DRIVE_HORN_ON_MS]) / static_cast<int>(HORN_WINDOW_MS);
  const int before = static_cast<int>(HORN_BEFORE_MS / HORN_WINDOW_MS);
  for (int w = 0; w < HORN_WINDOWS; ++w) {
    SCOPED_TRACE(w);
    const double with = horn[DRIVE_HORN_LEVELS + w] / LEVEL_SCALE, without = quiet[DRIVE_HORN_LEVELS + w] / LEVEL_SCALE;
    const double added = std::sqrt(std::max(0.0, with * with - without * without));
    if (w < before || w > before + held) {
      EXPECT_LT(added, 0.002) << "no horn before it is pressed or after it is let go";
    } else if (w > before && w < before + held) {
      EXPECT_GT(added, 0.02) << "the horn's loop is heard while it is held";
    }
  }
}

}  // namespace
