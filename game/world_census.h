#pragma once
// A census of the fixed pools of the world state, the population and the vehicle and squad
// behaviours: each pool's records in use (bytes for the shout pool). A world that is left gives
// its records back, so a census after the world's exit matches the one taken at its load.
//
// Use: world_census_watch() once after the game's wiring is installed keeps the census taken at
// the end of every world load; world_census_take() counts now; world_census_differences() names
// the pools whose counts differ.

#include <cstddef>
#include <cstdint>

constexpr int WORLD_CENSUS_POOLS = 28;

struct world_census {
  int32_t counts[WORLD_CENSUS_POOLS] = {};
};

// The pool's name, e.g. "orders" (null outside 0..WORLD_CENSUS_POOLS-1).
const char* world_census_pool_name(int pool);
world_census world_census_take();
// Adds the world-load hook that keeps the census at the end of each world load; false when the
// hub's list is full.
bool world_census_watch();
// The census of the last world load (all zero before one).
const world_census& world_census_at_world_load();
// The number of pools whose counts differ; "name a -> b" for each, comma separated, into `out`.
int world_census_differences(const world_census& a, const world_census& b, char* out, size_t size);
