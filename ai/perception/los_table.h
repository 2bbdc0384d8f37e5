#pragma once
// The object-pair line-of-sight table: sight between two characters needs a physics ray, so the
// sensing asks this table instead. A cache of 600 results answers whether the line between two
// humans was clear at their last check and where both stood; without an answer a request for the
// pair is queued (400 requests, high and low priority), and a per-frame pass casts 3 to 8 rays,
// stores the results and tells each character that asked. Pairs are unordered: one request and
// one result serve both directions, with a bit per direction for who asked. A result stays valid
// while both stay within 2 m and keep their stance, for at most 3 s (checked every 500 ms).
//
// Each table has its own lock, taken for every find, take, remove, move and walk and never held
// across a ray or a reaction; the cache lock is taken inside the request lock only while choosing
// the next request.

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"
#include "world/object_handle.h"

class human;
class object;

constexpr int AI_LOS_REQUESTS = 400;
constexpr int AI_LOS_RESULTS = 600;
constexpr int AI_LOS_HIGH = 0;
constexpr int AI_LOS_LOW = 1;
constexpr int32_t AI_LOS_REQUEST_EXPIRE_MS = 2000;
constexpr int32_t AI_LOS_RECHECK_MS = 500;
constexpr int32_t AI_LOS_STALE_MS = 3000;
constexpr float AI_LOS_MOVE_LIMIT_SQ = 4.0f;
constexpr int AI_LOS_RAYS_MIN = 3;
constexpr int AI_LOS_RAYS_MAX = 8;

struct ai_los_request_record {
  object_handle lo = OBJECT_HANDLE_NONE;
  object_handle hi = OBJECT_HANDLE_NONE;
  timestamp expire;
  uint8_t priority = 0;
  uint8_t wants = 0;  // bit 0: lo asked, bit 1: hi asked
};

struct ai_los_result {
  object_handle lo = OBJECT_HANDLE_NONE;
  vector3 lo_position;
  object_handle hi = OBJECT_HANDLE_NONE;
  vector3 hi_position;
  timestamp checked;
  timestamp recheck;
  uint8_t lo_stance = 0;
  uint8_t hi_stance = 0;
  uint8_t flags = 0;  // bit 0: the line was clear
};

// The ignore set of a human: itself, its vehicle and the turret it operates (null when none).
struct ai_los_ignore {
  object* human = nullptr;
  object* vehicle = nullptr;
  object* turret = nullptr;
};

// The context of one ray: both sides' ignore sets.
struct ai_los_ray_context {
  ai_los_ignore sides[2];
};

void ai_los_tables_init();
// Both tables emptied (a world unloads).
void ai_los_tables_clear();
// Copies of the records, found by the unordered pair (false when there is none).
bool ai_los_request_find(object_handle a, object_handle b, ai_los_request_record* out);
bool ai_los_result_find(object_handle a, object_handle b, ai_los_result* out);
// False when the request table is full.
bool ai_los_request(object_handle asker, object_handle other, int priority);
// Clears the asker's bit; a request with no bit left is freed; false without a request.
bool ai_los_cancel(object_handle asker, object_handle other);
// The stored position of the first handle in the pair's result (zero and false without one).
bool ai_los_result_position(object_handle handle, object_handle other, vector3* out);
// Casts the ray of a request of the given list taken by ai_los_next_request; true when clear.
bool ai_los_process(ai_los_request_record* request);
// The next request of the list to process (an uncached pair at once, else the oldest result).
ai_los_request_record* ai_los_next_request(int list);
// The per-frame steps, in this order.
void ai_los_results_age();
void ai_los_requests_promote();
// Rays cast this frame.
int ai_los_frame_process();
// All three steps (once a frame after the AI's frame update).
void ai_los_frame();
ai_los_ignore ai_los_ignore_set(human* h);
// The ray between two points on the line-of-sight layer: true when nothing that blocks was hit
// (counted with the table's rays).
bool ai_los_cast_line(const vector3& from, const vector3& to, ai_los_ray_context* context);
// Whether a hit object blocks the line.
bool ai_los_ray_filter(object* obj, void* context);
// Records in use: requests (both lists) and results.
int ai_los_requests_used();
int ai_los_results_used();
// Rays cast by ai_los_process since start-up (for checks and the bench).
int64_t ai_los_rays_cast();
