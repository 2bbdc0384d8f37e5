#pragma once
// The navigation repair queue's entry record and its flags, apart from the queue: the breach
// navpoints (ai/navigation/breach_navpoints.h), which the queue's passes call, mark the entry they
// are given.

#include <cstdint>

#include "base/timestamp.h"

// The most navpoints one repair pass gathers around a volume.
constexpr int NAV_REPAIR_NAVPOINTS_MAX = 32;

// Entry flags.
constexpr uint8_t NAV_REPAIR_PROCESSED = 0x1;    // processed at least once
constexpr uint8_t NAV_REPAIR_FREE_VOLUME = 0x2;  // the volume is freed after its next processing
constexpr uint8_t NAV_REPAIR_FIRST_DONE = 0x4;   // the next processing waits 9 s
constexpr uint8_t NAV_REPAIR_SECOND_DONE = 0x8;  // the next processing waits 27 s

struct nav_repair_entry {
  int32_t volume = -1;  // the destroyed volume's id
  timestamp queued;     // when the volume was queued or queued again
  uint8_t flags = 0;
  int32_t id = -1;  // this entry's id as the volume keeps it
};
