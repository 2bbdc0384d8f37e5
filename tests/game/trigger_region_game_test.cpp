// The sphere trigger region by the demo tower in the running game, at 30 frames a second: the
// player runs north into it and out again; the region raises its enter event once and its leave
// event once.
#include "tests/game/demo_game.h"
#include "tests/script_event_watch.h"
#include "world/level_objects/trigger_region.h"
#include "world/script_event_ids.h"
#include "world/world.h"

namespace {

constexpr uint32_t FRAMES = 260;
constexpr object_handle REGION = 0x88000103;  // the sphere region by the tower
constexpr int NOTE_ENTERED = 0, NOTE_LEFT = 1, NOTE_ENTER_FRAME = 2, NOTE_FOUND = 3, NOTE_INSIDE_AT_ENTER = 4;

uint32_t g_frame = 0;

// The enter and leave events counted so far (the demo's other regions lie off the player's way),
// and the frame of the first enter with where the player stood then.
void watch(float) {
  ++g_frame;
  int32_t* n = g_demo.notes;
  const trigger_region* r = trigger_region_from_handle(REGION);
  if (r) n[NOTE_FOUND] = 1;
  const int entered = script_event_count_of(SCRIPT_EVENT_ENTER_TRIGGER_REGION);
  if (entered > n[NOTE_ENTERED] && !n[NOTE_ENTER_FRAME]) {
    n[NOTE_ENTER_FRAME] = static_cast<int32_t>(g_frame);
    const object* p = object_from_handle(local_player_handle());
    n[NOTE_INSIDE_AT_ENTER] = p && r && trigger_region_contains_point(r, p->position);
  }
  n[NOTE_ENTERED] = entered;
  n[NOTE_LEFT] = script_event_count_of(SCRIPT_EVENT_EXIT_TRIGGER_REGION);
}

class trigger_region_game : public demo_game {};

TEST_F(trigger_region_game, running_through_the_sphere_by_the_tower_raises_20_once_and_21_once) {
  frame_time_us_ = 33333;
  input_ = "demo_trigger_input.txt";
  const demo_result r = run("demo_trigger.txt", FRAMES, watch);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_EQ(n[NOTE_FOUND], 1) << "the demo zone holds the region";
  EXPECT_EQ(n[NOTE_ENTERED], 1);
  EXPECT_GT(n[NOTE_ENTER_FRAME], 30) << "only once the player runs";
  EXPECT_EQ(n[NOTE_INSIDE_AT_ENTER], 1);
  EXPECT_EQ(n[NOTE_LEFT], 1);
}

}  // namespace
