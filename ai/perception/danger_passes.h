#pragma once
// Two world passes that warn non-player characters of moving dangers their own sensing does not
// cover (heavy bodies flying or falling through the world, items thrown by hostile humans), each
// walking a bounded slice of its list per frame from a round-robin cursor; and the shot check with
// the shot-result handling that tells the awareness what the character's shots struck.

#include <cstdint>

#include "base/vector.h"

class human;
class object;
struct ai_awareness;
struct shot_record;

constexpr int AI_HEAVY_RECORDS_MAX = 5;
constexpr int AI_THROWN_RECORDS_MAX = 2;
constexpr int AI_HEAVY_SLICE_EXTRA = 50;
constexpr int AI_THROWN_SLICE_EXTRA = 5;
constexpr int AI_PASS_SLICES = 15;
constexpr float AI_DANGER_MARGIN = 1.9f;
constexpr int32_t AI_THROWN_REST_MS = 500;
// The "shot result" flag of each result code (code 3 has none).
constexpr uint32_t AI_SHOT_RESULT_FLAGS[5] = {0x08000000u, 0x10000000u, 0x20000000u, 0u, 0x40000000u};

// One predicted path: the object now and after one and two seconds, with its danger radius.
struct ai_danger_path {
  vector3 points[3];
  float radius = 0.0f;
};
// The danger of a path to a point: 0 inside radius + 1.9 m of the first point; else the first
// segment passing within it gives its index plus the fraction of its closest approach; -1 none.
float ai_path_danger(const ai_danger_path& path, const vector3& point);
// Danger 0..2 mapped linearly onto urgency 0.1..10.
float ai_danger_urgency(float danger);

// The passes, once a frame from the AI's frame update.
void ai_danger_passes_update();
// Both cursors back to the start (a level loads).
void ai_danger_passes_reset();
// What the passes hold: records of the last frame and each cursor.
struct ai_danger_pass_stats {
  int heavy_records = 0;
  int thrown_records = 0;
  int heavy_cursor = 0;
  int thrown_cursor = 0;
  int heavy_rounds = 0;  // complete walks of the object list
  int thrown_rounds = 0;
};
const ai_danger_pass_stats& ai_danger_pass_stats_get();

// Records a shot result code at a position for the current target.
void ai_shot_record_result(ai_awareness* a, object* target, int code, const vector3& position);
// The shot-result handling: the fired shot of this frame (null for none), the eye-line and test
// shots under the shot budget.
void ai_shot_update(ai_awareness* a, object* weapon_object, const shot_record* fired);
