// The console commands that set up a scripted shot refuse what they cannot do with a reason: bad
// arguments get the usage, a missing player, building or weapon row is named.
#include <gtest/gtest.h>

#include <string>

#include "base/console.h"
#include "base/message.h"
#include "camera/camera_console.h"
#include "weapons/weapon_console.h"

namespace {

TEST(camera_console, the_shot_commands_refuse_with_their_reason) {
  ASSERT_TRUE(camera_console_register());
  ASSERT_TRUE(weapon_console_register());
  struct row {
    const char* line;
    const char* answer;  // a part of the reply
  };
  const row rows[] = {
      {"camera_look_at", "Usage: camera_look_at"},
      {"camera_look_at 1 2", "Usage: camera_look_at"},
      {"camera_look_at 1 2 nan", "Usage: camera_look_at"},
      {"camera_look_at nowhere_tower", "No building named \"nowhere_tower\""},
      {"camera_look_at 95 11 -85", "There is no local player"},
      {"teleport_player 1 2", "Usage: teleport_player"},
      {"teleport_player 1 2 3 x", "Usage: teleport_player"},
      {"teleport_player 1 2 3 4 5", "Usage: teleport_player"},
      {"teleport_player 1 2 3 90", "There is no local player"},
      {"teleport_player 3e38 3e38 3e38", "lies outside the world"},
      {"teleport_player 0 -5000 0", "lies outside the world"},
      {"give_weapon", "Usage: give_weapon"},
      {"give_weapon rifle -1", "Usage: give_weapon"},
      {"give_weapon rifle 10001", "Usage: give_weapon"},
      {"give_weapon rifle 5x", "Usage: give_weapon"},
      {"give_weapon rifle 5", "There is no local player"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.line);
    msg_set("%s", "");
    EXPECT_TRUE(console_execute(r.line));
    EXPECT_NE(std::string(thread_scratch_text()).find(r.answer), std::string::npos) << thread_scratch_text();
  }
}

}  // namespace
