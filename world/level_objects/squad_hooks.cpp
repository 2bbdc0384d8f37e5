#include "world/level_objects/squad_hooks.h"

#include "base/hook_table.h"
#include "services/activity_services.h"
#include "services/interface_services.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

squad_hooks_record g_record;

// The defaults until the game installs the characters' answers: no member is known.
bool no_member(object_handle, squad_member_view*) { return false; }
void no_team(object_handle, int32_t) {}
void no_squad(object_handle, object_handle) {}
void no_npc_call(object_handle) {}
// An npc keeps no leader flag (nothing reads one): a new leader is not marked.
void no_leader_flag(object_handle) {}
void no_release(object_handle, int, object_handle) {}
void no_ally_lost(object_handle, int, object_handle) {}
bool no_ally_squads(object_handle, object_handle[2]) { return false; }
// The default until the game installs the vehicles' answer: no vehicle is known.
bool no_vehicle(object_handle, squad_vehicle_view*) { return false; }
bool sees_nothing(object_handle) { return false; }
// The default until the game installs the vehicles' flags: none changes.
void no_vehicle_flag(object_handle, uint32_t, bool) {}
void no_restore(object_handle, const int32_t[5]) {}
void no_scale(object_handle, float) {}
bool no_seat(object_handle, object_handle, int32_t) { return false; }
object_handle make_npc(const char* character, const vector3& position, const matrix33& orientation) {
  world& w = world_main();
  prop_block block;
  object* o = nullptr;
  if (prop_block_make_transform(position, &block, orientation, nullptr) &&
      prop_block_add_string(character, &block, pk_npc_type))
    o = object_create(&w, object_type_id("npc"), &block, zone_from_position(&w, position), OBJECT_HANDLE_NONE);
  prop_block_free(&block);
  return o ? o->handle : OBJECT_HANDLE_NONE;
}
// Without the AI's road search there is no road route.
bool no_route(const vector3&, const vector3&, vector3*, int, int*) { return false; }

const squad_object_hooks DEFAULTS = {no_member,      no_team,         no_squad,     no_npc_call,    no_npc_call,
                                     no_leader_flag, no_release,      no_ally_lost, no_ally_squads, no_vehicle,
                                     sees_nothing,   no_vehicle_flag, no_restore,   no_scale,       no_seat,
                                     make_npc,       no_route};
squad_object_hooks g_hooks = DEFAULTS;

// MINIMAL: the map subsystem: the map's icons; icons are only recorded.
void icon_add(object_handle o, int32_t, bool, bool) {
  ++g_record.map_icons_added;
  g_record.last_icon_object = o;
}

// MINIMAL: the activities subsystem: the tracked-squad notice; it is only recorded.
void tracked_destroyed(object_handle) { ++g_record.tracked_destroyed; }

void icon_remove(object_handle) { ++g_record.map_icons_removed; }

}  // namespace

HOOK_TABLE_DEFINE(squad_object_hooks, g_hooks, DEFAULTS);

squad_object_hooks& squad_object_hooks_get() { return g_hooks; }
void squad_object_hooks_reset() {
  squad_object_hooks_stand_ins(true);
  g_hooks = DEFAULTS;
  g_record = squad_hooks_record{};
}
squad_hooks_record& squad_hooks_record_get() { return g_record; }

void squad_object_hooks_stand_ins(bool reset) {
  HOOK_STAND_IN(interface_services, squad_map_icon_remove, icon_remove, reset);
  HOOK_STAND_IN(interface_services, squad_map_icon_add, icon_add, reset);
  HOOK_STAND_IN(activity_services, tracked_squad_destroyed, tracked_destroyed, reset);
}
