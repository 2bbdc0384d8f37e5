/*
 * Answers yes/no questions about humans and cover nodes, and forwards area and mesh-search lookups
 * to the navigation helpers, keeping no state between calls.
 */
#include "ai/search/search_helpers.h"

#include "characters/human.h"
#include "characters/human_cover.h"
#include "world/level_objects/cover_node.h"
#include "world/level_objects/navpoint.h"
#include "world/spatial_index.h"

bool human_has_cover_node(const human* h) { return h && cover_node_from_object(human_get_cover_node(h)) != nullptr; }

// Line id 0 counts as a line: id 0 with an unset timer gives true, id 7 with a set timer false.
bool human_is_speaking(const human* h) { return h && h->voice_line_id >= 0 && !timestamp_valid(h->voice.idle_time); }

bool cover_node_protects_from(const cover_node* node, const human* h, const vector3& point) {
  return node && h && cover_node_rate_against_point(node, h->handle, point, false) == 2;
}

namespace {

// Carries the caller's filter and its user pointer through the query's single user argument.
struct node_filter {
  nav_object_filter filter;
  void* user;
};

// Nodes on their way out of the world are never answered.
bool standing_node(object* o, int32_t reserved, void* user) {
  const node_filter* f = static_cast<const node_filter*>(user);
  // Destruction is tested first, so the caller's filter never sees a dying node.
  return !o->is_being_destroyed() && (!f->filter || f->filter(o, reserved, f->user));
}

}  // namespace

int cover_nodes_in_sphere(const vector3& centre, float radius, object_handle* out, int capacity,
                          nav_object_filter filter, void* user) {
  if (!out || capacity <= 0) return 0;
  // Lives on this stack frame, so its address is valid only until this call returns.
  node_filter f{filter, user};
  return nav_objects_in_sphere(COVER_NODE_TYPE, SPATIAL_COVER_NODES, centre, radius, out, capacity, standing_node, &f);
}

int navpoints_in_box(const vector3& box_min, const vector3& box_max, object_handle* out, int capacity,
                     nav_object_filter filter, void* user) {
  if (!out || capacity <= 0) return 0;
  // The maximum corner goes in before the minimum, the reverse of this function's own parameters.
  return navpoints_in_box(vector3{0.0f, 0.0f, 0.0f}, box_max, box_min, matrix33(), out, capacity, filter, user);
}

nav_search_node* nav_search_record(const nav_cell* cell) { return nav_search_node_of(cell); }
