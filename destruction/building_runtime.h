#pragma once
// The run-time marks that the damage state, the anchors and links, the stress pass and the
// destruction manager keep on each streamed-in building: shape marks (anchors, links, stress and
// heavy-impact bits), the support level, stress episode and timers, heavy-impact and slice timers
// and the stress-ring links. One record per building, found by the mover, kept in a fixed table
// of as many records as there are zvk_movers.

#include <cstdint>

#include "base/timestamp.h"
#include "world/object_handle.h"

class zvk_mover;

constexpr int BUILDING_RUNTIME_CAPACITY = 4000;
constexpr uint16_t SUPPORT_LEVEL_UNKNOWN = 0xffff;

// Marks of the building's shape.
constexpr uint32_t BUILDING_CHANGED = 0x1;
constexpr uint32_t BUILDING_HAS_WORLD_ANCHORS = 0x10;
constexpr uint32_t BUILDING_HAS_DYNAMIC_LINKS = 0x20;
constexpr uint32_t BUILDING_ANCHORED_MASK = BUILDING_HAS_WORLD_ANCHORS | BUILDING_HAS_DYNAMIC_LINKS;
constexpr uint32_t BUILDING_STRESS_AGAIN = 0x40;
constexpr uint32_t BUILDING_STRESS_DRAWN = 0x80;
constexpr uint32_t BUILDING_STRESS_RECHECK = 0x100;
constexpr uint32_t BUILDING_STRESS_WALKED = 0x200;
constexpr uint32_t BUILDING_LEVEL_PASSING = 0x400;  // guards the support-level recursion

// Which stress ring the building is in.
enum building_ring : uint8_t { RING_NONE, RING_QUEUE, RING_PROGRESS, RING_PARKED };

struct building_runtime {
  zvk_mover* mover = nullptr;
  object_handle handle = OBJECT_HANDLE_NONE;
  uint32_t marks = 0;
  uint16_t support_level = SUPPORT_LEVEL_UNKNOWN;
  uint8_t ring = RING_NONE;
  zvk_mover* list_next = nullptr;
  zvk_mover* list_prev = nullptr;
  int32_t stress_level = 0;
  timestamp stress_timer;
  float stress_sound_sum = 0.0f;
  timestamp stress_sound_time;
  timestamp heavy_timer;
  timestamp slice_time;
  timestamp damage_stimulus_time;
  int32_t smoke_effect = -1;
};

// The building's record, made (fresh) on first use; null only when the table is full. A record
// left by a released building whose memory now holds another one (other handle) starts fresh.
building_runtime* building_runtime_of(zvk_mover* mover);
// The record when one exists, else null (never makes one).
building_runtime* building_runtime_find(const zvk_mover* mover);
void building_runtime_forget(const zvk_mover* mover);
int building_runtime_count();
// Level end: every record goes.
void building_runtime_reset();
