// A building whose properties ask for a smoke plume ("plume_on_death") sends one up once it is
// destroyed: the demo tower, given the flag here, after the charge of "demo_explosion.txt" (set off
// a few frames in, once the flag is on). The effect "env_building_smoke_a" stands at the tower's
// place for the rest of the run, and only one. Headless on the driven clock.
#include <cstring>

#include "base/console.h"

#include "destruction/building_damage.h"
#include "destruction/zvk_mover.h"
#include "effects/effect_tables.h"
#include "effects/object_effect.h"
#include "tests/game/demo_game.h"
#include "world/world.h"

namespace {

constexpr object_handle DEMO_TOWER = 0x88000011;
constexpr int CHARGE_FRAME = 5;

enum note : int {
  DEAD_FRAME,     // first frame the tower counts as dead
  PLUME_FRAME,    // first frame a plume stood
  PLUME_FRAMES,   // frames with a plume
  MOST_PLUMES,    // the most plumes at once
  PLUME_FROM_CM,  // the plume's distance from the tower's position, at its first frame
  PLUMES_BEFORE,  // frames with a plume before the tower died
};

int g_frame = 0;

void watch(float) {
  const world& w = world_main();
  int32_t* n = g_demo.notes;
  ++g_frame;
  object* tower = object_from_handle(DEMO_TOWER);
  const bool dead = tower && tower->is_dead();
  if (tower && !dead) static_cast<zvk_mover*>(tower)->zvk_flags |= ZVK_SMOKE_PLUME;
  if (g_frame == CHARGE_FRAME) console_execute("explode_at 95 12 -85 demo_charge");
  if (dead && !n[DEAD_FRAME]) n[DEAD_FRAME] = g_frame;
  int plumes = 0;
  for (int i = 0; i < w.object_count; ++i) {
    const object_effect* e = object_effect_from_object(w.objects[i]);
    if (!e || e->is_being_destroyed() || !e->row || std::strcmp(e->row->name, "env_building_smoke_a") != 0) continue;
    ++plumes;
    if (!n[PLUME_FRAME] && tower)
      n[PLUME_FROM_CM] = static_cast<int32_t>(vector3_distance(e->position, tower->position) * 100.0f);
  }
  if (plumes > 0) {
    if (!n[PLUME_FRAME]) n[PLUME_FRAME] = g_frame;
    ++n[PLUME_FRAMES];
    if (!dead) ++n[PLUMES_BEFORE];
  }
  if (plumes > n[MOST_PLUMES]) n[MOST_PLUMES] = plumes;
}

class building_plume_game : public demo_game {};

TEST_F(building_plume_game, a_destroyed_building_that_asks_for_a_plume_sends_up_one_from_its_place) {
  frame_time_us_ = 33333;
  const demo_result r = run(nullptr, 600, watch);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* n = r.notes;
  ASSERT_GT(n[DEAD_FRAME], 0) << "the charge destroyed the tower";
  ASSERT_GT(n[PLUME_FRAME], 0) << "no plume rose from the destroyed tower";
  EXPECT_EQ(n[PLUMES_BEFORE], 0) << "a plume stood before the tower died";
  EXPECT_LE(n[PLUME_FRAME] - n[DEAD_FRAME], 1) << "the plume comes when the tower dies";
  EXPECT_EQ(n[MOST_PLUMES], 1);
  EXPECT_LT(n[PLUME_FROM_CM], 100) << "the plume stands at the tower's place";
  EXPECT_GE(n[PLUME_FRAMES], static_cast<int32_t>(r.frames) - n[PLUME_FRAME] - 40) << "the plume stays";
}

}  // namespace
