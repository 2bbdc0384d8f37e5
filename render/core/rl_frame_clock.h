#pragma once
// The renderer's frame clock: milliseconds of the real clock, read once when a frame begins, so
// every age measured during one frame (decal fades, effect expiry) uses the same time.

#include <cstdint>

uint32_t rl_frame_time_ms();
// Frame begin stores the time; tests drive it directly.
void rl_frame_time_set(uint32_t milliseconds);
