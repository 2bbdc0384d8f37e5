// The shown script timer reaches the HUD's timer record through the game's interface wiring: its
// text as minutes and seconds, and both visibility bytes while it is shown.
#include <gtest/gtest.h>

#include "base/clock.h"
#include "game/interface_services_wiring.h"
#include "script/script_timers.h"
#include "script/ui_services.h"
#include "services/interface_services.h"
#include "ui/hud_timer.h"

namespace {

TEST(hud_timer_wiring, the_shown_script_timer_writes_the_hud_timer_record) {
  const interface_services interface_before = interface_services_get();
  const script_ui_services ui_before = script_ui_services_get();
  ASSERT_TRUE(interface_services_wiring_install());
  game_clock_reset();
  script_timers_reset();
  hud_timer_clear();

  const int32_t timer = script_timer_create(90000);
  script_timer_display(timer, 0);
  script_timers_update();
  EXPECT_STREQ(hud_timer().text, "1:30");
  EXPECT_EQ(hud_timer().visible[0], 1);
  EXPECT_EQ(hud_timer().visible[1], 1);
  game_clock_advance(2000 * 1000, 2000 * 1000);
  script_timers_update();
  EXPECT_STREQ(hud_timer().text, "1:28");
  script_timer_hide(timer);
  EXPECT_EQ(hud_timer().visible[0], 0);
  EXPECT_EQ(hud_timer().visible[1], 0);

  script_timers_reset();
  hud_timer_clear();
  game_clock_reset();
  interface_services_get() = interface_before;
  script_ui_services_get() = ui_before;
}

}  // namespace
