#pragma once
// Tracers: the visible streak of a shot from the muzzle to the hit point. A tracer is an effect
// whose particles the game moves itself: the head runs from the start to the end in three
// milliseconds per unit, two trailing particles follow it, and kinds 1 and 3 spread a trail of
// particles along the line behind the head. A two-point particle of the first emitter (the head and
// the trail) draws a short streak: from where it is back along the shot to a point
// TRACER_STREAK_LENGTH behind it, never behind the muzzle. Curved tracers (kind 4) run along a spline through
// two bent control points. 64 records; a full pool, an unusable effect or a particle budget that
// is too small skips the tracer silently. Main thread only.

#include "base/vector.h"
#include "world/object_handle.h"

constexpr int TRACERS_MAX = 64;
constexpr int TRACER_KIND_CURVED = 4;
constexpr const char* TRACER_DEFAULT_STRAIGHT = "wep_bullet_tracer_a";
constexpr const char* TRACER_DEFAULT_CURVED = "wep_viz_enforcer_trail_a";
// Milliseconds a tracer takes per unit of distance.
constexpr float TRACER_MS_PER_UNIT = 3.0f;
// The length of the streak a two-point particle of a tracer draws behind itself.
constexpr float TRACER_STREAK_LENGTH = 3.0f;
// Free emitter instances a tracer needs more than.
constexpr int TRACER_EMITTERS_NEEDED = 4;

// A straight tracer of the effect row (-1: the default straight tracer) from start to end.
void tracer_start(int effect, const vector3& start, const vector3& end, object_handle owner, int kind);
// A curved tracer through the two control points (-1: the default curved tracer).
void tracer_start_curved(int effect, const vector3& start, const vector3& first, const vector3& second,
                         const vector3& end, object_handle owner, int kind);
// Moves every active tracer's particles and effect; finished tracers stop their effect and free
// their record the frame after.
void tracers_update();
// Every record back on the free list (level start); their effects are stopped.
void tracers_reset();

// The extra trail particles of a kind (kind 3: one per 20 units) and the free particles a tracer
// of that kind and length needs.
int tracer_extra_particles(int kind, float distance);
int tracer_particles_needed(int kind, float distance);

// What an active tracer looks like (tests and debugging).
struct tracer_view {
  vector3 start;
  vector3 end;
  vector3 head;  // the position drawn last
  vector3 tail;  // the back end of the head's streak
  float duration_ms = 0.0f;
  int kind = 0;
  object_handle owner = OBJECT_HANDLE_NONE;
  object_handle effect = OBJECT_HANDLE_NONE;
  bool finished = false;
};
int tracers_active();
// The active tracer at a place of the active list, false when there is none.
bool tracer_active(int index, tracer_view* out);
