#include "world/level_objects/level_region_hooks.h"

#include <cstdio>
#include <cstring>

#include "base/hook_table.h"
#include "services/interface_services.h"
#include "world/human_actor.h"
#include "world/level_objects/spawn_nodes.h"
#include "world/world.h"

namespace {

region_hook_record g_record;

// Until the game installs the characters' view (their previous position, team, vehicle and
// kill-region flags), a human stood where it stands, has no team and rides nothing.
bool actor_view(object_handle handle, region_human* out) {
  const human_actor* h = human_actor_from_handle(handle);
  if (!h) return false;
  *out = region_human{};
  out->position = out->previous_position = h->position;
  out->alive = h->hit_points > 0.0f;
  out->player = h->is_player;
  out->npc = !h->is_player;
  return true;
}
// Until the game installs the characters' lethal damage, the world's hit points drop to 0.
void actor_kill(object_handle handle, int32_t) {
  if (human_actor* h = human_actor_from_handle(handle)) h->hit_points = 0.0f;
  ++g_record.kills;
  g_record.last_killed = handle;
}
void no_wreck(object_handle) {}
// Characters keep no give-up-pursuit flag (nothing reads one); the give-up is recorded only.
bool record_give_up(object_handle) {
  ++g_record.gave_up;
  return true;
}
// Without the AI's awareness a forget is recorded only.
void record_forget(object_handle, object_handle) { ++g_record.forgets; }
// Until the game installs the explosion queue (above the world), explosions are recorded only.
bool record_explosion(const explosion_info*, const vector3& at, int32_t) {
  ++g_record.explosions;
  g_record.last_explosion = at;
  return true;
}
int32_t no_weapon(const char*) { return -1; }
// The spawn nodes live beside the safehouses: their disable bit and the vehicle node's spawn,
// which keeps a living vehicle.
void node_switch(object_handle node, bool off) {
  if (object* o = object_from_handle(node)) spawn_node_set_disabled(o, off);
}
void node_respawn(object_handle node) {
  if (object_vehicle_spawn_node* v = vehicle_spawn_node_from_object(object_from_handle(node)))
    vehicle_spawn_node_spawn(v);
}
// Without the population's behaviour lists no list is known.
int32_t no_behavior_list(const char*) { return -1; }

constexpr level_region_hooks DEFAULT_HOOKS = {actor_view,    actor_kill,       no_wreck,  record_give_up,
                                              record_forget, record_explosion, no_weapon, node_switch,
                                              node_respawn,  no_behavior_list};
level_region_hooks g_hooks = DEFAULT_HOOKS;

void record_hide(int32_t, float) { ++g_record.hud_hidden; }

// MINIMAL: the HUD subsystem: the HUD's tool tips; recorded only.
void record_tool_tip(const char*, int32_t) { ++g_record.tool_tips; }

// MINIMAL: the map subsystem: the map's icons; counted.
void record_icon(object_handle, int32_t, bool) {
  ++g_record.map_icons;
  ++g_record.map_icons_added;
}

// MINIMAL: the map subsystem: the map's fog of war; a bit tests lift.
bool fog(const vector3&) { return g_record.fog_lifted; }

void record_icon_remove(object_handle) { --g_record.map_icons; }

int32_t record_message(const char* text, float) {
  snprintf(g_record.last_hud_text, sizeof g_record.last_hud_text, "%s", text ? text : "");
  return ++g_record.hud_messages;
}

}  // namespace

HOOK_TABLE_DEFINE(level_region_hooks, g_hooks, DEFAULT_HOOKS);

level_region_hooks& level_region_hooks_get() { return g_hooks; }
void level_region_hooks_reset() {
  level_region_hooks_stand_ins(true);
  g_hooks = DEFAULT_HOOKS;
  g_record = region_hook_record{};
}
region_hook_record& region_hook_record_get() { return g_record; }

void level_region_hooks_stand_ins(bool reset) {
  HOOK_STAND_IN(interface_services, hud_message_show, record_message, reset);
  HOOK_STAND_IN(interface_services, region_map_icon_remove, record_icon_remove, reset);
  HOOK_STAND_IN(interface_services, hud_message_hide, record_hide, reset);
  HOOK_STAND_IN(interface_services, region_tool_tip_show, record_tool_tip, reset);
  HOOK_STAND_IN(interface_services, region_map_icon_add, record_icon, reset);
  HOOK_STAND_IN(interface_services, fog_lifted, fog, reset);
}
