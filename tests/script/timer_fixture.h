#pragma once
// Script timers over a driven game clock: every case starts with the clock at 0, every timer free,
// no sound or event recorded and the HUD's timer element caught by a recorder of the fixture.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/clock.h"
#include "script/audio_services.h"
#include "script/script_timers.h"
#include "script/script_variables.h"
#include "script/ui_services.h"
#include "tests/script/script_fixture.h"
#include "tests/script_event_watch.h"
#include "world/script_event_ids.h"

class timer_fixture : public script_fixture {
 protected:
  void SetUp() override {
    script_fixture::SetUp();
    game_clock_reset();
    script_timers_reset();
    script_timers_init();
    script_events_clear();
    script_interface_sounds_clear();
    script_variables_reset();
    hud() = {};
    script_ui_services_get().hud_timer_text = record_text;
    script_ui_services_get().hud_timer_visible = record_visible;
  }
  void TearDown() override {
    script_timers_reset();
    script_ui_services_reset();
    script_variables_reset();
    game_clock_reset();
    script_fixture::TearDown();
  }

  // What the HUD's timer element was given.
  struct hud_record {
    std::string text;
    bool visible = false;
    int hides = 0;
  };
  static hud_record& hud() {
    static hud_record record;
    return record;
  }

  // How many times a timer ran out: the one place the tests read the timer-elapsed event.
  static int timer_elapsed_events() { return script_event_count_of(SCRIPT_EVENT_TIMER_ELAPSED); }
  static uint32_t last_event_handle() { return script_last_event_handle(0); }

  // The game clock moves on, then one frame of the timers.
  static void frame_after(int ms) {
    game_clock_advance(int64_t{ms} * 1000, int64_t{ms} * 1000);
    script_timers_update();
  }

 private:
  static void record_text(const char* text) { hud().text = text ? text : ""; }
  static void record_visible(bool visible) {
    if (hud().visible && !visible) ++hud().hides;
    hud().visible = visible;
  }
};
