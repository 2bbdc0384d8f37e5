#pragma once
// What the spawn requests answered over the run (0 created, 1 not possible yet, 2 failed), for
// characters and vehicles, and the vehicles moved off an occupied place; read by the exit line.

#include <cstdint>

constexpr int SPAWN_REQUEST_ANSWERS = 3;

struct spawn_request_counts {
  int32_t humans[SPAWN_REQUEST_ANSWERS] = {};
  int32_t vehicles[SPAWN_REQUEST_ANSWERS] = {};
  int32_t vehicles_relocated = 0;
};

const spawn_request_counts& spawn_request_counts_get();
void spawn_request_counts_reset();
// Counts one answer of a request; an answer out of range is not counted.
void spawn_request_count_human(int answer);
void spawn_request_count_vehicle(int answer);
void spawn_request_count_relocation();
