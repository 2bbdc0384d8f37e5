/*
 * Forwards each placement question to a replaceable table of function pointers, so calls have an
 * answer before anything is installed. The table starts as a copy of the defaults, users of the
 * accessor change it in place, and the reset copies the defaults back.
 */
#include "world/spawn_placement.h"

#include "base/hook_table.h"

namespace {

bool no_move(object*) { return false; }
void stays(object*) {}

const spawn_placement_hooks DEFAULTS = {no_move, no_move, no_move, no_move, stays};
spawn_placement_hooks g_hooks = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(spawn_placement_hooks, g_hooks, DEFAULTS);

spawn_placement_hooks& spawn_placement_hooks_get() { return g_hooks; }
void spawn_placement_hooks_reset() { g_hooks = DEFAULTS; }

bool spawn_stream_move_needed(object* obj) { return g_hooks.move_needed(obj); }
bool spawn_move_flyer_to_free_spot(object* obj) { return g_hooks.move_flyer_to_free_spot(obj); }
bool spawn_move_to_road_spot(object* obj) { return g_hooks.move_to_road_spot(obj); }
bool spawn_move_to_free_spot(object* obj) { return g_hooks.move_to_free_spot(obj); }
void spawn_settle_in_place(object* obj) { g_hooks.settle_in_place(obj); }
