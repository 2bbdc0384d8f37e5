#pragma once
// Tracers: the visible streak of a shot from the muzzle to the hit point.

#include "base/vector.h"
#include "world/object_handle.h"

constexpr int TRACERS_MAX = 64;

// A straight tracer of the effect row (-1: the default tracer).
void tracer_start(int effect, const vector3& start, const vector3& end, object_handle owner, int kind);

struct tracer_call {
  int effect = -1;
  vector3 start;
  vector3 end;
  object_handle owner = OBJECT_HANDLE_NONE;
  int kind = 0;
};
int tracers_started();
const tracer_call* tracer_started(int index);
void tracers_reset();
