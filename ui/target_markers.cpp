#include "ui/target_markers.h"

#include <algorithm>

#include "base/matrix.h"
#include "base/message.h"
#include "effects/effect_tables.h"
#include "effects/object_effect.h"
#include "effects/vfx/effect_instance.h"
#include "physics/queries.h"
#include "world/camera_position.h"
#include "world/level_objects/action_node.h"
#include "world/level_objects/squad.h"
#include "world/object_attach.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

// The marker template's ring spans this many metres from its centre at scale 1.
constexpr float MARKER_TEMPLATE_SIZE = 1.0f;
// Away from the camera's reach a marker that is not a vehicle's or a character's sits this much of
// its size below its host's height.
constexpr float MARKER_SINK_PER_SIZE = 0.12f;

const effect_info* marker_row() { return effect_info_from_index(effect_find_index(TARGET_MARKER_EFFECT_ROW)); }

bool is_marker(const object_effect* e, const effect_info* row) { return e && row && e->row == row; }

// The host itself when it is an action node, else its first child that is one.
action_node* host_action_node(object* host) {
  if (action_node* n = action_node_from_object(host)) return n;
  for (object* c = host->first_child; c; c = object_next_child(host, c))
    if (action_node* n = action_node_from_object(c)) return n;
  return nullptr;
}

float ground_height(const vector3& at) {
  float height = at.y;
  return terrain_height_at(at.x, at.z, true, &height, nullptr) ? height : at.y;
}

// Where a new marker stands.
vector3 marker_point(object* host, const vector3& offset, bool use_action_node) {
  vector3 base = host->position;
  if (action_node* n = use_action_node ? host_action_node(host) : nullptr;
      n && action_node_get_user(n) == OBJECT_HANDLE_NONE)
    base = n->position;
  vector3 at = vector3_to_world(offset, base, host->orientation);
  if (host->type == OBJECT_TYPE_VEHICLE) at.y = ground_height(at);
  at.y += TARGET_MARKER_RAISE;
  return at;
}

// Where a marker near the camera goes this frame: an action node's entry point, a character's or
// a squad's place, the terrain under a vehicle's marker, else below the host's height.
vector3 marker_point_again(object* host, const vector3& now, float size) {
  if (action_node* n = host_action_node(host); n && n->node_type) {
    vector3 entry;
    if (action_node_get_entry_point(n, 0, &entry)) return entry;
  }
  if (host->type == OBJECT_TYPE_HUMAN || host->type == SQUAD_TYPE) return host->position;
  if (host->type == OBJECT_TYPE_VEHICLE) return {now.x, ground_height(now), now.z};
  return {now.x, host->position.y - MARKER_SINK_PER_SIZE * size, now.z};
}

// Every frame of a marker: the radius it was made with gives its size.
void marker_frame(void* user) {
  object_effect* e = static_cast<object_effect*>(user);
  object* host = object_from_handle(e->parent_handle);
  if (!host || host->is_being_destroyed()) {
    object_effect_stop(e, 1);
    return;
  }
  if (!e->instance) return;
  // missing: the effect instance's distance setting (the squared camera distance remapped from
  // 0.25..64 to 0.3..0.75); the particle instances keep none.
  float radius = TARGET_MARKER_DEFAULT_RADIUS;
  object_effect_param(e, TARGET_MARKER_RADIUS_PARAM, &radius);
  const float size = TARGET_MARKER_SIZE_PER_RADIUS * radius;
  const float reach = TARGET_MARKER_PLACE_DISTANCE * TARGET_MARKER_PLACE_DISTANCE;
  if (vector3_distance_squared(camera_world_position(), e->instance->position) < reach) {
    vector3 local = marker_point_again(host, e->position, size);
    vector3_to_local(local, host->position, host->orientation);
    e->host_offset = local;
  }
  // The ring is scaled about its centre in the host's frame, its emitters with it.
  const float scale = std::max(size, 0.01f) / MARKER_TEMPLATE_SIZE;
  e->host_orientation = matrix33();
  e->host_orientation.right = e->host_orientation.right * scale;
  e->host_orientation.up = e->host_orientation.up * scale;
  e->host_orientation.forward = e->host_orientation.forward * scale;
  object_effect_set_tint(e, TARGET_MARKER_COLOUR);
}

}  // namespace

object_handle target_marker_add(object_handle host_handle, const vector3& offset, bool use_action_node, float radius) {
  object* host = object_from_handle(host_handle);
  if (!host) {
    msg_set("target marker: no object 0x%08x", host_handle);
    return OBJECT_HANDLE_NONE;
  }
  const effect_info* row = marker_row();
  if (!row) {
    msg_set("target marker: the effect table has no row \"%s\"", TARGET_MARKER_EFFECT_ROW);
    return OBJECT_HANDLE_NONE;
  }
  const vector3 at = marker_point(host, offset, use_action_node);
  const object_handle made =
      effect_create(row, at, host->orientation, true, host_handle, -1, OBJECT_HANDLE_NONE, 1.0f, false, 0);
  object_effect* e = object_effect_from_handle(made);
  if (!e) return OBJECT_HANDLE_NONE;
  object_effect_set_param(e, TARGET_MARKER_RADIUS_PARAM, radius);
  e->pre_update = marker_frame;
  e->hook_user = e;
  return made;
}

void target_marker_remove(object_handle host_handle) {
  object* host = object_from_handle(host_handle);
  const effect_info* row = marker_row();
  if (!host || !row) return;
  for (object* c = host->first_child; c; c = object_next_child(host, c))
    if (object_effect* e = object_effect_from_object(c); is_marker(e, row)) object_effect_stop(e, 1);
}

bool target_marker_stop(object_handle marker) {
  object_effect* e = object_effect_from_handle(marker);
  if (!is_marker(e, marker_row())) return false;
  object_effect_stop(e, 1);
  return true;
}

int target_marker_count(object_handle host_handle) {
  object* host = object_from_handle(host_handle);
  const effect_info* row = marker_row();
  int n = 0;
  for (object* c = host && row ? host->first_child : nullptr; c; c = object_next_child(host, c))
    if (object_effect* e = object_effect_from_object(c); is_marker(e, row) && e->stop_level < 1) ++n;
  return n;
}
