#pragma once
// A case of the scripts' runtime: an empty level on a game clock at 0, no mission, the runtime's
// counts cleared; the level is reset again at the end.

#include <gtest/gtest.h>

#include "app/mission_flow.h"
#include "base/clock.h"
#include "script/script_runtime.h"

class runtime_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    game_clock_reset();
    script_level_reset();
    script_system_init();
    mission_flow_reset();
    script_runtime_totals_clear();
  }
  void TearDown() override {
    script_level_reset();
    mission_flow_reset();
  }
  static void advance_ms(int ms) { game_clock_advance(ms * 1000ll, ms * 1000ll); }
};
