/*
 * Rations turns by ranking waiting characters in a fixed pool whose entries are threaded into
 * doubly linked lists, one per priority bucket, with higher buckets served first. ai_queue_age()
 * opens a frame by zeroing the spent budget, ai_queue_request() files or promotes a character, and
 * ai_queue_grant() spends budget on those close enough to the front. The public calls that touch
 * entries take the lock, while the helpers in the unnamed namespace expect their caller to hold
 * it.
 */
#include "ai/navigation/ai_queue.h"

namespace {

int find_entry(const ai_request_queue* q, object_handle npc) {
  for (int i = 0; i < AI_QUEUE_POOL_SIZE; ++i)
    if (q->entries[i].bucket != AI_QUEUE_FREE && q->entries[i].npc == npc) return i;
  return -1;
}

int free_entry(const ai_request_queue* q) {
  for (int i = 0; i < AI_QUEUE_POOL_SIZE; ++i)
    if (q->entries[i].bucket == AI_QUEUE_FREE) return i;
  return -1;
}

void unlink(ai_request_queue* q, int index) {
  ai_queue_entry& e = q->entries[index];
  // Read before the reset below, which frees the slot by putting AI_QUEUE_FREE in the bucket.
  const int b = e.bucket;
  if (e.previous >= 0)
    q->entries[e.previous].next = e.next;
  else
    q->heads[b] = e.next;
  if (e.next >= 0)
    q->entries[e.next].previous = e.previous;
  else
    q->tails[b] = e.previous;
  --q->counts[b];
  e = ai_queue_entry{};
}

void append(ai_request_queue* q, int index, object_handle npc, int bucket) {
  ai_queue_entry& e = q->entries[index];
  e = ai_queue_entry{};
  e.npc = npc;
  e.bucket = static_cast<uint8_t>(bucket);
  e.previous = q->tails[bucket];
  if (e.previous >= 0)
    q->entries[e.previous].next = static_cast<int16_t>(index);
  else
    q->heads[bucket] = static_cast<int16_t>(index);
  q->tails[bucket] = static_cast<int16_t>(index);
  ++q->counts[bucket];
}

int size_locked(const ai_request_queue* q) {
  int total = 0;
  for (int b = 0; b < q->buckets; ++b) total += q->counts[b];
  return total;
}

// With two entries in bucket 4 and one earlier arrival in bucket 3, an entry in bucket 3 has
// position 3.
int position_locked(const ai_request_queue* q, int index) {
  const int bucket = q->entries[index].bucket;
  int ahead = 0;
  for (int b = bucket + 1; b < q->buckets; ++b) ahead += q->counts[b];
  for (int i = q->heads[bucket]; i >= 0 && i != index; i = q->entries[i].next) ++ahead;
  return ahead;
}

ai_request_queue g_replans;
ai_request_queue g_path_requests;
// Globals of one source file initialise in order of definition, so both queues exist when this
// runs. Until then the flag is false and the accessors at the end return null.
const bool G_SHAPED = [] {
  ai_queue_init(&g_replans, AI_REPLAN_BUCKETS, AI_REPLAN_BUDGET);
  ai_queue_init(&g_path_requests, AI_PATH_REQUEST_BUCKETS, AI_PATH_REQUEST_BUDGET);
  return true;
}();

}  // namespace

void ai_queue_init(ai_request_queue* q, int buckets, int budget) {
  if (!q) return;
  // The lock must exist first, because ai_queue_clear() takes it.
  critical_section_init(&q->lock);
  q->buckets = buckets < 1 ? 1 : buckets > AI_QUEUE_BUCKETS_MAX ? AI_QUEUE_BUCKETS_MAX : buckets;
  q->budget = budget;
  ai_queue_clear(q);
}

void ai_queue_clear(ai_request_queue* q) {
  if (!q) return;
  critical_section_guard hold(&q->lock);
  for (ai_queue_entry& e : q->entries) e = ai_queue_entry{};
  for (int b = 0; b < AI_QUEUE_BUCKETS_MAX; ++b) {
    q->heads[b] = q->tails[b] = -1;
    q->counts[b] = 0;
  }
  q->granted = 0;
}

bool ai_queue_request(ai_request_queue* q, object_handle npc, int priority) {
  if (!q || priority < 0 || priority >= q->buckets) return false;
  critical_section_guard hold(&q->lock);
  int index = find_entry(q, npc);
  if (index >= 0) {
    if (q->entries[index].bucket >= priority) {
      q->entries[index].wait = 0;
      return true;
    }
    // Promotion reuses the entry's own slot, so it works even with a full pool; append() also
    // restarts its age.
    unlink(q, index);
  } else {
    index = free_entry(q);
    if (index < 0) return false;
  }
  append(q, index, npc, priority);
  return true;
}

bool ai_queue_grant(ai_request_queue* q, object_handle npc) {
  if (!q) return false;
  critical_section_guard hold(&q->lock);
  const int remaining = q->budget - q->granted;
  const int index = find_entry(q, npc);
  if (index >= 0) {
    // With a budget of 8 and 6 granted, positions 0 and 1 pass and position 2 is refused. A grant
    // lowers both the remaining budget and the positions behind it, so asking order does not
    // change who passes.
    if (position_locked(q, index) < remaining) {
      ++q->granted;
      unlink(q, index);
      return true;
    }
    q->entries[index].wait = 0;
    return false;
  }
  // A newcomer gets a turn only if the budget left over covers everyone already waiting.
  if (size_locked(q) < remaining) {
    ++q->granted;
    return true;
  }
  const int slot = free_entry(q);
  if (slot >= 0) append(q, slot, npc, 0);
  return false;
}

void ai_queue_age(ai_request_queue* q) {
  if (!q) return;
  critical_section_guard hold(&q->lock);
  q->granted = 0;
  // Walks the pool by index, not the lists, because unlink() wipes the links of the entry it
  // removes.
  for (int i = 0; i < AI_QUEUE_POOL_SIZE; ++i) {
    ai_queue_entry& e = q->entries[i];
    if (e.bucket == AI_QUEUE_FREE) continue;
    ++e.age;
    if (++e.wait >= AI_QUEUE_DROP_AFTER) unlink(q, i);
  }
}

int ai_queue_size(ai_request_queue* q) {
  if (!q) return 0;
  critical_section_guard hold(&q->lock);
  return size_locked(q);
}

int ai_queue_bucket_of(ai_request_queue* q, object_handle npc) {
  if (!q) return -1;
  critical_section_guard hold(&q->lock);
  const int index = find_entry(q, npc);
  return index < 0 ? -1 : q->entries[index].bucket;
}

int ai_queue_position(ai_request_queue* q, object_handle npc) {
  if (!q) return -1;
  critical_section_guard hold(&q->lock);
  const int index = find_entry(q, npc);
  return index < 0 ? -1 : position_locked(q, index);
}

ai_request_queue* ai_replan_queue() { return G_SHAPED ? &g_replans : nullptr; }
ai_request_queue* ai_path_request_queue() { return G_SHAPED ? &g_path_requests : nullptr; }
