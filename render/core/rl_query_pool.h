#pragma once
// The occlusion query pool: 2560 device queries made up front and handed out as {index,
// generation} handles. Releasing all of them (shut-down, device reset) raises the generation,
// so a handle from before is refused instead of touching a query that no longer exists.

#include <cstdint>

#include "base/locked_pool.h"
#include "render/device/rl_device.h"

constexpr uint16_t RL_QUERY_POOL_SIZE = 2560;

struct rl_query_handle {
  int32_t index = -1;
  int32_t generation = -1;
};

struct rl_query_slot {
  rl_query query = 0;
};

struct rl_query_pool {
  locked_pool_of<rl_query_slot, RL_QUERY_POOL_SIZE> slots{"rl query pool"};
};

struct rl_renderer;

// The process-wide generation (starts at 0).
uint32_t rl_query_generation();
// Makes the pool when missing (nothing more happens when it cannot be made), then fills every
// element with a new device query.
void rl_query_pool_create(rl_renderer* renderer);
// Generation + 1; every query released and its element cleared; every element back on the free
// list.
void rl_query_pool_release_all(rl_renderer* renderer);
// Releases the queries and frees the pool (shut-down).
void rl_query_pool_destroy(rl_renderer* renderer);
// Takes a free element and begins its query; {-1, -1} and nothing begun when none is free.
rl_query_handle rl_query_begin(rl_renderer* renderer);
void rl_query_end(rl_renderer* renderer, rl_query_handle handle);
// Visible samples, -1 while not ready and for a refused handle.
int32_t rl_query_result(rl_renderer* renderer, rl_query_handle handle);
void rl_query_free(rl_renderer* renderer, rl_query_handle handle);
