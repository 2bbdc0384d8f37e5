/*
 * Keeps one shared table of camera callbacks that starts with, and resets to, functions that do
 * nothing, so callers need no null check while the defaults stand.
 */
#include "world/camera_hooks.h"

#include "base/hook_table.h"

namespace {

void no_shake(const char*, float) {}
void no_view(const char*) {}
void no_demo_camera() {}
void no_position(const vector3&) {}

camera_hooks defaults() { return {no_shake, no_view, no_demo_camera, no_position}; }

const camera_hooks DEFAULT_HOOKS = defaults();
camera_hooks g_hooks = DEFAULT_HOOKS;

}  // namespace

HOOK_TABLE_DEFINE(camera_hooks, g_hooks, DEFAULT_HOOKS);

camera_hooks& camera_hooks_get() { return g_hooks; }
void camera_hooks_reset() { g_hooks = defaults(); }
