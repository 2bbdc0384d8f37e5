/*
 * Answers detour questions as if nothing blocked the way, and holds the one set-up hook that
 * nav_detours_init runs.
 */
#include "ai/nav_detour_queries.h"

namespace {
nav_detours_init_fn g_init = nullptr;
}

bool nav_cell_detour_first_entry(const nav_cell*, const vector3&, const vector3&, vector3*, nav_detour_group**, int*) {
  return false;
}

nav_detour_group* nav_cell_detour_at_point(const nav_cell*, const vector3&) { return nullptr; }

bool nav_detour_group_contains_point(const nav_detour_group*, const vector3&) { return false; }

bool nav_cell_walk_clear_of_detours(const nav_cell*, const nav_walk_point&, const nav_walk_point&) { return true; }

// The group handle and outline vertex are ignored, so both pointers stay null.
nav_walk_point nav_walk_point_init(const vector3& position, nav_handle cell, int, int) {
  nav_walk_point p;
  p.position = position;
  p.cell = cell;
  return p;
}

// Keeps a single hook: a second install replaces the first, and null removes it.
void nav_detours_init_install(nav_detours_init_fn init) { g_init = init; }

void nav_detours_init() {
  if (g_init) g_init();
}
