// The player's jetpack, zoom, death and respawn over the equipment fixture: the fuel and lift of a
// boost with its sounds, the scope's refusal of an empty weapon, the death timer (held by game
// state 2) and the reset, the close-target query and the side-seat blend.
#include "characters/player_life.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/difficulty.h"
#include "app/game_state.h"
#include "base/clock.h"
#include "base/frame_timer.h"
#include "characters/human_damage.h"
#include "characters/npc.h"
#include "characters/player.h"
#include "characters/player_inventory.h"
#include "characters/player_respawn.h"
#include "characters/player_update.h"
#include "characters/teams.h"
#include "services/activity_services.h"
#include "services/audio_services.h"
#include "services/interface_services.h"
#include "tests/characters/equipment_fixture.h"

namespace {

std::vector<std::string>* g_sounds = nullptr;
std::vector<int32_t>* g_stopped = nullptr;

void advance_ms(int ms) { game_clock_advance(int64_t(ms) * 1000, int64_t(ms) * 1000); }

class player_life_test : public equipment_test {
 protected:
  void SetUp() override {
    equipment_test::SetUp();
    g_sounds = &sounds_;
    g_stopped = &stopped_;
    player_life_hooks_reset();
    activity_services_reset();
    audio_services_reset();
    interface_services_reset();
    audio_services_get().game_sound_play = [](const char* name, const player*, bool) {
      g_sounds->push_back(name);
      return static_cast<int32_t>(g_sounds->size());
    };
    audio_services_get().game_sound_stop = [](int32_t sound, int32_t) { g_stopped->push_back(sound); };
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
    activity_services_reset();
    audio_services_reset();
    interface_services_reset();
    frame_timer_reset();
    g_sounds = nullptr;
    g_stopped = nullptr;
    equipment_test::TearDown();
  }
  // A jump again in the air.
  void arm() {
    p_->controller = nullptr;
    p_->jetpack_flags |= JETPACK_ARMED;
  }

  std::vector<std::string> sounds_;
  std::vector<int32_t> stopped_;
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

// An exposure above 0 starts its sound and one loop, whose handle the player keeps; a dead player's
// exposure ends in the update: the kept loop stops and the end sound plays. A level of 0 is silent.
TEST_F(player_life_test, the_radiation_loop_runs_from_the_exposure_until_the_player_dies) {
  player_start_radiation(0.0f);
  EXPECT_TRUE(sounds_.empty());
  EXPECT_EQ(p_->radiation_sound, -1);
  player_start_radiation(5.0f);
  player_start_radiation(5.0f);  // a second exposure keeps the loop
  EXPECT_EQ(sounds_, (std::vector<std::string>{"Radiation_start", "Radiation_loop", "Radiation_start"}));
  EXPECT_EQ(p_->radiation_sound, 2);
  player_update_status(p_, 0.1f);
  EXPECT_TRUE(stopped_.empty()) << "the loop runs while the player lives";
  p_->hit_points = 0.0f;
  player_update_status(p_, 0.1f);
  EXPECT_EQ(stopped_, (std::vector<int32_t>{2}));
  EXPECT_EQ(sounds_.back(), "Radiation_kill");
  EXPECT_EQ(p_->radiation_sound, -1);
  EXPECT_FALSE(p_->player_flags & PLAYER_F_RADIATED);
  sounds_.clear();
  player_update_status(p_, 0.1f);
  EXPECT_TRUE(sounds_.empty()) << "the exposure ended once";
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

// A round fired runs the weapon-use timer; a scope on a weapon left without rounds is left, unless
// the player mans a turret, whose view stays.
TEST_F(player_life_test, a_round_fired_runs_the_use_timer_and_an_emptied_weapon_leaves_the_scope) {
  inventory_entry* rifle = give(p_, 0, 30, 0);
  ASSERT_NE(rifle, nullptr);
  human_set_equipped_entry(p_, rifle);
  const struct {
    const char* name;
    bool empty;
    object_handle turret;
    bool scoped_after;
  } cases[] = {{"rounds left", false, OBJECT_HANDLE_NONE, true},
               {"emptied", true, OBJECT_HANDLE_NONE, false},
               {"emptied on a turret", true, 77u, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    weapon_of(rifle).loaded = 5;
    player_set_zoom_mode(p_, PLAYER_ZOOM_SCOPE, 0);
    ASSERT_TRUE(player_is_zoomed_scope(p_));
    p_->status.turret = c.turret;
    p_->status.timers[HUMAN_STATUS_WEAPON_USE_TIMER] = timestamp{};
    player_round_fired(p_, c.empty);
    EXPECT_EQ(player_is_zoomed_scope(p_), c.scoped_after);
    EXPECT_TRUE(timestamp_valid(p_->status.timers[HUMAN_STATUS_WEAPON_USE_TIMER]));
    advance_ms(PLAYER_WEAPON_USE_MS - 10);
    EXPECT_FALSE(timestamp_elapsed(p_->status.timers[HUMAN_STATUS_WEAPON_USE_TIMER]));
    advance_ms(20);
    EXPECT_TRUE(timestamp_elapsed(p_->status.timers[HUMAN_STATUS_WEAPON_USE_TIMER]));
    p_->status.turret = OBJECT_HANDLE_NONE;
    player_leave_zoom(p_);
  }
  player_round_fired(nullptr, true);
}

// A holder shoots wider than its row by the difficulty's enemy spread unless it is the local
// player's friend.
TEST_F(player_life_test, only_those_who_are_not_the_players_friends_take_the_difficultys_enemy_spread) {
  difficulty_reset();
  team_attitudes_reset();
  ASSERT_TRUE(difficulty_set_level(DIFFICULTY_CUSTOM));
  ASSERT_TRUE(difficulty_set_custom_value(DIFFICULTY_ENEMY_SPREAD, 2.5f));
  player_set_local(p_);
  npc friend_of_the_player, enemy;
  friend_of_the_player.type = enemy.type = OBJECT_TYPE_HUMAN;
  p_->set_team(TEAM_KORID);
  friend_of_the_player.set_team(TEAM_KORID);
  enemy.set_team(TEAM_VIZ);
  EXPECT_EQ(teams_spread_factor(p_), 1.0f) << "the player itself";
  EXPECT_EQ(teams_spread_factor(&friend_of_the_player), 1.0f);
  EXPECT_EQ(teams_spread_factor(&enemy), 2.5f);
  player_forget_local();
  EXPECT_EQ(teams_spread_factor(&enemy), 1.0f) << "without a local player no one is told apart";
  difficulty_reset();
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

// The local player's death tells the activities first: a death the current activity takes as its
// failure is then excused from the morale change that follows.
TEST_F(player_life_test, the_death_tells_the_activities_before_its_morale_change) {
  static std::vector<std::string>* g_told = nullptr;
  std::vector<std::string> told;
  g_told = &told;
  activity_services_get().activity_player_died = [] { g_told->push_back("activities"); };
  player_life_hooks_get().morale_on_death = [] { g_told->push_back("morale"); };
  p_->hit_points = 0.0f;
  player_start_death(p_);
  player_start_death(p_);
  EXPECT_EQ(told, (std::vector<std::string>{"activities", "morale"})) << "once a death, the activities first";
  g_told = nullptr;
}

// While the game-state stack's top state is 2 no death sequence starts; once it is gone it does.
TEST_F(player_life_test, the_death_timer_waits_while_game_state_2_is_on_top) {
  game_state_reset_all();
  game_state_register(0, game_state_desc{});
  game_state_register(PLAYER_DEATH_HELD_STATE, game_state_desc{});
  ASSERT_TRUE(game_state_switch(0));
  ASSERT_TRUE(game_state_push(PLAYER_DEATH_HELD_STATE, false, false));
  game_state_process();
  ASSERT_EQ(game_state_top(), PLAYER_DEATH_HELD_STATE);
  p_->hit_points = 0.0f;
  player_start_death(p_);
  EXPECT_FALSE(timestamp_valid(p_->death_timer));
  EXPECT_TRUE(sounds_.empty()) << "no death effects either";
  ASSERT_TRUE(game_state_pop());
  game_state_process();
  player_start_death(p_);
  EXPECT_EQ(timestamp_time_left(p_->death_timer), PLAYER_DEATH_MS);
  game_state_reset_all();
}

// The character's target counts when it is a parked player, or rides the local player's vehicle
// while that one sits in it, and stands within 30 m.
TEST_F(player_life_test, a_close_target_is_a_parked_player_within_30_m) {
  human* n = make_npc();
  human* rider = make_npc();
  ASSERT_NE(n, nullptr);
  ASSERT_NE(rider, nullptr);
  const object_handle vehicle = 0x5151;
  const struct {
    const char* what;
    bool target_rider;
    bool parked;
    float distance;
    bool same_vehicle;
    int player_state;
    bool close;
  } cases[] = {
      {"a parked player within 30 m", false, true, 29.9f, false, 0, true},
      {"not parked", false, false, 10.0f, false, 0, false},
      {"at 30 m", false, true, 30.0f, false, 0, false},
      {"a rider of the player's vehicle", true, true, 10.0f, true, HUMAN_ACTION_STATE_DRIVING, true},
      {"a rider while the player is not seated", true, true, 10.0f, true, 0, false},
      {"a rider of another vehicle", true, true, 10.0f, false, HUMAN_ACTION_STATE_DRIVING, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    n->status.target = c.target_rider ? rider->handle : p_->handle;
    p_->player_flags = c.parked ? PLAYER_F_PARKED : 0u;
    p_->position = n->position + vector3{c.distance, 0.0f, 0.0f};
    p_->vehicle_handle = c.target_rider ? vehicle : OBJECT_HANDLE_NONE;
    p_->movement_state = c.player_state;
    rider->vehicle_handle = c.same_vehicle ? vehicle : vehicle + 1;
    EXPECT_EQ(npc_target_is_close_player(n), c.close);
  }
  n->status.target = OBJECT_HANDLE_NONE;
  EXPECT_FALSE(npc_target_is_close_player(n));
  p_->vehicle_handle = rider->vehicle_handle = OBJECT_HANDLE_NONE;
  p_->movement_state = 0;
}

// The side-seat blend runs 200 ms each way; turning back midway starts from the fraction reached.
TEST_F(player_life_test, the_side_seat_blend_turns_back_from_where_it_stands) {
  player_side_seat_blend_reset();
  EXPECT_EQ(player_side_seat_blend(), 0.0f);
  player_side_seat_blend_out();
  EXPECT_EQ(player_side_seat_blend(), 0.0f) << "out at rest stays out";
  player_side_seat_blend_in();
  EXPECT_TRUE(player_side_seat_blend_is_in());
  EXPECT_NEAR(player_side_seat_blend(), 0.0f, 1e-6f);
  advance_ms(50);
  EXPECT_NEAR(player_side_seat_blend(), 0.25f, 1e-6f);
  player_side_seat_blend_in();
  EXPECT_NEAR(player_side_seat_blend(), 0.25f, 1e-6f) << "the same way again changes nothing";
  player_side_seat_blend_out();
  EXPECT_NEAR(player_side_seat_blend(), 0.25f, 1e-6f) << "no jump when it turns";
  advance_ms(25);
  EXPECT_NEAR(player_side_seat_blend(), 0.125f, 1e-6f);
  advance_ms(100);
  EXPECT_EQ(player_side_seat_blend(), 0.0f);
  player_side_seat_blend_in();
  advance_ms(PLAYER_SIDE_SEAT_BLEND_MS);
  EXPECT_EQ(player_side_seat_blend(), 1.0f);
  player_side_seat_blend_reset();
}

}  // namespace
