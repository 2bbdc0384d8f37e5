/*
 * Moves explosions from the threads that create them to a later consumer through a fixed pool,
 * whose records sit in one array and are chained by index into a free list and an allocated list.
 * explosion_create fills a record at the tail; the consumer copies the head with
 * explosion_request_oldest and then releases it with explosion_request_free_oldest. Work that a
 * creator must leave to the main thread goes into a separate array under its own lock and is run
 * by explosion_deferred_run. The last functions compute damage and impulse from one shared
 * falloff.
 */
#include "destruction/explosion_requests.h"

#include <cmath>
#include <thread>

#include "app/match_state.h"
#include "base/hook_table.h"
#include "base/message.h"
#include "base/sync.h"
#include "destruction/destruction_queue.h"
#include "destruction/object_mover.h"
#include "services/multiplayer_services.h"
#include "world/explosion_info.h"
#include "world/world.h"

namespace {

// Static initialisation runs on the main thread.
const std::thread::id MAIN_THREAD = std::this_thread::get_id();

bool on_main_thread() { return std::this_thread::get_id() == MAIN_THREAD; }

// The game installs the gauss-rifle test and the first effect (the match's spectator note is the
// multiplayer services').
bool not_gauss(int32_t) { return false; }
void no_effect(const explosion_info*, const vector3&, const matrix33&) {}

const explosion_request_hooks DEFAULT_HOOKS{not_gauss, no_effect};
explosion_request_hooks g_hooks = DEFAULT_HOOKS;

constexpr int NONE = -1;

// The pool: links of the free list and of the allocated list (oldest at its head).
struct request_pool {
  request_pool() {
    critical_section_init(&lock);
    critical_section_init(&explosion_lock);
    critical_section_init(&deferred_lock);
    reset();
  }
  // Chains every record into the free list (0 to 1, 1 to 2, the last to NONE) and empties the
  // allocated list. The records keep their old contents, since allocate clears each one, and the
  // deferred work is not touched. After construction the caller must hold `lock`.
  void reset() {
    for (int i = 0; i < EXPLOSION_REQUESTS_MAX; ++i) next[i] = i + 1 < EXPLOSION_REQUESTS_MAX ? i + 1 : NONE;
    free_head = 0;
    head = tail = NONE;
    count = 0;
  }
  critical_section lock;
  critical_section explosion_lock;
  explosion_request records[EXPLOSION_REQUESTS_MAX];
  int next[EXPLOSION_REQUESTS_MAX];
  int free_head = 0;
  int head = NONE;
  int tail = NONE;
  int count = 0;

  // What waits for the main thread.
  struct deferred {
    const explosion_info* info;
    object_handle source;
    vector3 position;
    matrix33 orientation;
    bool effect;  // the first effect, else mover_stop_owned_effect
  };
  critical_section deferred_lock;
  deferred waiting[EXPLOSION_DEFERRED_MAX];
  int waiting_count = 0;
};

// Built on the first call; the language makes that initialisation happen once even when several
// threads arrive together.
request_pool& pool() {
  static request_pool p;
  return p;
}

// Takes the head of the free list and appends it to the tail of the allocated list, which keeps
// the oldest request at the head. Returns null when no record is free.
explosion_request* allocate(request_pool& p) {
  critical_section_guard guard(&p.lock);
  if (p.free_head == NONE) return nullptr;
  const int i = p.free_head;
  p.free_head = p.next[i];
  // Must come after free_head has taken the old link; the new tail has to end the list.
  p.next[i] = NONE;
  if (p.tail == NONE) {
    p.head = i;
  } else {
    p.next[p.tail] = i;
  }
  p.tail = i;
  ++p.count;
  p.records[i] = explosion_request{};
  return &p.records[i];
}

void stop_owned(object* obj, const explosion_info* info) {
  if (obj && obj->type == OBJECT_TYPE_MOVER) mover_stop_owned_effect(static_cast<object_mover*>(obj), info);
}

// Runs at once on the main thread (`source` is the source object, when there is one), else waits
// for it; a full queue drops it with a message.
void main_thread_do(const request_pool::deferred& d, object* source) {
  if (on_main_thread()) {
    if (d.effect) {
      g_hooks.first_effect(d.info, d.position, d.orientation);
    } else {
      stop_owned(source, d.info);
    }
    return;
  }
  request_pool& p = pool();
  critical_section_guard guard(&p.deferred_lock);
  if (p.waiting_count >= EXPLOSION_DEFERRED_MAX) {
    msg_set("the explosion queue's main-thread work is full (%d); one is dropped", EXPLOSION_DEFERRED_MAX);
    return;
  }
  p.waiting[p.waiting_count++] = d;
}

// Linear from 1 at the centre to 0 at the radius. A positive `range` below the radius only cuts
// the reach and does not steepen the slope: with radius 10 and range 4, a point at distance 3 gets
// 0.7 and one at 5 gets 0.
float falloff(const explosion_info* info, const vector3& centre, const vector3& point, float range) {
  if (!info || info->radius <= 0.0f) return 0.0f;
  const float reach = range > 0.0f && range < info->radius ? range : info->radius;
  const float d = vector3_length(point - centre);
  return d >= reach ? 0.0f : 1.0f - d / info->radius;
}

}  // namespace

HOOK_TABLE_DEFINE(explosion_request_hooks, g_hooks, DEFAULT_HOOKS);

bool explosion_create(const explosion_info* info, object* source, object* owner, const vector3& position,
                      const vector3* direction, int32_t weapon, bool force, const matrix33& orientation) {
  if (multi_match_active() && !multi_is_host() && !force) return false;
  const object_handle source_handle = source ? source->handle : OBJECT_HANDLE_NONE;
  // What could not be queued is done once the lock is left.
  request_pool::deferred instead{info, source_handle, position, orientation, false};
  bool queued = false;
  {
    // Held over both the count and the allocation, so that no other creator can add a request
    // between them. The pool's own lock is taken inside this one, so code holding `lock` must not
    // go on to take explosion_lock.
    critical_section_guard guard(&pool().explosion_lock);
    // With five waiting the shot is still queued; with six it takes the shortcut. The weapon test
    // runs only once the limit is passed.
    if (explosion_requests_waiting() > EXPLOSION_GAUSS_PENDING_LIMIT && g_hooks.gauss_bullet(weapon)) {
      instead.effect = true;
    } else if (explosion_request* r = allocate(pool())) {
      r->info = info;
      r->source = source_handle;
      r->owner = owner ? owner->handle : OBJECT_HANDLE_NONE;
      r->orientation = orientation;
      r->position = position;
      // The offset is turned into the source's frame, using its position and orientation at the
      // time of the call.
      if (source) r->local_position = vector3_unrotated(position - source->position, source->orientation);
      r->weapon = weapon;
      if (direction) r->direction = *direction;
      // Overrides the caller's direction and orientation, so this must stay after both are stored.
      if (info && info->ignore_orientation) {
        r->direction = {0.0f, 1.0f, 0.0f};
        r->orientation = matrix33();
      }
      queued = true;
    }
  }
  if (queued) {
    if (multi_match_active() && info) multiplayer_services_get().spectator_note(position, info->knockdown_radius);
    return true;
  }
  // Reached by the shortcut, which needs a row with at least one effect, and by a full pool, which
  // stops the source's owned effect.
  if (!instead.effect || (info && info->effect_count > 0)) main_thread_do(instead, source);
  return false;
}

int explosion_requests_waiting() {
  request_pool& p = pool();
  critical_section_guard guard(&p.lock);
  return p.count;
}

const explosion_request* explosion_request_at(int index) {
  request_pool& p = pool();
  critical_section_guard guard(&p.lock);
  int i = p.head;
  // Walks the links from the oldest, so the cost grows with the index. A negative index skips the
  // loop and is turned down in the return.
  for (int k = 0; k < index && i != NONE; ++k) i = p.next[i];
  return index >= 0 && i != NONE ? &p.records[i] : nullptr;
}

bool explosion_request_oldest(explosion_request* out) {
  request_pool& p = pool();
  critical_section_guard guard(&p.lock);
  if (p.head == NONE) return false;
  *out = p.records[p.head];
  return true;
}

void explosion_request_free_oldest() {
  request_pool& p = pool();
  critical_section_guard guard(&p.lock);
  const int i = p.head;
  if (i == NONE) return;
  p.head = p.next[i];
  // Without this, the next allocate would link its record behind a freed one and leave the head
  // empty.
  if (p.head == NONE) p.tail = NONE;
  p.next[i] = p.free_head;
  p.free_head = i;
  --p.count;
}

bool explosion_discard_requests() {
  request_pool& p = pool();
  critical_section_guard guard(&p.lock);
  const bool any = p.count > 0;
  p.reset();
  return any;
}

explosion_request_hooks& explosion_request_hooks_get() { return g_hooks; }
void explosion_request_hooks_reset() { g_hooks = DEFAULT_HOOKS; }

int explosion_deferred_run() {
  request_pool& p = pool();
  // The work is copied out and the queue emptied under the lock, then run without it, so hooks do
  // not hold up creators and can queue more.
  request_pool::deferred taken[EXPLOSION_DEFERRED_MAX];
  int count = 0;
  {
    critical_section_guard guard(&p.deferred_lock);
    count = p.waiting_count;
    for (int i = 0; i < count; ++i) taken[i] = p.waiting[i];
    p.waiting_count = 0;
  }
  // The source is looked up again by handle because the object may have gone while the work
  // waited; stop_owned accepts null. Off the main thread, main_thread_do would only queue the
  // entries again.
  for (int i = 0; i < count; ++i) main_thread_do(taken[i], object_from_handle(taken[i].source));
  return count;
}

void explosion_deferred_clear() {
  request_pool& p = pool();
  critical_section_guard guard(&p.deferred_lock);
  p.waiting_count = 0;
}

int explosion_deferred_waiting() {
  request_pool& p = pool();
  critical_section_guard guard(&p.deferred_lock);
  return p.waiting_count;
}

float explosion_damage_at(const explosion_info* info, const vector3& centre, const vector3& point) {
  return info ? info->damage * falloff(info, centre, point, 0.0f) : 0.0f;
}

vector3 explosion_impulse_at(const explosion_info* info, const vector3& centre, const vector3& point, float strength,
                             float range) {
  const float scale = falloff(info, centre, point, range);
  if (scale <= 0.0f) return {};
  vector3 away = point - centre;
  const float length = vector3_length(away);
  // At the centre itself there is no direction to normalise, so the push goes straight up, at
  // nearly full scale.
  away = length > 1e-4f ? away * (1.0f / length) : vector3{0.0f, 1.0f, 0.0f};
  return away * (info->impulse * strength * scale);
}
