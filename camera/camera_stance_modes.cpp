/*
 * Keeps the stance mode record of the on-foot camera in one file-wide state that callers can also
 * reach by reference. A switch moves current into previous, so returning twice ends at the
 * starting mode.
 */
#include "camera/camera_stance_modes.h"

namespace {

camera_stance_state g_state;

}  // namespace

camera_stance_state& camera_stance_get() { return g_state; }

void camera_stance_reset() { g_state = camera_stance_state{}; }

int camera_stance_mode() { return g_state.current; }

bool camera_stance_overridden() { return g_state.override_word != 0; }

void camera_stance_set_mode(int mode, float blend_seconds) {
  // Must run before current is overwritten. Setting 4 twice from 5 leaves 4 in both, and both
  // calls count as switches.
  g_state.previous = g_state.current;
  g_state.current = mode;
  g_state.blend_seconds = blend_seconds;
  ++g_state.switches;
}

void camera_stance_previous(float blend_seconds) { camera_stance_set_mode(g_state.previous, blend_seconds); }
