// Navigation asks the AI about characters and vehicles through its services table; this binary's
// cases build humans and vehicles over navigation, so the AI's answers are installed before the
// first case, as the game installs them at start-up.
#include <gtest/gtest.h>

#include "game/nav_agent_wiring.h"

namespace {

class nav_agent_wiring_first : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(nav_agent_wiring_install()); }
};

::testing::Environment* const NAV_AGENT_WIRING_FIRST = ::testing::AddGlobalTestEnvironment(new nav_agent_wiring_first);

}  // namespace
