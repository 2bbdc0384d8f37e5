// The demo car blown apart by demo_wreck.txt and left lying: its doors, hood, bumper and wheels
// leave as debris pieces that fall and lie, each for up to 210 s, then fade over a second and
// go. Run on the longest frame the game allows (0.1 s), the whole lifetime passes in a few
// thousand frames; at the end no piece is left and the debris pool and the render instances the
// pieces drew are back at their counts from before the explosion.
#include <algorithm>

#include "render/resources/deformable_mesh_instance.h"
#include "render/resources/object_pool.h"
#include "tests/game/demo_game.h"
#include "vehicles/vehicle_damage.h"
#include "vehicles/vehicle_part_damage.h"
#include "world/level_objects/debris.h"
#include "world/world.h"

namespace {

// The longest frame (FRAME_TIME_MAX): the car explodes about 5 s in, and its last piece goes at
// most 210 s and a 1 s fade later.
constexpr int64_t FRAME_US = 100000;
constexpr uint32_t FRAMES = 2300;
constexpr uint32_t SETTLED_FRAME = 20;  // the level is up, the script's hits not yet dealt

enum note {
  NOTE_EXPLOSION_FRAME,  // the first frame that saw the explosion
  NOTE_MADE,             // debris pieces made from the car
  NOTE_PEAK,             // the most pieces alive at once, above the count before
  NOTE_LAST_GONE_FRAME,  // the first frame, after the explosion, with every piece gone
  NOTE_DEBRIS_LEFT,      // pieces at the last frame above the count before
  NOTE_INSTANCES_LEFT,   // render instances in use at the last frame above the count before
  NOTE_SHATTERED,
  NOTE_DETACHED,
  NOTE_FIRST_GONE_FRAME,  // the first frame a piece went
};

uint32_t g_frame = 0;
int g_debris_before = 0, g_instances_before = 0, g_last_count = 0;

int instances_used() {
  return static_cast<int>(rl_deformable_mesh_instance_pool().capacity() -
                          rl_deformable_mesh_instance_pool().available());
}

void observe(float) {
  ++g_frame;
  int32_t* notes = g_demo.notes;
  if (g_frame == SETTLED_FRAME) {
    g_debris_before = debris_count();
    g_instances_before = instances_used();
  }
  if (g_frame < SETTLED_FRAME) return;
  const int alive = debris_count() - g_debris_before;
  if (notes[NOTE_EXPLOSION_FRAME] == 0 && vehicle_damage_counts_get().explosions > 0)
    notes[NOTE_EXPLOSION_FRAME] = static_cast<int32_t>(g_frame);
  notes[NOTE_PEAK] = std::max(notes[NOTE_PEAK], alive);
  if (notes[NOTE_FIRST_GONE_FRAME] == 0 && alive < g_last_count)
    notes[NOTE_FIRST_GONE_FRAME] = static_cast<int32_t>(g_frame);
  g_last_count = alive;
  const vehicle_part_counts& parts = vehicle_part_counts_get();
  notes[NOTE_MADE] = parts.debris_made;
  notes[NOTE_SHATTERED] = parts.shattered;
  notes[NOTE_DETACHED] = parts.detached;
  if (notes[NOTE_LAST_GONE_FRAME] == 0 && parts.debris_made > 0 && alive == 0)
    notes[NOTE_LAST_GONE_FRAME] = static_cast<int32_t>(g_frame);
  if (g_frame + 1 == FRAMES) {
    notes[NOTE_DEBRIS_LEFT] = alive;
    notes[NOTE_INSTANCES_LEFT] = instances_used() - g_instances_before;
  }
}

class vehicle_wreck_game : public demo_game {};

TEST_F(vehicle_wreck_game, the_demo_cars_debris_lies_for_its_lifetime_then_fades_and_every_piece_is_gone) {
  frame_time_us_ = FRAME_US;
  const demo_result r = run("demo_wreck.txt", FRAMES, observe);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_GT(n[NOTE_EXPLOSION_FRAME], 0) << "the car exploded";
  ASSERT_GE(n[NOTE_MADE], 4) << "doors, hood and bumper left as debris";
  EXPECT_GT(n[NOTE_SHATTERED], 0) << "the glass shattered";
  EXPECT_EQ(n[NOTE_PEAK], n[NOTE_MADE]) << "every piece lay in the world at once";
  // The blast's own push may cut a piece's wait (the debris's rule for strong pushes), so the first
  // may go early; none goes in the explosion itself, and none lies beyond 210 s and its 1 s fade.
  ASSERT_GT(n[NOTE_FIRST_GONE_FRAME], n[NOTE_EXPLOSION_FRAME]);
  ASSERT_GT(n[NOTE_LAST_GONE_FRAME], 0) << "every piece went";
  EXPECT_LE(n[NOTE_LAST_GONE_FRAME], n[NOTE_EXPLOSION_FRAME] + 2110 + 5);
  EXPECT_EQ(n[NOTE_DEBRIS_LEFT], 0);
  EXPECT_EQ(n[NOTE_INSTANCES_LEFT], 0) << "the pieces' render instances went with them";
}

}  // namespace
