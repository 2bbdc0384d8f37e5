/*
 * Owns the tables of groups and outline vertices and turns indices, pointers and handles into one
 * another; a failed lookup gives null or NAV_LIST_NONE, and the walk over the groups follows the
 * group table's in-use list.
 */
#include "ai/navigation/nav_detour_group_table.h"

namespace {

nav_detour_group_table g_groups;
nav_detour_vertex_table g_vertices;

}  // namespace

nav_detour_group_table& nav_detour_group_records() { return g_groups; }
nav_detour_vertex_table& nav_detour_vertex_records() { return g_vertices; }

nav_detour_vertex* nav_detour_vertex_get(uint16_t index) { return g_vertices.at(index); }
nav_detour_group* nav_detour_group_get(uint16_t index) { return g_groups.at(index); }
uint16_t nav_detour_group_index(const nav_detour_group* group) {
  const int i = g_groups.index_of(group);
  return i < 0 ? NAV_LIST_NONE : static_cast<uint16_t>(i);
}
uint16_t nav_detour_vertex_index(const nav_detour_vertex* vertex) {
  const int i = g_vertices.index_of(vertex);
  return i < 0 ? NAV_LIST_NONE : static_cast<uint16_t>(i);
}

// The serial in the upper half tells a reused record from the one the handle was made for:
// 0x00030005 looks at record 5, and if that now carries 0x00090005 the answer is null.
nav_detour_group* nav_detour_group_from_handle(nav_detour_group_handle handle) {
  if (handle == NAV_DETOUR_GROUP_NONE) return nullptr;
  nav_detour_group* g = g_groups.at(static_cast<int>(handle & 0xffff));
  return g && g->handle == handle ? g : nullptr;
}

nav_detour_group* nav_detour_groups_first() {
  return g_groups.used_head() == NAV_LIST_NONE ? nullptr : &g_groups[g_groups.used_head()];
}

nav_detour_group* nav_detour_groups_next(const nav_detour_group* group) {
  const uint16_t n = g_groups.next_in(g_groups.used_head(), nav_detour_group_index(group));
  return n == NAV_LIST_NONE ? nullptr : &g_groups[n];
}

int nav_detour_groups_in_use() { return NAV_DETOUR_GROUPS - g_groups.free_count(); }
int nav_detour_vertices_free() { return g_vertices.free_count(); }
