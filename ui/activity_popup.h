#pragma once
// The activity result popup: the failure or success an activity ends with, and the player's choice
// of retry or continue.
//
// MINIMAL: the HUD subsystem: the activity result screen; it records the request and, a fixed
// number of frames later, answers continue as the player would once he has read it. The console's
// "activity_popup retry" (or "continue") answers the waiting popup at once.

#include <cstdint>

struct activity_result_popup;

constexpr int ACTIVITY_POPUP_FRAMES = 30;

// The activities' request (activities_ui_services.result_popup_show).
void activity_popup_show(const activity_result_popup* request);
// Once a frame: the waiting popup's countdown, then its continue.
void activity_popup_frame();
// Registers "activity_popup retry|continue" once; false when the console refuses it.
bool activity_popup_console_register();

// The last request shown (its message copied), whether it still waits and the frames it has left.
struct activity_popup_seen {
  int32_t activity = 0;
  int32_t kind = 0;
  int32_t mode = 0;
  char message[64] = {};
  bool waiting = false;
  int frames_left = 0;
  int shown = 0;
};
const activity_popup_seen& activity_popup_last();
void activity_popup_clear();
