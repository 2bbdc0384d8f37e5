#pragma once
// Finding a spot where a standing human fits, has ground under it and can be reached from a
// reference point: the start point is tried first; when it fails, candidates scattered around it are
// tested best-first, each failure penalising its neighbourhood. The ring of the human's last three
// good standing positions is the first fallback.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class human;
class object;

constexpr int STANDING_CANDIDATES_MAX = 128;
constexpr int STANDING_SEARCH_TESTS = 32;
constexpr int STANDING_RING_SIZE = 3;
constexpr int STANDING_RANDOM_CANDIDATES = 112;

// Candidate status.
constexpr int32_t STANDING_UNTESTED = -1;
constexpr int32_t STANDING_UNTESTED_2 = 5;  // also counts as untested
constexpr int32_t STANDING_FREE = 0;
constexpr int32_t STANDING_BLOCKED = 1;  // inside or under the terrain, path blocked, stopped by a hit
constexpr int32_t STANDING_NO_GROUND = 2;
constexpr int32_t STANDING_BLOCKED_BY_OBJECT = 3;
constexpr int32_t STANDING_BLOCKED_BY_VEHICLE = 4;

struct standing_candidate {
  vector3 point;
  object_handle ignore = OBJECT_HANDLE_NONE;  // the human being placed
  float score = 0.0f;                         // lower is better
  vector3 result;                             // the corrected standing point after the test
  object* blocker = nullptr;
  int32_t status = STANDING_UNTESTED;
};

// Tests one candidate against the reference point: fills result, blocker and status.
void standing_candidate_test(standing_candidate* candidate, const vector3& reference);
// Tests the untested candidates in order of score, at most 32 of them; the first free one's result
// goes to `out`. False when none is free or the tests run out.
bool standing_search_best_first(const vector3& origin, standing_candidate* candidates, int count, vector3* out);
// A free standing spot for the human near the start point (its position, or its ragdoll's, when
// null); with a radius above 0 random candidates within it are tried as well.
bool human_find_standing_spot(vector3* out, human* h, float radius, const vector3* start);
// The best-first search over the caller's points (at most 128), scored by their squared distance
// to the origin.
bool find_standing_spot_among(const vector3& origin, const vector3* points, int count, vector3* out);
// Keeps the ring of the human's last standing positions: a new slot once it stood more than 5 m
// from the last one.
void human_record_standing_position(human* h);
// The latest position of the ring; false before the first one is written.
bool human_latest_standing_position(const human* h, vector3* out);

// How many candidate tests the searches have run (for tests).
int64_t standing_candidate_tests_run();
