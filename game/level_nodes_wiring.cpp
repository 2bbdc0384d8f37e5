#include "game/level_nodes_wiring.h"

#include "ai/navigation/nav_blocked_links.h"
#include "ai/navigation/nav_level_queries.h"
#include "app/gameplay_tables.h"
#include "app/startup.h"
#include "base/message.h"
#include "characters/action_node_claims.h"
#include "characters/anim/anim_names.h"
#include "characters/anim/anim_trigger_tables.h"
#include "characters/human.h"
#include "characters/human_cover.h"
#include "characters/human_queries.h"
#include "characters/level_object_services.h"
#include "characters/teams.h"
#include "effects/effect_tables.h"
#include "effects/object_effect.h"
#include "physics/queries.h"
#include "services/script_services.h"
#include "vehicles/vehicle_cover_nodes.h"
#include "vehicles/vehicle_hooks.h"
#include "world/level_objects/action_node.h"
#include "world/level_objects/cover_node.h"
#include "world/level_objects/level_node_hooks.h"
#include "world/world.h"

namespace {

bool id_of(int id, int32_t* out) {
  if (id < 0) return false;
  *out = id;
  return true;
}
bool state_id(const char* name, int32_t* out) { return id_of(anim_state_from_name(name), out); }
bool action_id(const char* name, int32_t* out) { return id_of(anim_action_from_name(name), out); }
bool trigger_id(const char* name, int32_t* out) { return id_of(prop_trigger_type_from_name(name), out); }

object_handle node_user(object_handle node) {
  const human* h = human_find_living([&](human* candidate) { return human_holds_action_node(candidate, node); });
  return h ? h->handle : OBJECT_HANDLE_NONE;
}

void release_node(object_handle human_handle, object_handle node) {
  human_release_action_node(human_from_handle(human_handle), node);
}

// missing: the human's female flag (the character row's CHARACTER_FEMALE), ambient action type,
// locomotion state of the node rules and weapon range in this view; a human reads as male, without
// ambient action, in state 0 and without a usable weapon.
bool info_of(object_handle handle, node_human_info* out) {
  human* h = human_from_handle(handle);
  if (!h) return false;
  *out = node_human_info{};
  out->team = h->team;
  out->player = object_is_player(h);
  out->alive = !h->is_dead();
  out->npc = h->subtype == OBJECT_SUBTYPE_NPC;
  const object* cover = human_get_cover_node(h);
  out->in_cover = cover != nullptr;
  out->cover_node = cover ? cover->handle : OBJECT_HANDLE_NONE;
  return true;
}

object_handle cover_other_user(object_handle node, object_handle except, float limit_squared) {
  const object* n = object_from_handle(node);
  if (!n) return OBJECT_HANDLE_NONE;
  const human* h = human_find_living([&](human* candidate) {
    if (candidate->handle == except) return false;
    const object* cover = human_get_cover_node(candidate);
    return (cover && cover->handle == node) ||
           vector3_distance_squared(candidate->position, n->position) <= limit_squared;
  });
  return h ? h->handle : OBJECT_HANDLE_NONE;
}

void cover_users_leave(object_handle node) {
  human_find_living([&](human* h) {
    const object* cover = human_get_cover_node(h);
    if (cover && cover->handle == node) human_leave_cover(h);
    return false;
  });
}

bool terrain(const vector3& at, float* out) { return terrain_height_at(at.x, at.z, false, out, nullptr); }

// Another living NPC, not hostile to this one, near the point (a hostile one does not hold a
// guard node against it).
bool other_npc_near(object_handle npc, const vector3& point, float limit_squared) {
  const object* self = object_from_handle(npc);
  return human_find_living([&](human* h) {
           return h->handle != npc && h->subtype == OBJECT_SUBTYPE_NPC &&
                  vector3_distance_squared(h->position, point) <= limit_squared && !objects_are_hostile(self, h);
         }) != nullptr;
}

// The node's record: the node, its user and the byte after them (0 used, 1 started).
void node_event(int event, object_handle node, object_handle human_handle, int value) {
  script_event_record record = script_event_of(event, node, human_handle, static_cast<uint32_t>(value));
  script_services_get().raise_record(&record);
}

// A node's hotspot effect runs looping at its transform until the node takes it away.
object_handle hotspot_start(int32_t row, const vector3& position, const matrix33& orientation) {
  return effect_create_by_index(row, position, orientation, true, OBJECT_HANDLE_NONE, -1, OBJECT_HANDLE_NONE, 1.0f,
                                false, 0);
}
void hotspot_stop(object_handle effect) { object_effect_stop(object_effect_from_handle(effect), 1); }

// A type table that is there and cannot be read stops the start; without one no action node can
// be placed.
bool types_step() {
  if (!action_node_types_reset_and_load()) return false;
  if (action_node_type_count() == 0) debug_printf("action node types: none loaded; no action node can be placed\n");
  return true;
}

bool package_types_load(int package) { return package < 0 || action_node_types_load(package); }

}  // namespace

void level_nodes_wiring_install_hooks() {
  level_node_hooks& hooks = level_node_hooks_get();
  hooks.anim_state_id = state_id;
  hooks.anim_action_id = action_id;
  hooks.anim_trigger_id = trigger_id;
  hooks.effect_row = effect_find_index;
  hooks.action_node_user = node_user;
  hooks.human_release_action_node = release_node;
  hooks.human_info = info_of;
  hooks.cover_node_other_user = cover_other_user;
  hooks.cover_node_users_leave = cover_users_leave;
  hooks.terrain_height = terrain;
  hooks.nav_closest_point = nav_level_closest_point;
  hooks.npc_other_near = other_npc_near;
  hooks.nav_object_remove = nav_detour_node_links_drop;
  hooks.script_event = node_event;
  hooks.hotspot_effect_start = hotspot_start;
  hooks.hotspot_effect_stop = hotspot_stop;
  vehicle_object_hooks_get().cover_nodes_destroy = vehicle_cover_nodes_destroy;
}

bool level_nodes_wiring_install() {
  level_nodes_wiring_install_hooks();
  static const bool hooks = gameplay_hook_add(GAMEPLAY_HOOK_TABLES_LOAD, "action node types", package_types_load);
  return hooks && startup_hook_add(STARTUP_SECOND_INIT, "action node types", types_step);
}
