// The demo guard put in a seat of the demo car while a fellow soldier bumps the car: a light bump
// of a car that has lost at most half its hit points leaves no combat sound; the same bump of a car
// worse off is heard as one. Read from the car's own damage fraction.
#include "ai/npc_ai_info.h"
#include "ai/perception/awareness.h"
#include "ai/perception/awareness_checks.h"
#include "ai/reactions/stimulus_reactions.h"
#include "characters/npc.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "vehicles/vehicle.h"

namespace vehicle_bump_reaction_game {
namespace {

constexpr uint32_t FRAMES = 16;
constexpr uint32_t PLACE_FRAME = 8;
constexpr uint32_t CHECK_FRAME = 12;
constexpr object_handle DEMO_CAR = 0x88000034;
enum note : int { NOTE_CHECKED, NOTE_HEARD_AT_50, NOTE_HEARD_AT_60 };

uint32_t g_frame = 0;
object_handle g_bumper = OBJECT_HANDLE_NONE;

// A bump by the fellow soldier with the car at the share of its hit points lost; whether the guard
// then holds a combat sound about the bumper.
bool heard_with_loss(npc* guard, vehicle* car, npc* bumper, float lost) {
  ai_awareness* a = &guard->ai_info->awareness;
  ai_awareness_forget_handle(a, bumper->handle);
  const int32_t kept = car->hit_points;
  car->hit_points = car->max_hit_points - static_cast<int32_t>(lost * static_cast<float>(car->max_hit_points));
  react_to_vehicle_damage(a, car, bumper, car->position, true);
  car->hit_points = kept;
  const bool heard = ai_awareness_find_entry(a, bumper->handle, AI_AW_COMBAT_SOUND) != nullptr;
  ai_awareness_forget_handle(a, bumper->handle);
  return heard;
}

void observe(float) {
  ++g_frame;
  npc* guard = demo_guard();
  if (!guard) return;
  if (g_frame == PLACE_FRAME) g_bumper = demo_guard_place(guard->position + vector3{3.0f, 0.5f, 0.0f});
  if (g_frame != CHECK_FRAME) return;
  vehicle* car = vehicle_from_handle(DEMO_CAR);
  npc* bumper = npc_from_handle(g_bumper);
  if (!car || !bumper || !guard->ai_info || car->max_hit_points <= 0) return;
  const object_handle seat = guard->vehicle_handle;
  guard->vehicle_handle = car->handle;
  g_demo.notes[NOTE_CHECKED] = 1;
  g_demo.notes[NOTE_HEARD_AT_50] = heard_with_loss(guard, car, bumper, 0.5f);
  g_demo.notes[NOTE_HEARD_AT_60] = heard_with_loss(guard, car, bumper, 0.6f);
  guard->vehicle_handle = seat;
}

TEST_F(demo_game, a_seated_guard_hears_a_bump_only_once_the_car_is_badly_damaged) {
  const demo_result r = run(nullptr, FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.notes[NOTE_CHECKED], 1) << "the guard, the soldier or the car was missing";
  EXPECT_EQ(r.notes[NOTE_HEARD_AT_50], 0) << "half its hit points lost: a light bump";
  EXPECT_EQ(r.notes[NOTE_HEARD_AT_60], 1);
}

}  // namespace
}  // namespace vehicle_bump_reaction_game
