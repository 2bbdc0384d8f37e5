// The player's jetpack, zoom, death and respawn over the equipment fixture: the fuel and lift of a
// boost with its sounds, the scope's refusal of an empty weapon, the death timer and the reset.
#include "characters/player_life.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/frame_timer.h"
#include "characters/player.h"
#include "characters/player_inventory.h"
#include "tests/characters/equipment_fixture.h"

namespace {

std::vector<std::string>* g_sounds = nullptr;

class player_life_test : public equipment_test {
 protected:
  void SetUp() override {
    equipment_test::SetUp();
    g_sounds = &sounds_;
    player_life_hooks_reset();
    player_life_hooks& hooks = player_life_hooks_get();
    hooks.sound_play = [](const char* name, const player*, bool) {
      g_sounds->push_back(name);
      return static_cast<int32_t>(g_sounds->size());
    };
    frame_timer_set_fixed(100000);  // 0.1 s frames
    frame_timer_tick();
    p_ = make_player();
    ASSERT_NE(p_, nullptr);
    local_player_set_handle(p_->handle);
    p_->meta.upgrades[0].level = 1;  // the jetpack is owned
  }
  void TearDown() override {
    local_player_set_handle(OBJECT_HANDLE_NONE);
    player_life_hooks_reset();
    frame_timer_reset();
    g_sounds = nullptr;
    equipment_test::TearDown();
  }
  // A jump again in the air.
  void arm() {
    p_->controller = nullptr;
    p_->jetpack_flags |= JETPACK_ARMED;
  }

  std::vector<std::string> sounds_;
  player* p_ = nullptr;
};

TEST_F(player_life_test, a_boost_burns_fuel_and_lifts_towards_five_metres_a_second_and_release_refills) {
  arm();
  p_->jetpack_fuel = 1.0f;
  const struct {
    float vy;
    float gain;
  } cases[] = {{0.0f, 1.8f}, {-2.0f, 1.8f}, {2.5f, 0.9f}, {5.0f, 0.0f}, {8.0f, 0.0f}};
  for (const auto& c : cases) {
    p_->velocity.y = c.vy;
    const float fuel = p_->jetpack_fuel;
    player_update_jetpack(p_, 1);
    EXPECT_NEAR(p_->velocity.y - c.vy, c.gain, 1e-4f) << "rising at " << c.vy;
    EXPECT_NEAR(fuel - p_->jetpack_fuel, 0.035f, 1e-5f);
  }
  EXPECT_TRUE(p_->jetpack_flags & JETPACK_THRUSTING);
  EXPECT_EQ(sounds_, (std::vector<std::string>{"Start_PC", "Loop_PC"}));
  // Letting go refills at once and plays the release; the jetpack is not armed again until a new
  // jump in the air.
  player_update_jetpack(p_, 0);
  EXPECT_EQ(p_->jetpack_fuel, 1.0f);
  EXPECT_EQ(sounds_.back(), "Release_PC");
  EXPECT_FALSE(p_->jetpack_flags & JETPACK_THRUSTING);
  p_->controller = nullptr;
  p_->jetpack_flags &= ~JETPACK_ARMED;
  const float vy = p_->velocity.y = 0.0f;
  player_update_jetpack(p_, 1);
  EXPECT_EQ(p_->velocity.y, vy) << "not armed";
}

TEST_F(player_life_test, a_boost_on_little_fuel_plays_only_the_failure_sound) {
  arm();
  p_->jetpack_fuel = 0.2f;
  player_update_jetpack(p_, 1);
  EXPECT_EQ(sounds_, (std::vector<std::string>{"Boost_Fail_PC"}));
  // Without the upgrade there is no jetpack.
  player_update_jetpack(p_, 0);
  sounds_.clear();
  p_->meta.upgrades[0].level = 0;
  arm();
  player_update_jetpack(p_, 1);
  EXPECT_TRUE(sounds_.empty());
  EXPECT_EQ(p_->jetpack_fuel, 1.0f);
}

TEST_F(player_life_test, the_scope_needs_rounds_and_leaving_it_clears_the_scope_view) {
  inventory_entry* rifle = give(p_, 0, 30, 0);
  ASSERT_NE(rifle, nullptr);
  human_set_equipped_entry(p_, rifle);
  fake_weapon& w = weapon_of(rifle);
  w.loaded = w.reserve = 0;
  player_set_zoom_mode(p_, PLAYER_ZOOM_SCOPE, 0);
  EXPECT_EQ(p_->zoom_mode, PLAYER_ZOOM_NONE) << "an empty weapon has no scope";
  player_set_zoom_mode(p_, PLAYER_ZOOM_FINE, 0);
  EXPECT_TRUE(player_is_zoomed(p_));
  w.loaded = 5;
  player_set_zoom_mode(p_, PLAYER_ZOOM_SCOPE, 0);
  EXPECT_TRUE(player_is_zoomed_scope(p_));
  EXPECT_EQ(p_->previous_zoom_mode, PLAYER_ZOOM_FINE);
  EXPECT_TRUE(player_scope_view_active());
  const int32_t views = player_scope_view_count();
  player_leave_zoom(p_);
  EXPECT_EQ(p_->zoom_mode, PLAYER_ZOOM_NONE);
  EXPECT_FALSE(player_scope_view_active());
  EXPECT_EQ(player_scope_view_count(), views - 1);
  // Without a weapon nothing but mode 0 is entered.
  human_set_equipped_entry(p_, nullptr);
  player_set_zoom_mode(p_, PLAYER_ZOOM_FINE, 0);
  EXPECT_EQ(p_->zoom_mode, PLAYER_ZOOM_NONE);
}

TEST_F(player_life_test, death_runs_its_timer_once_and_respawn_resets_health_zoom_and_inventory) {
  int shakes = 0;
  static int* g_shakes = nullptr;
  g_shakes = &shakes;
  player_life_hooks_get().camera_shake = [](const char*, float) { ++*g_shakes; };
  p_->hit_points = 0.0f;
  p_->meta.play_time_ms = 1234;
  player_start_death(p_);
  EXPECT_TRUE(timestamp_valid(p_->death_timer));
  EXPECT_EQ(timestamp_time_left(p_->death_timer), PLAYER_DEATH_MS);
  EXPECT_EQ(sounds_, (std::vector<std::string>{"Player_dies"}));
  EXPECT_EQ(p_->meta.play_time_at_death, 1234u);
  player_start_death(p_);
  EXPECT_EQ(shakes, 1) << "a running death is not started again";
  // The respawn: full health, out of zoom, a fresh inventory, placed at the point.
  p_->max_hit_points = 100;
  p_->zoom_mode = PLAYER_ZOOM_FINE;
  ASSERT_NE(give(p_, 2, 8, 2), nullptr);
  const vector3 spot = fakes_.origin + vector3{3.0f, 0.0f, 4.0f};
  player_respawn_reset(p_, spot, matrix33{});
  EXPECT_EQ(p_->hit_points, 100.0f);
  EXPECT_EQ(p_->zoom_mode, PLAYER_ZOOM_NONE);
  EXPECT_FALSE(timestamp_valid(p_->death_timer));
  EXPECT_EQ(inventory_find_by_name("shotgun", p_), nullptr) << "the character's own inventory is empty";
  EXPECT_LT(vector3_distance_xz(p_->position, spot), PLAYER_RESPAWN_SEARCH + 0.01f);
  EXPECT_FLOAT_EQ(player_nearest_distance_squared(p_->position + vector3{3.0f, 4.0f, 0.0f}), 25.0f);
  g_shakes = nullptr;
}

}  // namespace
