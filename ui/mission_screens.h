#pragma once
// The mission's screens around its start and end: the briefing before a mission starts at its
// start node, and the result screen after it ended.
//
// MINIMAL: the user-interface subsystem: the briefing and mission result screens; the briefing
// starts the mission at once, and the result screen only records the request and, a few frames
// later, runs the mission's clean-up as the screen does once the player has read it.

#include "script/ui_services.h"

class object;

constexpr int MISSION_RESULT_FRAMES = 3;

// The briefing of the start node's mission; the mission starts.
void mission_briefing_open(object* start_node);
// The result screen's request: false while one is pending.
bool mission_result_request(const mission_end_record& record);
// Once a frame: the pending screen's countdown, then the mission's clean-up.
void mission_result_frame();

// The last request recorded (its mission name copied), and whether one is pending.
struct mission_result_seen {
  char mission[128] = {};
  bool succeeded = false;
  bool pending = false;
  int frames_left = 0;
  int requests = 0;
};
const mission_result_seen& mission_result_last();
void mission_result_clear();
