/*
 * Tallies each entry-point call in one shared record and hands that record out by reference, so
 * callers can read or clear it.
 */
#include "camera/satellite_camera.h"

namespace {

satellite_camera_calls g_calls;

}  // namespace

void satellite_camera_fire() { ++g_calls.fires; }
void satellite_camera_set_hold(bool hold) { g_calls.hold = hold; }
void satellite_camera_toggle_return() { ++g_calls.returns; }
void satellite_camera_read_input() { ++g_calls.reads; }
satellite_camera_calls& satellite_camera_calls_get() { return g_calls; }
