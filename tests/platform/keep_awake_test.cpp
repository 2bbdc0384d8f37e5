#include <gtest/gtest.h>

#include "platform/window.h"

namespace {

// The keep-awake request reaches the system at most once a second, and only when it asks for
// something.
TEST(keep_awake, requests_closer_than_a_second_are_dropped) {
  os_set_execution_state(OS_ES_DISPLAY_REQUIRED | OS_ES_SYSTEM_REQUIRED);
  const int after_first = os_execution_state_requests();
  EXPECT_GE(after_first, 1);
  os_set_execution_state(OS_ES_DISPLAY_REQUIRED | OS_ES_SYSTEM_REQUIRED);
  os_set_execution_state(OS_ES_SYSTEM_REQUIRED);
  EXPECT_EQ(os_execution_state_requests(), after_first);
}

}  // namespace
