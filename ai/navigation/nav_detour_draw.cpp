/*
 * Draws the detour groups as 3-D lines for debugging: the render callback runs draw, which hands
 * rl_draw_line_3d_add to nav_detour_draw_lines, and that walks the groups' outlines and then the
 * cell links. The callback node points at g_enabled, so the console command switches the view
 * without linking or unlinking anything.
 */
#include "ai/navigation/nav_detour_draw.h"

#include "ai/navigation/nav_blocked_links.h"
#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_detour_groups.h"
#include "ai/navigation/nav_detour_queries.h"
#include "base/console.h"
#include "render/core/draw.h"
#include "render/scene/render_callbacks.h"

namespace {

// Lines are lifted a little so they show above the surface they lie on.
constexpr float LIFT = 0.1f;

bool g_enabled = false;

void draw() {
  rl_prim_begin_3d();
  nav_detour_draw_lines(rl_draw_line_3d_add);
}

game_render_callback g_node = {.callback = [](void*) { draw(); }, .enabled = &g_enabled};

void draw_command() { g_enabled = console_bool_variable(g_enabled, "nav_draw_detours", "the detour groups view"); }
[[maybe_unused]] const console_command* const DRAW_COMMAND =
    console_command_create("nav_draw_detours", "Toggles the detour groups view", 0, draw_command);

}  // namespace

int nav_detour_draw_lines(nav_detour_line_fn line) {
  int n = 0;
  for (const nav_detour_group* g = nav_detour_groups_first(); g; g = nav_detour_groups_next(g)) {
    const float y = g->box_min.y + LIFT;
    for (int k = 0; const nav_detour_vertex* v = nav_detour_outline_vertex_at(k, g); ++k) {
      // The outline is a ring, so the last vertex's next is the first one and the closing edge
      // needs no extra case.
      const nav_detour_vertex* w = nav_detour_vertex_get(v->next);
      line({v->x, y, v->z}, {w->x, y, w->z});
      ++n;
    }
  }
  // A cell linked to two groups comes up twice, so its edges are drawn and counted once per link.
  for (const nav_detour_cell_link* l = nav_detour_cell_links_first(); l; l = nav_detour_cell_links_next(l)) {
    vector3 v[3];
    if (!nav_cell_vertices(l->cell, v)) continue;
    for (int e = 0; e < 3; ++e) {
      line(v[e] + vector3{0.0f, LIFT, 0.0f}, v[(e + 1) % 3] + vector3{0.0f, LIFT, 0.0f});
      ++n;
    }
  }
  return n;
}

bool nav_detour_draw_register() { return g_node.linked || game_render_callback_add(&g_node); }

bool& nav_detour_draw_enabled() { return g_enabled; }
