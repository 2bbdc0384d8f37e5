/*
 * Decides which requested material effects are shown, and starts and ends them a few at a time. An
 * add picks an effect and its category, claims a budget slot and a pool record, then lets
 * distance, view and nearby requests throw the record out again. A survivor stays pending until
 * the frame update finds its timer elapsed and starts it; the same timer then measures the
 * effect's life, and its next expiry releases the record. Add, frame update and clear change the
 * shared pool, budgets and cursor under one lock, which their helpers expect to be held.
 */
#include "destruction/material_effect_requests.h"

#include <cmath>

#include "base/hook_table.h"
#include "base/locked_pool.h"
#include "base/random.h"
#include "base/sync.h"
#include "destruction/destroyable_shape.h"
#include "destruction/destruction_queue.h"
#include "destruction/effect_record_hooks.h"
#include "destruction/explosion_requests.h"
#include "destruction/zvk_mover.h"
#include "physics/rigid_body.h"
#include "render/scene/render_world.h"
#include "world/camera_position.h"
#include "world/effect_hooks.h"
#include "world/explosion_info.h"
#include "world/materials.h"
#include "world/world.h"

namespace {

constexpr float NEAR_DISTANCE_SQUARED = 400.0f;  // 20 m: always kept
constexpr float FAR_DISTANCE_SQUARED = 5625.0f;  // 75 m: small ones dropped
constexpr float EVICT_DISTANCE_SQUARED = 25.0f;  // 5 m: never evicted nearer
constexpr int32_t LOOP_EXTEND_MS = 500;
constexpr float ONE_SHOT_MS_PER_STRENGTH = 500.0f;

// Rows are categories, columns size classes; explosions count in row 0. The limits add up to 128
// (3 + 50 + 30 + 45), below the pool's 200 records, so the budgets fill up before the pool does.
constexpr int LIMITS[MATERIAL_EFFECT_CATEGORIES][MATERIAL_EFFECT_SIZES] = {
    {1, 1, 1}, {30, 10, 10}, {10, 10, 10}, {10, 15, 20}};

struct request_system {
  locked_pool_of<material_effect_request, MATERIAL_EFFECT_POOL_SIZE> pool{"material effect requests"};
  int budgets[MATERIAL_EFFECT_CATEGORIES][MATERIAL_EFFECT_SIZES] = {};
  // Lets the next frame resume where the last one stopped; null means the first record. A release
  // has to move it on, or it would point at a freed record.
  material_effect_request* cursor = nullptr;  // the next record the frame update visits
  uint32_t frame = 1;
  uint32_t strengths_frame = 0;
  // -2 means not looked up yet; -1 can't serve for that, as the look-up returns it for an unknown
  // name.
  int cause_weapon = -2;  // looked up once
  critical_section lock;
  request_system() { critical_section_init(&lock); }
};

request_system& sys() {
  static request_system s;
  return s;
}

bool is_looping(int kind) { return kind == MATERIAL_EFFECT_SLIDE || kind == MATERIAL_EFFECT_SCRAPE; }
bool is_pending(const material_effect_request& r) { return (r.flags & MATERIAL_EFFECT_PENDING) != 0; }

// Defaults of the hooks.
int32_t no_object_effect(object*, int, int) { return -1; }
float no_threshold(object*) { return -1.0f; }
// Just movers of subtype 1 are asked for their shape; for anything else, null included, the answer
// is yes and the effect isn't held back.
bool mover_owns_piece(object* obj, int piece) {
  if (!obj || obj->type != OBJECT_TYPE_MOVER || obj->subtype != 1) return true;
  const zvk_mover* mover = static_cast<const zvk_mover*>(obj);
  return mover->shape && piece >= 0 && destroyable_shape_owns(mover->shape, static_cast<uint32_t>(piece));
}
float body_speed(object* obj) {
  if (!obj || obj->body == BODY_NONE) return 0.0f;
  return vector3_length(physkit_body_get_linear_velocity(obj->body));
}
object* main_world_object(object_handle handle) { return object_from_handle(handle); }
// Without the weapon table no weapon is found by its name; the game installs the weapons' look-up.
int no_weapon(const char*) { return -1; }

// The game installs the movers' own effects and thresholds (their level-object records) and the
// weapons' weapon_index.
constexpr material_effect_hooks DEFAULT_HOOKS{no_object_effect, no_threshold,      mover_owns_piece,
                                              body_speed,       main_world_object, no_weapon};
material_effect_hooks g_hooks = DEFAULT_HOOKS;

effect_record_hooks& effects() { return effect_record_hooks_get(); }

float distance_squared_to_camera(const vector3& p) { return vector3_distance_squared(p, camera_world_position()); }

// Takes the explosion's radius, the running effect's own radius or, without a running effect, its
// template's radius, times the scale. Pending and looping records keep that full strength. A
// started one-shot with a duration is scaled by the time left: radius 4, scale 0.5, duration 1000
// and 250 ms left give 4 * 0.5 * 0.25 = 0.5.
void compute_strength(material_effect_request& r) {
  float strength;
  if (r.kind == MATERIAL_EFFECT_EXPLOSION) {
    const explosion_info* info = world_effect_hooks_get().explosion_from_id(static_cast<uint8_t>(r.effect_id));
    strength = info ? info->radius : 0.0f;
  } else if (vector3 at; effects().position(r.effect_object, &at)) {
    strength = effects().radius(r.effect_object);
    r.position = at;
  } else {
    strength = effects().template_radius(r.effect_id);
  }
  strength *= r.strength_scale;
  if (r.duration > 0.0f && !is_pending(r) && !is_looping(r.kind)) {
    const int32_t left = timestamp_time_left(r.timer);
    strength = left <= 0 ? 0.0f : strength * (static_cast<float>(left) / r.duration);
  }
  r.strength = strength;
}

void recompute_strengths(request_system& s) {
  // One pass per frame number is enough: once the frame update has done it, adds in the same frame
  // return here at once.
  if (s.strengths_frame == s.frame) return;
  s.strengths_frame = s.frame;
  for (auto* r = static_cast<material_effect_request*>(s.pool.first()); r;
       r = static_cast<material_effect_request*>(s.pool.next(r))) {
    compute_strength(*r);
  }
}

// Gives the record back (its effect stopped, its budget returned); the record that followed it.
material_effect_request* release(request_system& s, material_effect_request* r) {
  if (r->effect_object != -1) effects().stop(r->effect_object, 1);
  // The slot is found through the record's own category and size class, so these must not change
  // between add and release.
  int& count = s.budgets[r->category][r->size_class];
  if (count > 0) --count;
  auto* next = static_cast<material_effect_request*>(s.pool.free(r));
  if (s.cursor == r) s.cursor = next;
  return next;
}

// A pending, unforced record of the budget at least 5 m from the camera, smallest size first.
bool evict(request_system& s, int category, int size_class) {
  material_effect_request* victim = nullptr;
  for (auto* r = static_cast<material_effect_request*>(s.pool.first()); r;
       r = static_cast<material_effect_request*>(s.pool.next(r))) {
    // Forced or running records are not given up, and the victim must come from the very budget
    // that is full, or its release would make no room there.
    if (!is_pending(*r) || r->forced || r->category != category || r->size_class != size_class) continue;
    if (distance_squared_to_camera(r->position) < EVICT_DISTANCE_SQUARED) continue;
    if (!victim || r->size_class < victim->size_class) victim = r;
  }
  if (!victim) return false;
  release(s, victim);
  return true;
}

// Needs the strength computed first, as it sizes the box for the view test. Within 20 m a request
// passes even behind the camera. At 80 m (6400 > 5625) size class 0 is dropped at once, while
// larger ones still get the view test.
bool distance_filter(const material_effect_request& r) {
  const float d2 = distance_squared_to_camera(r.position);
  if (d2 <= NEAR_DISTANCE_SQUARED) return true;
  if (d2 > FAR_DISTANCE_SQUARED && r.size_class == 0) return false;
  const vector3 half{r.strength, r.strength, r.strength};
  return camera_frustum_test_box(r.position - half, r.position + half);
}

// False when the new request is merged away.
bool merge_filter(request_system& s, material_effect_request* added) {
  // The loop has no step of its own because release already returns the following record; stepping
  // from a freed one would break the walk.
  for (auto* q = static_cast<material_effect_request*>(s.pool.first()); q;) {
    if (q == added) {
      q = static_cast<material_effect_request*>(s.pool.next(q));
      continue;
    }
    // The larger strength is the reach: strengths 2 and 3 at 2.5 m apart overlap, as 6.25 < 9. Two
    // strengths of 0 never merge, even at the same point.
    const float reach = q->strength > added->strength ? q->strength : added->strength;
    if (vector3_distance_squared(q->position, added->position) >= reach * reach) {
      q = static_cast<material_effect_request*>(s.pool.next(q));
      continue;
    }
    // With an unforced new request, or two forced ones, strength decides: a weaker q goes if it is
    // pending and unforced and stays otherwise, while a q of equal or greater strength absorbs the
    // new request.
    if (!added->forced || q->forced) {
      if (q->strength < added->strength) {
        if (is_pending(*q) && !q->forced) {
          q = release(s, q);
          continue;
        }
        q = static_cast<material_effect_request*>(s.pool.next(q));
        continue;
      }
      // q is as strong: a looping effect of the same object and kind moves to the new spot.
      if (!is_pending(*q) && q->object == added->object && q->kind == added->kind && is_looping(q->kind)) {
        const matrix33 orientation = (added->flags & MATERIAL_EFFECT_ORIENTED) ? added->orientation : q->orientation;
        effects().set_transform(q->effect_object, added->position, orientation);
        q->position = added->position;
        // Each merged slide or scrape request sets the end 500 ms ahead, so the loop runs on while
        // contacts keep coming and ends soon after they stop.
        timestamp_set(q->timer, LOOP_EXTEND_MS);
      }
      return false;
    }
    // A forced request displaces pending unforced ones in reach, whatever their strength; one
    // already running is left to finish.
    if (is_pending(*q)) {
      q = release(s, q);
      continue;
    }
    q = static_cast<material_effect_request*>(s.pool.next(q));
  }
  return true;
}

int32_t effect_from_material(uint8_t material_id, int kind, int size_class) {
  return material_effect_of(material_id, kind, size_class, MATERIAL_NONE);
}

void start_explosion(request_system& s, material_effect_request& r) {
  if (destruction_is_network_client()) return;
  if (s.cause_weapon == -2) s.cause_weapon = g_hooks.weapon_index("gauss_rifle");
  // A full explosion queue drops it.
  explosion_create(world_effect_hooks_get().explosion_from_id(static_cast<uint8_t>(r.effect_id)), nullptr, nullptr,
                   r.position, nullptr, s.cause_weapon, false, r.orientation);
}

// Starts a pending record; false when it is to be released.
bool start(request_system& s, material_effect_request& r) {
  r.flags &= ~MATERIAL_EFFECT_PENDING;
  object* obj = r.object != OBJECT_HANDLE_NONE ? g_hooks.object_from_handle(r.object) : nullptr;
  if (r.piece >= 0 && obj && !g_hooks.object_owns_piece(obj, r.piece)) return false;
  if (!(r.flags & MATERIAL_EFFECT_ORIENTED))
    matrix33_from_axis_angle(r.orientation, {0.0f, 1.0f, 0.0f}, random_float_range(0.0f, 6.2831853f));
  if (r.kind == MATERIAL_EFFECT_EXPLOSION) {
    start_explosion(s, r);
    return false;  // the explosion code owns it from here
  }
  const bool looping = is_looping(r.kind);
  r.effect_object = effects().create(r.effect_id, r.position, r.orientation, r.object, r.strength_scale, looping);
  if (r.effect_object == -1) return false;
  // The timer that counted the delay now counts the life. A one-shot gets 500 ms per unit of
  // strength, so 1.5 runs for 750 ms; a loop gets 500 ms and relies on merged requests for more.
  timestamp_set(r.timer, looping ? LOOP_EXTEND_MS : static_cast<int32_t>(r.strength * ONE_SHOT_MS_PER_STRENGTH));
  effects().set_param(r.effect_object, 1, static_cast<float>(r.size_class));
  const destruction_material* m = material_from_id(r.material_id);
  if (m && m->effect && m->effect->has_tint) effects().set_tint(r.effect_object, m->effect->tint);
  return true;
}

}  // namespace

HOOK_TABLE_DEFINE(material_effect_hooks, g_hooks, DEFAULT_HOOKS);

material_effect_hooks& material_effect_hooks_get() { return g_hooks; }
void material_effect_hooks_reset() { g_hooks = DEFAULT_HOOKS; }

int32_t material_effect_of(uint8_t material_id, int kind, int size_class, uint8_t row) {
  const uint8_t index = material_effect_index(material_id);
  const effect_material* em = effect_material_from_index(index);
  const int type = em && em->default_type >= 0 ? em->default_type : IMPACT_SOLID;
  return material_event_effect(index, kind, type, size_class, row, MATERIAL_NONE);
}

bool material_effect_request_add(const material_effect_params& p) {
  if (p.size_class < 0 || p.size_class >= MATERIAL_EFFECT_SIZES) return false;
  request_system& s = sys();
  int32_t effect = p.effect_id;
  // The first source that answers wins: the caller's effect, the object's own table, the
  // material's effect set. For kinds the pair look-up doesn't handle, such as soft impacts, the
  // material decides.
  if (effect < 0 && p.object != OBJECT_HANDLE_NONE) {
    effect = material_effect_for_pair(g_hooks.object_from_handle(p.object), nullptr, p.kind, 0);
  }
  if (effect < 0) effect = effect_from_material(p.material_id, p.kind, p.size_class);
  if (effect < 0) return false;
  const int category = p.kind == MATERIAL_EFFECT_EXPLOSION ? 0 : effects().category(effect);
  if (category < 0 || category >= MATERIAL_EFFECT_CATEGORIES) return false;

  critical_section_guard guard(&s.lock);
  int& count = s.budgets[category][p.size_class];
  // Being forced doesn't raise a limit: with 30 of 30 slots used in category 1, size class 0, a
  // forced request gets in only by evicting a waiting one.
  if (count >= LIMITS[category][p.size_class] && !(p.forced && evict(s, category, p.size_class))) return false;
  auto* r = static_cast<material_effect_request*>(s.pool.take());
  if (!r) return false;
  // Counted once a record is in hand, so the return above has nothing to undo; from here on a
  // rejected request must go through release.
  ++count;
  *r = material_effect_request{};
  r->kind = p.kind;
  r->category = category;
  r->size_class = p.size_class;
  r->position = p.position;
  if (p.orientation) r->orientation = *p.orientation;
  r->effect_id = effect;
  r->strength_scale = p.strength_scale;
  r->material_id = p.material_id;
  timestamp_set(r->timer, p.delay_ms > 0 ? p.delay_ms : 0);
  r->duration = p.duration_ms > 0.0f ? p.duration_ms : 0.0f;
  r->forced = p.forced ? 1 : 0;
  r->object = p.object;
  r->piece = p.piece;
  r->flags = MATERIAL_EFFECT_PENDING | (p.forced ? MATERIAL_EFFECT_FORCED : 0) |
             (p.orientation ? MATERIAL_EFFECT_ORIENTED : 0);
  // Computed separately because this frame's pass over the pool may already have run, and both
  // filters below read the strength.
  compute_strength(*r);
  recompute_strengths(s);
  // The distance and view test comes first, so a request that fails it doesn't push out its
  // neighbours in the merge.
  if (!distance_filter(*r) || !merge_filter(s, r)) {
    release(s, r);
    return false;
  }
  return true;
}

bool material_effect_play(uint8_t material_id, int32_t effect_id, int size_class, const vector3& position, bool forced,
                          int32_t delay_ms, const matrix33* orientation) {
  material_effect_params p;
  p.kind = EFFECT_EVENT_SHATTER;
  p.material_id = material_id;
  p.effect_id = effect_id >= 0 ? effect_id : effect_from_material(material_id, EFFECT_EVENT_SHATTER, size_class);
  p.size_class = size_class;
  p.position = position;
  p.forced = forced;
  p.delay_ms = delay_ms;
  p.orientation = orientation;
  return material_effect_request_add(p);
}

// Tries the largest size first and needs a value strictly above the threshold: with thresholds 1,
// 5 and 20, a value of 6 gives the middle size and 5 the small one.
int material_size_class(uint8_t material_id, int kind, float value) {
  if (kind < 0 || kind >= EFFECT_EVENT_COUNT) return -1;
  const effect_material* em = material_from_id(material_id)->effect;
  const base_event_candidate* c = em ? em->events[kind] : nullptr;
  if (!c) return -1;
  for (int size = IMPACT_LARGE; size >= IMPACT_SMALL; --size)
    if (value > c->thresholds[size]) return size;
  return -1;
}

int32_t material_effect_for_pair(object* a, object* b, int kind, int index) {
  if (kind != 7 && kind != MATERIAL_EFFECT_IMPACT && kind != MATERIAL_EFFECT_SLIDE && kind != MATERIAL_EFFECT_SCRAPE) {
    return -1;
  }
  for (object* o : {a, b}) {
    if (!o || o->type != OBJECT_TYPE_MOVER || o->is_dead()) continue;
    const int32_t effect = g_hooks.object_effect(o, kind, index);
    if (effect >= 0) return effect;
  }
  return -1;
}

// A threshold of a's own settles it: with 50 for a and 10 for b, a value of 40 gives -1, as b is
// asked only when a has none.
int material_effect_mover_threshold(object* a, object* b, float value) {
  float threshold = a ? g_hooks.object_impact_threshold(a) : -1.0f;
  if (threshold <= -1.0f && b) threshold = g_hooks.object_impact_threshold(b);
  if (threshold <= -1.0f) return -1;
  return value >= threshold ? 0 : -1;
}

void material_effect_frame() {
  request_system& s = sys();
  critical_section_guard guard(&s.lock);
  ++s.frame;
  recompute_strengths(s);
  int processed = 0;
  material_effect_request* r = s.cursor ? s.cursor : static_cast<material_effect_request*>(s.pool.first());
  while (r && processed < MATERIAL_EFFECT_FRAME_WORK) {
    // Records still waiting or still running are stepped over without using up the frame's work.
    if (!timestamp_elapsed(r->timer)) {
      r = static_cast<material_effect_request*>(s.pool.next(r));
      continue;
    }
    ++processed;
    if (!is_pending(*r) && r->effect_object != -1 && r->object != OBJECT_HANDLE_NONE) {
      if (object* obj = g_hooks.object_from_handle(r->object)) {
        effects().set_param(r->effect_object, 0, g_hooks.object_speed(obj));
      }
    }
    if (is_pending(*r)) {
      if (!start(s, *r)) {
        r = release(s, r);
        continue;
      }
      r = static_cast<material_effect_request*>(s.pool.next(r));
      continue;
    }
    r = release(s, r);
  }
  // Null once the end was reached, so the next frame starts over from the first record. With 12
  // records due, three frames handle 5, 5 and 2.
  s.cursor = r;
}

void material_effect_clear() {
  request_system& s = sys();
  critical_section_guard guard(&s.lock);
  for (auto* r = static_cast<material_effect_request*>(s.pool.first()); r;) r = release(s, r);
  for (auto& row : s.budgets)
    for (int& count : row) count = 0;
  s.cursor = nullptr;
}

int material_effect_budget_count(int category, int size_class) {
  if (category < 0 || category >= MATERIAL_EFFECT_CATEGORIES || size_class < 0 || size_class >= MATERIAL_EFFECT_SIZES)
    return 0;
  return sys().budgets[category][size_class];
}

int material_effect_budget_limit(int category, int size_class) {
  if (category < 0 || category >= MATERIAL_EFFECT_CATEGORIES || size_class < 0 || size_class >= MATERIAL_EFFECT_SIZES)
    return 0;
  return LIMITS[category][size_class];
}

int material_effect_request_count() { return sys().pool.used_count(); }

const material_effect_request* material_effect_request_at(int index) {
  request_system& s = sys();
  int i = 0;
  for (auto* r = static_cast<material_effect_request*>(s.pool.first()); r;
       r = static_cast<material_effect_request*>(s.pool.next(r))) {
    if (i++ == index) return r;
  }
  return nullptr;
}
