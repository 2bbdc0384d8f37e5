#include "effects/tracers.h"

#include <cmath>

#include "base/clock.h"
#include "base/matrix.h"
#include "effects/effect_tables.h"
#include "effects/object_effect.h"
#include "effects/vfx/effect_instance.h"
#include "effects/vfx/emitters.h"
#include "effects/vfx/particle_manager.h"
#include "effects/vfx/particle_simulation.h"

namespace {

// Particles the tracer moves live far longer than any tracer.
constexpr float TRACER_PARTICLE_LIFETIME = 2000000.0f;
constexpr float TRACER_EXTRA_PER_UNIT = 0.05f;
constexpr int TRACER_BASE_PARTICLES = 4;
constexpr int TRACER_CURVED_PARTICLES = 5;
constexpr float TRACER_LEAD = 8.0f;  // the curved tracer's lead-in and run-out

struct tracer {
  vector3 start;
  vector3 end;
  vector3 last_position;
  vector3 control_points[6];
  float duration_ms = 0.0f;
  int kind = 0;
  uint32_t started_ms = 0;
  object_handle owner = OBJECT_HANDLE_NONE;
  object_handle effect = OBJECT_HANDLE_NONE;
  bool finished = false;
  bool active = false;
  bool streaks = false;  // the first emitter's particles are simulated: they carry a second point
  // The driven particles: the head and the two trailing particles (null when the effect has
  // fewer).
  vfx_particle* head = nullptr;
  vfx_particle* trail[2] = {};
};

struct tracer_table {
  tracer records[TRACERS_MAX];
  int active[TRACERS_MAX] = {};  // record indices in start order
  int active_count = 0;
};
tracer_table g_tracers;

// The emitter instance that holds a list of particles (simulated or parametric).
vfx_list<vfx_particle>& particles_of(vfx_emitter_instance* ei) {
  return ei->simulated.count > 0 ? ei->simulated : ei->parametric;
}

bool simulated(const vfx_emitter_instance* ei) {
  return ei != nullptr && ei->emitter != nullptr && ei->emitter->simulated;
}

vfx_particle* nth_particle(vfx_emitter_instance* ei, int n) {
  if (ei == nullptr) return nullptr;
  vfx_particle* p = particles_of(ei).head;
  for (int i = 0; p != nullptr && i < n; ++i) p = p->next;
  return p;
}

void place(vfx_particle* p, const vector3& at) {
  if (p == nullptr) return;
  p->position = at;
  p->velocity = {};
}

// A two-point particle of the first emitter at `at`, drawn back to `back` (the drawing takes a
// simulated particle's birth position as the second point; a parametric one has none).
void place_streak(const tracer& t, vfx_particle* p, const vector3& at, const vector3& back) {
  place(p, at);
  if (p != nullptr && t.streaks) static_cast<vfx_simulated_particle*>(p)->birth_position = back;
}

// The point a streak's length behind `at` on the straight line, never behind the start.
vector3 straight_back(const tracer& t, const vector3& at) {
  const vector3 line = t.end - t.start;
  const float length = vector3_length(line);
  if (length <= 0.0f) return t.start;
  const float along = vector3_dot(at - t.start, line) / length;
  return t.start + line * (std::fmax(along - TRACER_STREAK_LENGTH, 0.0f) / length);
}

// Spawns `count` particles on the emitter at once that stay where the tracer puts them. They are
// all born where the effect stands (the start: a two-point particle's far end). The emitter has
// not been advanced yet, so it takes its transform first, as its first update would, and spreads
// nothing along a move from where it stood before.
int spawn_still(vfx_emitter_instance* ei, int count) {
  if (ei == nullptr) return 0;
  emitter_instance_take_parent(ei);
  emitter_instance_update_transform(ei);
  ei->previous_position = ei->spawn_position = ei->position;
  ei->emitting = false;
  ei->accumulator = 0.0f;
  const int made = emitter_instance_spawn(ei, count, ei->local_time);
  for (vfx_particle* p = particles_of(ei).head; p != nullptr; p = p->next) {
    p->velocity = {};
    p->lifetime = TRACER_PARTICLE_LIFETIME;
  }
  return made;
}

// The effect behind the handle while it runs, or null.
object_effect* running_effect(object_handle handle) {
  object_effect* e = object_effect_from_handle(handle);
  return e != nullptr && e->instance != nullptr ? e : nullptr;
}

void stop_effect(object_handle handle) {
  object_effect* e = object_effect_from_handle(handle);
  if (e == nullptr) return;
  if (e->instance != nullptr) {
    for (vfx_emitter_instance* ei = e->instance->emitters.head; ei != nullptr; ei = ei->next)
      emitter_instance_free_particles(ei);
  }
  object_effect_stop(e, 1);
}

// The effect of the row at the start, along the line; its handle or none when it cannot carry a
// tracer.
object_handle create_effect(int row, const vector3& start, const vector3& toward) {
  if (row < 0 || row >= effect_info_count()) return OBJECT_HANDLE_NONE;
  matrix33 orientation;
  if (vector3_length(toward) > 0.0f) matrix33_from_forward(orientation, toward);
  const object_handle handle =
      effect_create_by_index(row, start, orientation, true, OBJECT_HANDLE_NONE, -1, OBJECT_HANDLE_NONE, 1.0f, false, 0);
  if (handle == OBJECT_HANDLE_NONE) return OBJECT_HANDLE_NONE;
  if (running_effect(handle) == nullptr) {
    stop_effect(handle);
    return OBJECT_HANDLE_NONE;
  }
  return handle;
}

// The first free record, or -1.
int free_record() {
  for (int i = 0; i < TRACERS_MAX; ++i)
    if (!g_tracers.records[i].active) return i;
  return -1;
}

tracer* activate(int index, const vector3& start, const vector3& end, object_handle owner, object_handle effect,
                 int kind) {
  tracer& t = g_tracers.records[index];
  t = tracer{};
  t.active = true;
  t.started_ms = game_clock_ms();
  t.start = start;
  t.end = end;
  t.duration_ms = TRACER_MS_PER_UNIT * vector3_length(end - start);
  t.last_position = start;
  t.owner = owner;
  t.effect = effect;
  t.kind = kind;
  g_tracers.active[g_tracers.active_count++] = index;
  return &t;
}

void free_active(int slot) {
  g_tracers.records[g_tracers.active[slot]].active = false;
  for (int i = slot; i + 1 < g_tracers.active_count; ++i) g_tracers.active[i] = g_tracers.active[i + 1];
  --g_tracers.active_count;
}

bool budget_allows(int particles) {
  return vfx_simulated_free() >= particles && vfx_emitter_instances_available() > TRACER_EMITTERS_NEEDED;
}

vfx_emitter_instance* emitter_at(object_effect* e, int n) {
  vfx_emitter_instance* ei = e->instance->emitters.head;
  for (int i = 0; ei != nullptr && i < n; ++i) ei = ei->next;
  return ei;
}

// Catmull-Rom through the six control points; the parameter counts segments from the second
// point (1) to the fifth (4).
vector3 spline_at(const vector3 p[6], float u) {
  const float clamped = std::fmin(std::fmax(u, 1.0f), 4.0f);
  int k = int(std::floor(clamped));
  if (k > 3) k = 3;
  const float s = clamped - float(k);
  const vector3 &a = p[k - 1], &b = p[k], &c = p[k + 1], &d = p[k + 2];
  const float s2 = s * s, s3 = s2 * s;
  return (b * 2.0f + (c - a) * s + (a * 2.0f - b * 5.0f + c * 4.0f - d) * s2 + (b * 3.0f - a - c * 3.0f + d) * s3) *
         0.5f;
}

// The point about a streak's length behind the spline parameter: the three segments taken as long
// as the line from the start to the end, never before the start.
vector3 curved_back(const tracer& t, float u) {
  const float chord = vector3_length(t.end - t.start);
  const float step = chord > TRACER_STREAK_LENGTH ? 3.0f * TRACER_STREAK_LENGTH / chord : 3.0f;
  return spline_at(t.control_points, std::fmax(u - step, 1.0f));
}

// The back end of the head's streak at `at`, the spline parameter `u` for a curved tracer.
vector3 back_of(const tracer& t, const vector3& at, float u) {
  return t.kind == TRACER_KIND_CURVED ? curved_back(t, u) : straight_back(t, at);
}

// Kinds 1 and 3: the trail emitter's particles spread evenly along the line, never past the head.
void place_trail(const tracer& t, object_effect* e, const vector3& head) {
  if (t.kind != 1 && t.kind != 3) return;
  vfx_emitter_instance* trail = emitter_at(e, 0);
  if (trail == nullptr) return;
  // The first particle of the first emitter is the head; the rest are the trail.
  const int n = particles_of(trail).count - 1;
  if (n <= 0) return;
  const float head_distance = vector3_length(head - t.start);
  int k = 1;
  for (vfx_particle* p = particles_of(trail).head->next; p != nullptr; p = p->next, ++k) {
    vector3 at = t.start + (t.end - t.start) * (float(k) / float(n + 1));
    if (vector3_length(at - t.start) > head_distance) at = head;
    place_streak(t, p, at, straight_back(t, at));
  }
}

// The head takes the new position (its streak drawn back to `back`), the trailing particles the
// earlier ones.
void shift(tracer& t, const vector3& position, const vector3& back) {
  if (t.trail[1] != nullptr && t.trail[0] != nullptr) place(t.trail[1], t.trail[0]->position);
  if (t.trail[0] != nullptr && t.head != nullptr) place(t.trail[0], t.head->position);
  place_streak(t, t.head, position, back);
  t.last_position = position;
}

void move_effect(object_effect* e, const vector3& position) {
  e->position = position;
  if (e->instance != nullptr) e->instance->position = position;
}

// Whether the particle is still one of the effect's (an effect made again drops its particles).
bool owned(object_effect* e, const vfx_particle* p) {
  for (vfx_emitter_instance* ei = e->instance->emitters.head; ei != nullptr; ei = ei->next)
    for (const vfx_particle* q = particles_of(ei).head; q != nullptr; q = q->next)
      if (q == p) return true;
  return false;
}

void forget_lost(tracer& t, object_effect* e) {
  if (t.head != nullptr && !owned(e, t.head)) t.head = nullptr;
  for (vfx_particle*& p : t.trail)
    if (p != nullptr && !owned(e, p)) p = nullptr;
}

// One frame of one tracer; false when its record is to be freed.
bool tracer_update(tracer& t) {
  object_effect* e = running_effect(t.effect);
  if (e == nullptr) t.finished = true;
  if (e != nullptr) forget_lost(t, e);
  if (t.finished) {
    stop_effect(t.effect);
    t.effect = OBJECT_HANDLE_NONE;
    return false;
  }
  const float elapsed = float(game_clock_ms() - t.started_ms);
  const float along = t.duration_ms > 0.0f ? elapsed / t.duration_ms : 1.0f;
  const bool arrived =
      t.kind == TRACER_KIND_CURVED ? vector3_length_squared(t.last_position - t.end) == 0.0f : elapsed > t.duration_ms;
  if (arrived) {
    place_streak(t, t.head, t.end, back_of(t, t.end, 4.0f));
    place(t.trail[0], t.end);
    place(t.trail[1], t.end);
    move_effect(e, t.end);
    place_trail(t, e, t.end);
    t.last_position = t.end;
    t.finished = true;
    return true;
  }
  vector3 position;
  const float u = std::fmin(1.0f + along, 4.0f);
  if (t.kind == TRACER_KIND_CURVED) {
    position = along >= 1.0f ? t.end : spline_at(t.control_points, u);
    int k = 0;
    vfx_emitter_instance* first = emitter_at(e, 0);
    for (vfx_particle* p = first != nullptr ? particles_of(first).head : nullptr; p != nullptr; p = p->next, ++k) {
      const float at = 1.0f + float(k) * 0.25f * along;
      place_streak(t, p, spline_at(t.control_points, at), curved_back(t, at));
    }
  } else {
    position = t.start + (t.end - t.start) * along;
    place_trail(t, e, position);
  }
  move_effect(e, position);
  shift(t, position, back_of(t, position, u));
  return true;
}

}  // namespace

int tracer_extra_particles(int kind, float distance) {
  return kind == 3 ? int(std::floor(distance * TRACER_EXTRA_PER_UNIT)) : 0;
}

int tracer_particles_needed(int kind, float distance) {
  return tracer_extra_particles(kind, distance) + TRACER_BASE_PARTICLES;
}

void tracer_start(int effect, const vector3& start, const vector3& end, object_handle owner, int kind) {
  const int index = free_record();
  if (index < 0) return;
  const int row = effect == -1 ? effect_find_index(TRACER_DEFAULT_STRAIGHT) : effect;
  const float distance = vector3_length(end - start);
  const object_handle handle = create_effect(row, start, end - start);
  if (handle == OBJECT_HANDLE_NONE) return;
  const int extra = tracer_extra_particles(kind, distance);
  if (!budget_allows(extra + TRACER_BASE_PARTICLES)) {
    stop_effect(handle);
    return;
  }
  tracer* t = activate(index, start, end, owner, handle, kind);
  object_effect* e = running_effect(handle);
  vfx_emitter_instance* first = emitter_at(e, 0);
  vfx_emitter_instance* second = emitter_at(e, 1);
  t->streaks = simulated(first);
  spawn_still(first, extra + 2);
  spawn_still(second, 2);
  t->head = nth_particle(first, 0);
  t->trail[0] = nth_particle(second, 0);
  t->trail[1] = nth_particle(second, 1);
  place(t->head, start);
  place(t->trail[0], start);
  place(t->trail[1], start);
}

void tracer_start_curved(int effect, const vector3& start, const vector3& first_point, const vector3& second_point,
                         const vector3& end, object_handle owner, int kind) {
  const int index = free_record();
  if (index < 0) return;
  const int row = effect == -1 ? effect_find_index(TRACER_DEFAULT_CURVED) : effect;
  const object_handle handle = create_effect(row, start, end - start);
  if (handle == OBJECT_HANDLE_NONE) return;
  if (!budget_allows(TRACER_BASE_PARTICLES)) {
    stop_effect(handle);
    return;
  }
  tracer* t = activate(index, start, end, owner, handle, kind);
  object_effect* e = running_effect(handle);
  vfx_emitter_instance* first = emitter_at(e, 0);
  vfx_emitter_instance* second = emitter_at(e, 1);
  t->streaks = simulated(first);
  const bool made =
      spawn_still(first, TRACER_CURVED_PARTICLES) == TRACER_CURVED_PARTICLES && spawn_still(second, 2) == 2;
  if (!made) {
    stop_effect(handle);
    free_active(g_tracers.active_count - 1);
    return;
  }
  const vector3 lead = vector3_normalized_safe(start - first_point) * TRACER_LEAD;
  const vector3 run_out = vector3_normalized_safe(end - second_point) * TRACER_LEAD;
  const vector3 points[6] = {start - lead, start, first_point, second_point, end, end + run_out};
  for (int i = 0; i < 6; ++i) t->control_points[i] = points[i];
  t->head = nth_particle(first, 0);
  t->trail[0] = nth_particle(second, 0);
  t->trail[1] = nth_particle(second, 1);
}

void tracers_update() {
  for (int slot = 0; slot < g_tracers.active_count;) {
    if (tracer_update(g_tracers.records[g_tracers.active[slot]])) {
      ++slot;
    } else {
      free_active(slot);
    }
  }
}

void tracers_reset() {
  while (g_tracers.active_count > 0) {
    stop_effect(g_tracers.records[g_tracers.active[0]].effect);
    free_active(0);
  }
}

int tracers_active() { return g_tracers.active_count; }

bool tracer_active(int index, tracer_view* out) {
  if (index < 0 || index >= g_tracers.active_count || out == nullptr) return false;
  const tracer& t = g_tracers.records[g_tracers.active[index]];
  const auto* head = static_cast<const vfx_simulated_particle*>(t.head);
  const vector3 tail = t.streaks && head != nullptr ? head->birth_position : t.last_position;
  *out = {t.start, t.end, t.last_position, tail, t.duration_ms, t.kind, t.owner, t.effect, t.finished};
  return true;
}
