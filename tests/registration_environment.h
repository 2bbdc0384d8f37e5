#pragma once
// A test binary whose cases use what the folders register (tweak variables, table checks, gameplay
// tables and hooks, game switches, hook tables) makes the registrations before its first case, as
// the programs do first thing (game_register in the game). The binary's registrations.cpp adds the
// environment with the registration it needs:
//   const auto* const REGISTRATIONS = registration_environment_add(game_register);

#include <gtest/gtest.h>

#include "base/message.h"

class registration_environment : public ::testing::Environment {
 public:
  explicit registration_environment(bool (*registration)()) : registration_(registration) {}
  void SetUp() override { ASSERT_TRUE(registration_()) << thread_scratch_text(); }

 private:
  bool (*registration_)();
};

inline ::testing::Environment* registration_environment_add(bool (*registration)()) {
  return ::testing::AddGlobalTestEnvironment(new registration_environment(registration));
}
