#pragma once
// Challenges: goals over one or more statistics, shown with their progress.

#include <cstddef>

#include "app/statistics.h"

constexpr int CHALLENGE_MAX_STATS = 8;
constexpr size_t CHALLENGE_NAME_SIZE = 64;

// Kinds: one goal, or a count of watched statistics that reach the goal.
enum challenge_kind { CHALLENGE_SINGLE_GOAL = 0, CHALLENGE_STAT_COUNT = 1 };
// Progress shown: the count reached, or the best watched statistic.
enum challenge_progress { CHALLENGE_PROGRESS_COUNT = 0, CHALLENGE_PROGRESS_BEST = 1 };

struct challenge_record {
  char name[CHALLENGE_NAME_SIZE];
  char icon[CHALLENGE_NAME_SIZE];
  bool completed;
  int kind;
  int progress_kind;
  float goal;
  int stat_count;
  int stats[CHALLENGE_MAX_STATS];  // watched statistic rows
};

// The challenge of that name (any case) among `count`, or null.
challenge_record* challenge_find_by_name(challenge_record* challenges, int count, const char* name);
// The number of watched statistics whose value is at least goal - 0.001.
int challenge_count_reached(const challenge_record& challenge);
// The watched statistic with the highest value (the first on ties), or null when none.
const profile_statistic_record* challenge_best_statistic(const challenge_record& challenge);
