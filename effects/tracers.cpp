#include "effects/tracers.h"

namespace {

struct tracer_log {
  tracer_call calls[TRACERS_MAX];
  int count = 0;
};
tracer_log g_log;

}  // namespace

// MINIMAL: tracer effects are not drawn yet; a started tracer is recorded (at most 64).
void tracer_start(int effect, const vector3& start, const vector3& end, object_handle owner, int kind) {
  if (g_log.count < TRACERS_MAX) g_log.calls[g_log.count++] = {effect, start, end, owner, kind};
}

int tracers_started() { return g_log.count; }
const tracer_call* tracer_started(int index) {
  return index >= 0 && index < g_log.count ? &g_log.calls[index] : nullptr;
}
void tracers_reset() { g_log.count = 0; }
