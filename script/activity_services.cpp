#include "script/activity_services.h"

#include "base/hook_table.h"

namespace {

// MINIMAL: the activities subsystem: its tables; no vehicle rail, continuous attack or air bomb is
// known.
int no_record(const char*) { return -1; }
// MINIMAL: the activities subsystem: the raid tables; every raid state name is unknown (4).
int no_raid_state(const char*) { return 4; }

// Without the activities there is no critical area.
bool no_area(uint32_t, float) { return false; }
void nothing() {}

// MINIMAL: the activities subsystem: the riding-shotgun activity; it is never the current one.
bool not_riding_shotgun() { return false; }
// MINIMAL: the activities subsystem: the raid and house-arrest nodes; every two are unrelated.
bool unrelated(uint32_t, uint32_t) { return false; }
// MINIMAL: the activities subsystem: the air bombs; none runs.
bool no_air_bomb(int) { return false; }
// MINIMAL: the activities subsystem: the courier activity; none runs.
uint32_t no_courier_squad() { return 0xffffffffu; }
// Without the activities there is nothing to block or to hand a squad to.
void no_block(int) {}
void no_handle(uint32_t) {}
// MINIMAL: the activities subsystem: the raids; a raid node offers no raid yet.
void no_raid(uint32_t) {}

constexpr script_activity_services DEFAULTS{
    .vrail_index = no_record,
    .continuous_attack_index = no_record,
    .air_bomb_index = no_record,
    .raid_state_from_name = no_raid_state,
    .critical_area_enable = no_area,
    .critical_area_clear = nothing,
    .critical_area_disable = nothing,
    .mission_completed = nothing,
    .riding_shotgun_current = not_riding_shotgun,
    .raid_event_node_matches = unrelated,
    .house_arrest_nodes_related = unrelated,
    .air_bomb_running = no_air_bomb,
    .courier_squad_handle = no_courier_squad,
    .unblock_modal = no_block,
    .block_ambient_modal = nothing,
    .block_diversions = no_block,
    .unblock_diversions = no_block,
    .raid_spawn_activity = no_raid,
    .release_squad = no_handle,
};
script_activity_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(script_activity_services, g_services, DEFAULTS);

script_activity_services& script_activity_services_get() { return g_services; }
void script_activity_services_reset() { g_services = DEFAULTS; }
