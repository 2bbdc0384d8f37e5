#pragma once
// A test binary whose cases run over the world model, the physics layer or destruction makes the
// game's registrations (game_register) and installs the game's hook tables before its first case,
// as the game does at start-up: the world's calls into
// the physics layer, destruction and the level, the physics layer's into the world and
// destruction, and the level's into the physics layer and destruction (game/world_wiring.h,
// game/physics_wiring.h, game/world_level_wiring.h), and today's answers of the later subsystems'
// services tables (the sounds, HUD messages, script events and network stand-ins the folders ask
// through them). The binary's wiring_environment.cpp includes this header once.

#include <gtest/gtest.h>

#include "base/message.h"
#include "effects/effect_params.h"
#include "game/activity_services_wiring.h"
#include "game/audio_services_wiring.h"
#include "game/effects_wiring.h"
#include "game/game_registry.h"
#include "game/interface_services_wiring.h"
#include "game/multiplayer_services_wiring.h"
#include "game/physics_wiring.h"
#include "game/script_services_wiring.h"
#include "game/world_level_wiring.h"
#include "game/world_wiring.h"

class wiring_environment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(game_register()) << thread_scratch_text();
    ASSERT_TRUE(world_wiring_install_hooks()) << thread_scratch_text();
    physics_wiring_install_hooks();
    world_level_wiring_install_hooks();
    ASSERT_TRUE(effects_wiring_install_hooks()) << thread_scratch_text();
    ASSERT_TRUE(audio_services_wiring_install() && script_services_wiring_install() &&
                activity_services_wiring_install() && interface_services_wiring_install() &&
                multiplayer_services_wiring_install())
        << thread_scratch_text();
    effect_params_init();  // the effect parameters' index, as the effects' start-up fills it
  }
};

inline ::testing::Environment* const WIRING_ENVIRONMENT = ::testing::AddGlobalTestEnvironment(new wiring_environment);
