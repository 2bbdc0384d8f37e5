/*
 * Keeps one global tally of spawn answers and relocations, raised by the count functions until a
 * reset zeroes it.
 */
#include "ai/population/spawn_request_counts.h"

namespace {

spawn_request_counts g_counts;

// Without the range test an answer such as 3 would write past the three-element array.
void count(int32_t* answers, int answer) {
  if (answer >= 0 && answer < SPAWN_REQUEST_ANSWERS) ++answers[answer];
}

}  // namespace

const spawn_request_counts& spawn_request_counts_get() { return g_counts; }
void spawn_request_counts_reset() { g_counts = spawn_request_counts{}; }
void spawn_request_count_human(int answer) { count(g_counts.humans, answer); }
void spawn_request_count_vehicle(int answer) { count(g_counts.vehicles, answer); }
void spawn_request_count_relocation() { ++g_counts.vehicles_relocated; }
