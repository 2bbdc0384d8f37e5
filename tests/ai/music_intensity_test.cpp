// The music's intensity over a small scene: soldiers of the occupying army whose AI targets the
// local player, weighed by the demo's music variables frame by frame of a driven clock. One soldier
// gives light combat, three give heavy combat; the smoothed value moves by at most a tenth a frame
// (one unit from the start); with nobody aware of the player and the alert green it falls back to 0.
#include <string>

#include "ai/campaign/alert_level.h"
#include "audio/music.h"
#include "audio/music_hooks.h"
#include "base/xtbl.h"
#include "characters/teams.h"
#include "tests/ai/awareness_fixture.h"
#include "tests/build_paths.h"

namespace {

using namespace awareness_testing;

class music_intensity_scene : public awareness_test {
 protected:
  void SetUp() override {
    awareness_test::SetUp();
    music_control_get() = music_control();
    const std::string path = build_paths::source_dir() + "/content/audio/zvk_music_variables.xtbl";
    xml_node* table = xtbl_open(path.c_str());
    ASSERT_NE(table, nullptr) << thread_scratch_text();
    ASSERT_EQ(music_variables_read(table, &music_control_get().variables), 0) << thread_scratch_text();
    xtbl_close(table);
    alert_world_reset();
    player_ = local_player({0.0f, 0.0f, -20.0f});
    ASSERT_NE(player_, nullptr);
    for (int i = 0; i < 3; ++i) {
      soldiers_[i] = thinker({static_cast<float>(i) * 3.0f, 0.0f, 0.0f});
      ASSERT_NE(soldiers_[i], nullptr);
      soldiers_[i]->team = TEAM_VIZ;
    }
  }
  void TearDown() override {
    music_control_get() = music_control();
    alert_world_reset();
    awareness_test::TearDown();
  }
  void target_player(int soldiers) {
    for (int i = 0; i < 3; ++i)
      ai_awareness_set_target(aw(soldiers_[i]), i < soldiers ? player_->handle : OBJECT_HANDLE_NONE,
                              AI_AW_FIRST_CONTACT, AI_LOOK_OBJECT_AIMING, AI_AIM_WEAPON, -1);
  }
  // Frames of 33 ms until the level settles (at most `frames`); false when a frame's step of the
  // smoothed value went past a tenth of it (or one unit).
  bool frames(int count) {
    for (int f = 0; f < count; ++f) {
      advance_ms(33);
      const float before = music_control_get().intensity.smoothed;
      music_intensity_update();
      const float after = music_control_get().intensity.smoothed;
      const float most = before * 0.1f > 1.0f ? before * 0.1f : 1.0f;
      if (after - before > most + 1e-3f || before - after > most + 1e-3f) return false;
    }
    return true;
  }
  static int level() { return music_control_get().intensity.level; }

  player* player_ = nullptr;
  npc* soldiers_[3] = {};
};

TEST_F(music_intensity_scene, one_soldier_targeting_the_player_is_light_combat_and_three_are_heavy_combat) {
  target_player(1);
  ASSERT_TRUE(frames(120));
  EXPECT_EQ(level(), MUSIC_LIGHT);
  EXPECT_EQ(music_control_get().intensity.counters[MUSIC_VIZ_GTE_1], 1);
  target_player(3);
  ASSERT_TRUE(frames(60));
  EXPECT_EQ(level(), MUSIC_HEAVY);
  EXPECT_EQ(music_control_get().intensity.counters[MUSIC_VIZ_GTE_1], 3);
  // The player hurt below half his health weighs in beside them.
  player_->hit_points = player_->max_hit_points * 0.4f;
  ASSERT_TRUE(frames(1));
  EXPECT_GT(music_control_get().intensity.counters[MUSIC_HEALTH_LT_50], 0);
  // Nobody targets him any more, nobody is aware of him and the alert is green: silence.
  player_->hit_points = static_cast<float>(player_->max_hit_points);
  target_player(0);
  ASSERT_TRUE(frames(200));
  EXPECT_EQ(level(), 0);
  EXPECT_EQ(music_control_get().intensity.combat, 0);
  EXPECT_EQ(music_control_get().intensity.awareness, 0);
}

TEST_F(music_intensity_scene, a_raised_alert_alone_moves_the_intensity_by_its_factor_and_holds_light_combat) {
  alert_state_edit().level = 3;
  ASSERT_EQ(alert_level_get(), 3);
  ASSERT_TRUE(frames(120));
  EXPECT_EQ(music_control_get().intensity.alert, music_control_get().variables.alert[3]);
  EXPECT_EQ(music_control_get().intensity.percent,
            music_control_get().variables.alert[3] * 100 / music_control_get().variables.factor_total);
  EXPECT_EQ(level(), MUSIC_LIGHT_LULL);
  // A fight under the raised alert does not fall out of light combat when it ends.
  target_player(1);
  ASSERT_TRUE(frames(120));
  target_player(0);
  ASSERT_TRUE(frames(200));
  EXPECT_EQ(level(), MUSIC_LIGHT);
}

}  // namespace
