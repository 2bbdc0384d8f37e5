// The game runs the explosion requests every frame and drops what waits at the level's release: an
// observer queuing a full queue whenever the last ones were applied (explosions of one source
// wait 50 to 125 ms after the last applied before the next frame's run) queues more over the
// frames than the queue holds and never finds it full, and the requests it queued last are gone
// once the level was released.
#include "destruction/explosion_requests.h"
#include "effects/explosion_table.h"
#include "tests/game/demo_game.h"

namespace {

constexpr uint32_t FRAMES = 30;
constexpr int PER_FRAME = 20;
// High above the demo's tower: the grenades reach nothing.
const vector3 FAR_ABOVE{95.0f, 250.0f, -85.0f};

constexpr int NOTE_QUEUED = 0, NOTE_REFUSED = 1, NOTE_WAITING = 2, NOTE_NO_DEFINITION = 3;

// After the frame's explosions ran, when none waits: PER_FRAME grenades more.
void queue_grenades(float) {
  if (explosion_requests_waiting() > 0) return;
  const explosion_info* grenade = explosion_info_from_name("grenade");
  if (!grenade) {
    g_demo.notes[NOTE_NO_DEFINITION] = 1;
    return;
  }
  for (int i = 0; i < PER_FRAME; ++i) {
    if (!explosion_create(grenade, nullptr, nullptr, FAR_ABOVE, nullptr, -1, false, matrix33())) {
      ++g_demo.notes[NOTE_REFUSED];
      continue;
    }
    ++g_demo.notes[NOTE_QUEUED];
  }
  g_demo.notes[NOTE_WAITING] = explosion_requests_waiting();
}

class explosion_wiring : public demo_game {};

TEST_F(explosion_wiring, queued_explosions_run_every_frame_and_the_rest_go_with_the_level) {
  const demo_result r = run(nullptr, FRAMES, queue_grenades);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.notes[NOTE_NO_DEFINITION], 0) << "the game's explosion table names the grenade";
  EXPECT_GT(r.notes[NOTE_QUEUED], EXPLOSION_REQUESTS_MAX);
  EXPECT_EQ(r.notes[NOTE_REFUSED], 0) << "each run emptied the queue";
  EXPECT_EQ(r.notes[NOTE_WAITING], PER_FRAME) << "the last requests waited for a later frame";
  EXPECT_EQ(r.explosions_waiting, 0) << "the level's release dropped them";
}

}  // namespace
