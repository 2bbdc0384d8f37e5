#pragma once
// Benchmarks over the world model install the game's hook tables first, as the game does at
// start-up (game/world_wiring.h, game/physics_wiring.h, game/world_level_wiring.h).

#include "game/physics_wiring.h"
#include "game/world_level_wiring.h"
#include "game/world_wiring.h"

inline bool bench_wiring_install() {
  static const bool installed = [] {
    const bool world = world_wiring_install_hooks();
    physics_wiring_install_hooks();
    world_level_wiring_install_hooks();
    return world;
  }();
  return installed;
}
