// The demo car at night in the demo territory: it switches to its night lights, while its engine
// runs and it faces the camera its head and tail lights are lit, and driving round on the demo
// ground lays tyre tracks whose decals join the fade ring and fade. Its horn sounds through the
// game's foley sounds.
#include "app/calendar.h"
#include "audio/game_sounds.h"
#include "render/scene/game_camera.h"
#include "tests/game/demo_game.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/automobile/automobile_input.h"
#include "vehicles/tire_tracks.h"
#include "vehicles/vehicle_lights.h"
#include "vehicles/vehicle_tweaks.h"
#include "world/world.h"

namespace {

constexpr int64_t FRAME_US = 33333;
constexpr uint32_t FRAMES = 420;

enum note {
  NOTE_FACING_FRAMES,  // frames the running car faced the camera
  NOTE_NIGHT_FRAMES,   // of those, frames with the car's night lights on
  NOTE_TAIL_LIT,       // and with a tail light lit
  NOTE_LIGHTS,
  NOTE_MOST_TRACKS,
  NOTE_NEWEST_FADE_MILLI,
  NOTE_DAY_LIT,   // lights lit before the clock turned to night
  NOTE_HEAD_LIT,  // frames facing the camera at night with a head light lit
  NOTE_HORN,      // the horn's sound played when sounded
};

uint32_t g_frame = 0;

automobile* demo_car() {
  world& w = world_main();
  for (int i = 0; i < w.object_count; ++i)
    if (automobile* a = automobile_from_object(w.objects[i])) return a;
  return nullptr;
}

void observe(float) {
  ++g_frame;
  int32_t* notes = g_demo.notes;
  automobile* car = demo_car();
  if (!car || !car->model_present) return;
  int tail = 0, head = 0;
  for (uint32_t i = 0; i < car->model.light_count; ++i) {
    const vehicle_light& l = car->model.lights[i];
    if (!(l.flags & VEHICLE_LIGHT_LIT)) continue;
    tail += l.kind == VEHICLE_LIGHT_TAIL;
    head += l.kind == VEHICLE_LIGHT_HEAD;
  }
  if (g_frame == 20) {
    automobile_honk_horn(car->handle);
    notes[NOTE_HORN] = car->horn_sound != -1 && game_sounds_playing(car->horn_sound);
  }
  notes[NOTE_LIGHTS] = static_cast<int32_t>(car->model.light_count);
  if (g_frame < 30) {
    notes[NOTE_DAY_LIT] += tail + head + ((car->veh_flags & VEH_F_HEADLIGHTS_ON) != 0);
  } else {
    // Night, and every vehicle follows it at once.
    clock_set_time(20, 0);
    g_vehicle_tweaks.vehicle_headlights_max_delay = 1e-6f;
    if ((car->veh_flags & VEH_F_ENGINE_RUNNING) &&
        vector3_dot(car->orientation.forward, game_camera().orientation.forward) < -0.5f) {
      ++notes[NOTE_FACING_FRAMES];
      notes[NOTE_NIGHT_FRAMES] += (car->veh_flags & VEH_F_HEADLIGHTS_ON) != 0;
      notes[NOTE_TAIL_LIT] += tail > 0;
      notes[NOTE_HEAD_LIT] += head > 0;
    }
  }
  notes[NOTE_MOST_TRACKS] = std::max(notes[NOTE_MOST_TRACKS], tire_track_ring_live());
  if (tire_track_ring_live() > 0) notes[NOTE_NEWEST_FADE_MILLI] = static_cast<int32_t>(tire_track_ring_fade(0) * 1000);
}

class vehicle_periphery_game : public demo_game {};

TEST_F(vehicle_periphery_game, at_night_the_running_demo_car_shows_its_lights_and_leaves_fading_tracks) {
  frame_time_us_ = FRAME_US;
  const demo_result r = run("demo_drive_tracks.txt", FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_GT(n[NOTE_LIGHTS], 0) << "the demo car has lights";
  EXPECT_EQ(n[NOTE_DAY_LIT], 0) << "by day no night lights and no tail light";
  ASSERT_GT(n[NOTE_FACING_FRAMES], 10) << "turning round, the car faces the camera";
  EXPECT_GE(n[NOTE_NIGHT_FRAMES], n[NOTE_FACING_FRAMES] - 2) << "its night lights are on";
  EXPECT_GE(n[NOTE_TAIL_LIT], n[NOTE_FACING_FRAMES] - 2) << "its tail lights shine";
  EXPECT_GE(n[NOTE_HEAD_LIT], n[NOTE_FACING_FRAMES] - 2) << "its head lights shine";
  EXPECT_EQ(n[NOTE_HORN], 1) << "the row's horn names a sound the game plays";
  EXPECT_GT(n[NOTE_MOST_TRACKS], 4) << "finished track decals joined the ring";
  EXPECT_LT(n[NOTE_NEWEST_FADE_MILLI], 1000) << "and fade";
  EXPECT_GT(n[NOTE_NEWEST_FADE_MILLI], 0);
}

}  // namespace
