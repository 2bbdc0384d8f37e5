// A VIZ soldier with grenades stands in the open behind the player, who runs away from it within the
// grenade's fuse range: the soldier plans a direct grenade throw (the grenade, as the rule says,
// counting as no enemy left), the grenade leaves its hand at the throw clip's release marker, flies
// toward where the player is heading and goes off there; the combat counts hold the throw and the
// detonation, and a second run puts the detonation at the same point.
#include <cmath>

#include "tests/game/demo_game.h"
#include "tests/game/grenade_scene.h"

namespace grenade_soldier_game {
namespace {

using namespace grenade_scene;

class grenade_soldier : public demo_game {
 protected:
  demo_result run_scene() {
    frame_time_us_ = 33333;
    static input_script script;
    if (!arm_running(&script)) return {};
    armed_input_ = &script;
    return run(nullptr, FRAMES, observe);
  }
};

TEST_F(grenade_soldier, throws_a_grenade_after_the_running_player_and_it_goes_off_where_he_was_heading_twice_alike) {
  const demo_result first = run_scene();
  ASSERT_EQ(first.exit_code, 0);
  ASSERT_EQ(first.notes[NOTE_PLACED], 1);
  ASSERT_EQ(first.notes[NOTE_GRENADES_GIVEN], 1)
      << "the soldier's row gives it grenades, and the grenade row makes a weapon";
  ASSERT_GT(first.notes[NOTE_PLAN_FRAME], 0) << "the soldier plans a direct grenade throw";
  EXPECT_LE(first.notes[NOTE_PLAN_FRAME], static_cast<int32_t>(PLAN_WITHIN));
  EXPECT_EQ(first.notes[NOTE_PLAN_LENGTH], 1) << "the throw alone reaches the goal through the rule";
  ASSERT_EQ(first.notes[NOTE_PROJECTILES], 1) << "one grenade leaves the soldier's hand";
  EXPECT_EQ(first.notes[NOTE_THROW_FRAME], first.notes[NOTE_RELEASED_FRAME])
      << "the projectile appears on the frame of the clip's release";
  EXPECT_GT(first.notes[NOTE_THROW_FRAME], first.notes[NOTE_PLAN_FRAME] + static_cast<int32_t>(RUN_FROM))
      << "the release comes some frames into the throw clip";
  EXPECT_GT(first.notes[NOTE_PLAYER_SPEED_MM], 3000) << "the player runs away";
  ASSERT_EQ(first.notes[NOTE_DETONATED], 1) << "the grenade goes off within the run";
  const float dx = (first.notes[NOTE_DETONATION_X_MM] - first.notes[NOTE_AIM_X_MM]) / 1000.0f;
  const float dz = (first.notes[NOTE_DETONATION_Z_MM] - first.notes[NOTE_AIM_Z_MM]) / 1000.0f;
  EXPECT_LE(std::sqrt(dx * dx + dz * dz), first.notes[NOTE_THROW_LENGTH_MM] / 2000.0f + AIM_SPREAD)
      << "detonation at " << first.notes[NOTE_DETONATION_X_MM] << " " << first.notes[NOTE_DETONATION_Z_MM]
      << " mm, aim " << first.notes[NOTE_AIM_X_MM] << " " << first.notes[NOTE_AIM_Z_MM];
  EXPECT_GE(first.notes[NOTE_COUNT_CREATED], 1);
  EXPECT_GE(first.notes[NOTE_COUNT_DETONATED], 1) << "the combat counts hold the detonation";

  const demo_result second = run_scene();
  ASSERT_EQ(second.exit_code, 0);
  for (int note : {NOTE_PLAN_FRAME, NOTE_THROW_FRAME, NOTE_DETONATION_X_MM, NOTE_DETONATION_Y_MM, NOTE_DETONATION_Z_MM})
    EXPECT_EQ(second.notes[note], first.notes[note]) << "note " << note;
}

}  // namespace
}  // namespace grenade_soldier_game
