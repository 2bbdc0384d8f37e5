/*
 * A relaxed atomic lets other threads read a whole value, but orders no other memory.
 */
#include "render/core/rl_frame_clock.h"

#include <atomic>

namespace {

std::atomic<uint32_t> g_frame_time_ms{0};

}  // namespace

uint32_t rl_frame_time_ms() { return g_frame_time_ms.load(std::memory_order_relaxed); }

void rl_frame_time_set(uint32_t milliseconds) { g_frame_time_ms.store(milliseconds, std::memory_order_relaxed); }
