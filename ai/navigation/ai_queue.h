#pragma once
// The rationing queue shared by the replan scheduler (five priority buckets, 8 grants a frame) and
// the path-request queue (three buckets, 1 grant a frame). Characters that were refused wait in
// their bucket in arrival order; an entry that nobody renews for three frames is dropped. Entries
// come from a pool of 100; a full pool records nothing more. A lock guards every walk and change
// and is never held across a call out.

#include <cstdint>

#include "base/sync.h"
#include "world/object_handle.h"

constexpr int AI_QUEUE_POOL_SIZE = 100;
constexpr int AI_QUEUE_BUCKETS_MAX = 5;
constexpr int AI_QUEUE_DROP_AFTER = 3;  // frames without renewal
constexpr uint8_t AI_QUEUE_FREE = 0xff;
constexpr int AI_REPLAN_BUCKETS = 5;
constexpr int AI_REPLAN_BUDGET = 8;
constexpr int AI_PATH_REQUEST_BUCKETS = 3;
constexpr int AI_PATH_REQUEST_BUDGET = 1;

struct ai_queue_entry {
  object_handle npc = OBJECT_HANDLE_NONE;
  uint16_t age = 0;
  uint16_t wait = 0;
  int16_t next = -1;
  int16_t previous = -1;
  uint8_t bucket = AI_QUEUE_FREE;
};

struct ai_request_queue {
  ai_queue_entry entries[AI_QUEUE_POOL_SIZE];
  int16_t heads[AI_QUEUE_BUCKETS_MAX] = {-1, -1, -1, -1, -1};
  int16_t tails[AI_QUEUE_BUCKETS_MAX] = {-1, -1, -1, -1, -1};
  int counts[AI_QUEUE_BUCKETS_MAX] = {};
  int buckets = AI_REPLAN_BUCKETS;
  int budget = AI_REPLAN_BUDGET;
  int granted = 0;
  critical_section lock;
};

// Sets up the lock, empties the queue and sets its shape (before any other use: a queue on the
// stack has no lock until then).
void ai_queue_init(ai_request_queue* q, int buckets, int budget);
// Empties every bucket and resets the grant count.
void ai_queue_clear(ai_request_queue* q);
// Queues the character at a priority (outside the buckets: ignored, false). Already queued at the
// same or a higher priority: its wait counter restarts and it keeps its place; in a lower bucket:
// it moves to the tail of the new one. False when the pool is full.
bool ai_queue_request(ai_request_queue* q, object_handle npc, int priority);
// Grants the character a turn this frame: a queued one when fewer than the remaining budget wait
// ahead of it (the entry leaves the queue); an unqueued one when fewer than the remaining budget
// are queued at all (else it joins bucket 0). A refused entry's wait counter restarts.
bool ai_queue_grant(ai_request_queue* q, object_handle npc);
// The start of a frame: the grant count back to 0, every entry one frame older, and an entry whose
// wait counter reaches the drop limit removed.
void ai_queue_age(ai_request_queue* q);
// Entries queued; the bucket of a character (-1: not queued); entries ahead of it (-1: not queued).
int ai_queue_size(ai_request_queue* q);
int ai_queue_bucket_of(ai_request_queue* q, object_handle npc);
int ai_queue_position(ai_request_queue* q, object_handle npc);

// The two queues of the game.
ai_request_queue* ai_replan_queue();
ai_request_queue* ai_path_request_queue();
