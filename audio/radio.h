#pragma once
// The radio voice-line queue: lines spoken by characters over the radio, each with a priority.
//
// MINIMAL: the audio subsystem: the radio queue's playback; a request is only recorded (the last
// few, for the run's figures and the tests) and nothing is heard.

#include <cstdint>

#include "base/object_handle.h"

struct radio_request {
  int line = -1;
  object_handle speaker = OBJECT_HANDLE_NONE;
  int priority = 0;
};

constexpr int RADIO_REQUESTS_KEPT = 16;

// Queues a radio line spoken by a character with a priority.
void radio_line_request_from_character(int line, object_handle speaker, int priority);
// The requests since the last clear (the newest RADIO_REQUESTS_KEPT of them are kept).
int radio_request_count();
const radio_request* radio_request_at(int index);
void radio_requests_clear();
