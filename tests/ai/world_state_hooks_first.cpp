// The world-state computation asks the layers above the planner through its hook table
// (ai/planner/world_state_hooks.h); this binary's cases plan over real awareness facts, squads,
// props and disturbances, so the game's answers are installed before the first case, as the game's
// wiring does at start-up.
#include <gtest/gtest.h>

#include "game/awareness_wiring.h"

namespace {

class world_state_hooks_first : public ::testing::Environment {
 public:
  void SetUp() override { awareness_world_state_install(); }
};

::testing::Environment* const WORLD_STATE_HOOKS_FIRST =
    ::testing::AddGlobalTestEnvironment(new world_state_hooks_first);

}  // namespace
