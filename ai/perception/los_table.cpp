/*
 * Answers whether two humans can see each other by queueing pairs, casting a limited number of
 * rays per frame and caching the outcomes. A pair is stored under its ordered handles, so both
 * directions share one request and one result, and two bits in the request remember which side
 * asked. Each frame ages the cache, promotes overdue low requests, then processes requests from
 * the high list before the low one. Processing frees the request, casts between the eye points,
 * stores the result and tells the NPCs that asked. Requests and results have separate locks; where
 * both are held, the request lock is taken first.
 */
#include "ai/perception/los_table.h"

#include <algorithm>
#include <cmath>

#include "ai/perception/awareness.h"
#include "ai/perception/awareness_checks.h"
#include "base/locked_pool.h"
#include "base/sync.h"
#include "characters/human.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_queries.h"
#include "physics/casts.h"
#include "weapons/item.h"
#include "weapons/turret.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

void request_taken(void* record) { static_cast<ai_los_request_record*>(record)->wants = 0; }
void request_freed(void* record) { static_cast<ai_los_request_record*>(record)->expire = timestamp{}; }
void result_freed(void* record) {
  auto* r = static_cast<ai_los_result*>(record);
  r->checked = r->recheck = timestamp{};
}

// Code that needs both locks must take request_lock before result_lock, as ai_los_next_request
// does; the reverse order could deadlock against it.
struct tables {
  locked_pool_of<ai_los_request_record, AI_LOS_REQUESTS> requests{"los requests", request_taken, request_freed};
  locked_pool_of<ai_los_result, AI_LOS_RESULTS> results{"los results", nullptr, result_freed};
  critical_section request_lock;
  critical_section result_lock;
  int64_t rays = 0;
  tables() {
    critical_section_init(&request_lock);
    critical_section_init(&result_lock);
  }
};

tables& g() {
  static tables t;
  return t;
}

timestamp los_now() {
  timestamp t;
  timestamp_set(t, 0);
  return t;
}

// Gives a pair one key whoever asks: (9, 4) and (4, 9) both become lo 4 and hi 9.
void order(object_handle a, object_handle b, object_handle* lo, object_handle* hi) {
  *lo = std::min(a, b);
  *hi = std::max(a, b);
}

// Under the request lock.
ai_los_request_record* find_request_locked(object_handle lo, object_handle hi) {
  // A pair may wait in either list, so both are searched. ai_los_request does this search under
  // the same lock as its insertion, which keeps a pair from being queued twice.
  for (int list : {AI_LOS_HIGH, AI_LOS_LOW})
    for (ai_los_request_record* r = g().requests.first(list); r; r = g().requests.next(r))
      if (r->lo == lo && r->hi == hi) return r;
  return nullptr;
}

// Under the cache lock.
ai_los_result* find_result_locked(object_handle lo, object_handle hi) {
  for (ai_los_result* r = g().results.first(); r; r = g().results.next(r))
    if (r->lo == lo && r->hi == hi) return r;
  return nullptr;
}

uint8_t stance_of(const human* h) { return static_cast<uint8_t>(h->posture); }

// Compares squared lengths, so the limit is a squared distance and no root is needed.
bool moved_away(const human* h, const vector3& stored) {
  const vector3 d = h->position - stored;
  return vector3_dot(d, d) > AI_LOS_MOVE_LIMIT_SQ;
}

// Reads the result record, so the caller must hold the result lock. Besides old age, a result
// lapses when either human is gone, dead, in cover, in another stance or too far from where it
// stood at the check.
bool stale(const ai_los_result* r) {
  if (timestamp_time_since(r->checked) > AI_LOS_STALE_MS) return true;
  human* a = human_from_handle(r->lo);
  human* b = human_from_handle(r->hi);
  if (!a || !b || a->is_dead() || b->is_dead()) return true;
  // A human in cover makes the result stale even if it has not moved, so such a pair is dropped at
  // its next recheck.
  if (a->movement_state == HUMAN_ACTION_STATE_COVER || b->movement_state == HUMAN_ACTION_STATE_COVER) return true;
  if (stance_of(a) != r->lo_stance || stance_of(b) != r->hi_stance) return true;
  return moved_away(a, r->lo_position) || moved_away(b, r->hi_position);
}

bool finite_point(const vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The null test keeps a null object from matching an unset vehicle or turret. The ray filter
// rejects null objects before it calls this.
bool in_ignore_set(const ai_los_ignore& s, const object* obj) {
  return obj == s.human || (obj && (obj == s.vehicle || obj == s.turret));
}

}  // namespace

bool ai_los_cast_line(const vector3& from, const vector3& to, ai_los_ray_context* context) {
  physics_ray_request r;
  r.from = from;
  r.to = to;
  r.filter_info = COLLISION_INFO_LINE_OF_SIGHT;
  r.filter_callback = ai_los_ray_filter;
  r.filter_data = context;
  // All hits are collected because one without an owner does not block. With the nearest hit
  // alone, such a hit could hide a real blocker behind it.
  r.hit_mode = PHYSICS_HIT_ALL;
  physics_hit_list hits;
  ++g().rays;
  if (!physics_ray_cast(&r, &hits)) return true;
  // Hits without an owning object never block.
  for (int i = 0; i < hits.count(); ++i)
    if (hits[i].object != OBJECT_HANDLE_NONE) return false;
  return true;
}

namespace {

void tell(human* asker, human* other, bool clear) {
  ai_awareness* a = ai_awareness_of(asker);
  if (a) ai_react_to_human_seen(a, other, clear);
}

}  // namespace

void ai_los_tables_init() { ai_los_tables_clear(); }

// The two locks are held one after the other, not nested. Freeing a record returns the next one,
// which is how both loops advance.
void ai_los_tables_clear() {
  {
    critical_section_guard hold(&g().request_lock);
    for (int list : {AI_LOS_HIGH, AI_LOS_LOW})
      for (ai_los_request_record* r = g().requests.first(list); r;) r = g().requests.free(r);
  }
  critical_section_guard hold(&g().result_lock);
  for (ai_los_result* r = g().results.first(); r;) r = g().results.free(r);
}

bool ai_los_request_find(object_handle a, object_handle b, ai_los_request_record* out) {
  object_handle lo, hi;
  order(a, b, &lo, &hi);
  critical_section_guard hold(&g().request_lock);
  const ai_los_request_record* r = find_request_locked(lo, hi);
  // The record is copied while the lock is held, so the caller keeps no pointer into the shared
  // pool. When the pair is not found, out is left untouched.
  if (r && out) *out = *r;
  return r != nullptr;
}

bool ai_los_result_find(object_handle a, object_handle b, ai_los_result* out) {
  object_handle lo, hi;
  order(a, b, &lo, &hi);
  critical_section_guard hold(&g().result_lock);
  const ai_los_result* r = find_result_locked(lo, hi);
  if (r && out) *out = *r;
  return r != nullptr;
}

bool ai_los_request(object_handle asker, object_handle other, int priority) {
  if (asker == OBJECT_HANDLE_NONE || other == OBJECT_HANDLE_NONE || asker == other) return false;
  priority = priority == AI_LOS_HIGH ? AI_LOS_HIGH : AI_LOS_LOW;
  object_handle lo, hi;
  order(asker, other, &lo, &hi);
  // Bit 1 stands for the lower handle and bit 2 for the higher. If 9 asks about 4, wants is 2; if
  // 4 then asks about 9, the same record holds 3 and both are told.
  const uint8_t bit = asker == lo ? 1 : 2;
  critical_section_guard hold(&g().request_lock);
  ai_los_request_record* r = find_request_locked(lo, hi);
  if (r) {
    // Only a smaller priority number moves a waiting pair and restarts its expiry. Any other
    // repeat just adds the asker's bit, so asking again and again does not postpone promotion.
    if (priority < r->priority) {
      r->priority = static_cast<uint8_t>(priority);
      timestamp_set(r->expire, AI_LOS_REQUEST_EXPIRE_MS);
      g().requests.move(r, priority);
    }
    r->wants |= bit;
    return true;
  }
  r = g().requests.take(priority);
  // With no free record the request is refused, and the caller has to ask again later.
  if (!r) return false;
  r->wants = bit;
  r->lo = lo;
  r->hi = hi;
  r->priority = static_cast<uint8_t>(priority);
  timestamp_set(r->expire, AI_LOS_REQUEST_EXPIRE_MS);
  return true;
}

bool ai_los_cancel(object_handle asker, object_handle other) {
  object_handle lo, hi;
  order(asker, other, &lo, &hi);
  critical_section_guard hold(&g().request_lock);
  ai_los_request_record* r = find_request_locked(lo, hi);
  if (!r) return false;
  // Withdraws one side only. With wants at 3, a cancel by the lower handle leaves 2 and the
  // request stays queued for the other; the record is freed once neither side wants it.
  r->wants &= static_cast<uint8_t>(asker == lo ? ~1u : ~2u);
  if (r->wants == 0) g().requests.free(r);
  return true;
}

bool ai_los_result_position(object_handle handle, object_handle other, vector3* out) {
  ai_los_result r;
  const bool found = ai_los_result_find(handle, other, &r);
  // Gives where the first handle's human stood when the pair was last checked, not where it is
  // now. A pair without a result yields the zero vector, so the return value must be tested.
  if (out) *out = !found ? vector3{0.0f, 0.0f, 0.0f} : (handle == r.lo ? r.lo_position : r.hi_position);
  return found;
}

ai_los_request_record* ai_los_next_request(int list) {
  critical_section_guard hold(&g().request_lock);
  ai_los_request_record* best = nullptr;
  int32_t best_age = 0;
  for (ai_los_request_record* r = g().requests.first(list); r; r = g().requests.next(r)) {
    critical_section_guard cache(&g().result_lock);
    const ai_los_result* cached = find_result_locked(r->lo, r->hi);
    // A pair with no cached result wins at once. Otherwise the one checked longest ago is chosen:
    // of ages 300 and 900 ms, the second. Equal ages keep the earlier in the list.
    if (!cached) return r;
    const int32_t age = timestamp_time_since(cached->checked);
    if (!best || age > best_age) {
      best = r;
      best_age = age;
    }
  }
  return best;
}

// False means either a blocked line or a request dropped before the cast, so the return value
// alone does not tell them apart.
bool ai_los_process(ai_los_request_record* request) {
  if (!request) return false;
  object_handle lo, hi;
  uint8_t wants;
  {
    critical_section_guard hold(&g().request_lock);
    // The pointer comes from ai_los_next_request, which has released its lock by now, so the
    // record may have been freed in between.
    if (!g().requests.is_used(request)) return false;
    lo = request->lo;
    hi = request->hi;
    wants = request->wants;
    // The fields are copied and the record freed before the cast, so no request lock is held
    // during it. A request made for the pair meanwhile gets a record of its own.
    g().requests.free(request);
  }
  human* a = human_from_handle(lo);
  human* b = human_from_handle(hi);
  if (!a || !b) return false;
  // The eye points are checked before a result is taken, so that a dropped pair leaves no result
  // without a time in the cache.
  vector3 pa, pb;
  human_get_eye_point(a, &pa);
  human_get_eye_point(b, &pb);
  if (!finite_point(pa) || !finite_point(pb)) return false;
  {
    critical_section_guard hold(&g().result_lock);
    ai_los_result* r = find_result_locked(lo, hi);
    // The cache slot is secured before the ray is spent. If the cache is full, the pair is dropped
    // without a cast and nobody is told.
    if (!r && !(r = g().results.take())) return false;
    r->lo = lo;
    r->hi = hi;
    r->checked = los_now();
    timestamp_set(r->recheck, AI_LOS_RECHECK_MS);
  }
  ai_los_ray_context context{{ai_los_ignore_set(a), ai_los_ignore_set(b)}};
  const bool clear = ai_los_cast_line(pa, pb, &context);
  {
    critical_section_guard hold(&g().result_lock);
    // Looked up again because the lock was released for the cast and the record may have been
    // freed since; an earlier pointer could be stale.
    ai_los_result* r = find_result_locked(lo, hi);
    if (r) {
      r->lo_position = a->position;
      r->lo_stance = stance_of(a);
      r->hi_position = b->position;
      r->hi_stance = stance_of(b);
      r->checked = los_now();
      timestamp_set(r->recheck, AI_LOS_RECHECK_MS);
      r->flags = clear ? 1 : 0;
    }
  }
  // The outcome is already cached, but no reaction is sent if either human is dead.
  if (a->is_dead() || b->is_dead()) return clear;
  // Only a side that asked is told, and only if it is an NPC: wants of 2 informs the higher handle
  // alone.
  if (a->subtype == OBJECT_SUBTYPE_NPC && (wants & 1)) tell(a, b, clear);
  if (b->subtype == OBJECT_SUBTYPE_NPC && (wants & 2)) tell(b, a, clear);
  return clear;
}

void ai_los_results_age() {
  critical_section_guard hold(&g().result_lock);
  for (ai_los_result* r = g().results.first(); r;) {
    // The costlier staleness test runs only once the recheck time has passed. A result that passes
    // it is kept for another period without a new ray.
    if (!timestamp_elapsed(r->recheck)) {
      r = g().results.next(r);
    } else if (stale(r)) {
      r = g().results.free(r);
    } else {
      timestamp_set(r->recheck, AI_LOS_RECHECK_MS);
      r = g().results.next(r);
    }
  }
}

void ai_los_requests_promote() {
  critical_section_guard hold(&g().request_lock);
  for (ai_los_request_record* r = g().requests.first(AI_LOS_LOW); r;) {
    // Read before the move, which puts the record into the high list; following it afterwards
    // would leave the low list.
    ai_los_request_record* next = g().requests.next(r);
    if (timestamp_elapsed(r->expire)) {
      r->priority = AI_LOS_HIGH;
      timestamp_set(r->expire, AI_LOS_REQUEST_EXPIRE_MS);
      g().requests.move(r, AI_LOS_HIGH);
    }
    r = next;
  }
}

int ai_los_frame_process() {
  // The budget is one eighth of the waiting requests, fixed before the loop and held between the
  // two limits: 80 waiting gives 10 before clamping. Dropped requests use it up too.
  int n = std::clamp(ai_los_requests_used() / 8, AI_LOS_RAYS_MIN, AI_LOS_RAYS_MAX);
  int processed = 0;
  while (n > 0) {
    ai_los_request_record* r = ai_los_next_request(AI_LOS_HIGH);
    if (!r) r = ai_los_next_request(AI_LOS_LOW);
    if (!r) break;
    ai_los_process(r);
    --n;
    ++processed;
  }
  return processed;
}

void ai_los_frame() {
  // Ageing comes first so that freed cache slots are available to this frame's checks, and
  // promotion precedes processing so that overdue requests already compete in the high list.
  ai_los_results_age();
  ai_los_requests_promote();
  ai_los_frame_process();
}

ai_los_ignore ai_los_ignore_set(human* h) {
  ai_los_ignore s;
  if (!h) return s;
  s.human = h;
  object* vehicle = object_from_handle(h->vehicle_handle);
  // The vehicle handle may name an object of another type; only a real vehicle is ignored.
  s.vehicle = vehicle && vehicle->type == OBJECT_TYPE_VEHICLE ? vehicle : nullptr;
  s.turret = human_get_operated_turret(h);
  return s;
}

// True keeps the object as a blocker. Humans, items and turrets never block, so a third person
// standing between the pair does not hide them; a vehicle blocks unless one of the two is riding
// it.
bool ai_los_ray_filter(object* obj, void* context) {
  if (!obj) return false;
  if (obj->type == OBJECT_TYPE_HUMAN || obj->type == OBJECT_TYPE_ITEM || obj->type == OBJECT_TYPE_TURRET) return false;
  const auto* c = static_cast<const ai_los_ray_context*>(context);
  if (c && (in_ignore_set(c->sides[0], obj) || in_ignore_set(c->sides[1], obj))) return false;
  return true;
}

int ai_los_requests_used() {
  critical_section_guard hold(&g().request_lock);
  return g().requests.used_count(AI_LOS_HIGH) + g().requests.used_count(AI_LOS_LOW);
}

int ai_los_results_used() {
  critical_section_guard hold(&g().result_lock);
  return g().results.used_count();
}

int64_t ai_los_rays_cast() { return g().rays; }
