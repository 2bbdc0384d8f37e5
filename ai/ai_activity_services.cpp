#include "ai/ai_activity_services.h"

#include "base/hook_table.h"

namespace {

bool no_claim(const npc*, const vector3&, bool*, float) { return false; }
object* no_piece() { return nullptr; }
bool no_area(const vector3&) { return false; }
bool no_npc(const npc*) { return false; }
bool no_object(object*) { return false; }
bool no_human(const human*) { return false; }
bool none_running() { return false; }
float no_speed() { return 0.0f; }
int no_state() { return -1; }
// Clears the output as well as answering false, so a caller that ignores the result still reads no
// handle; no_claim and no_position leave theirs untouched.
bool no_handle(object_handle* out) {
  if (out) *out = OBJECT_HANDLE_NONE;
  return false;
}
bool no_position(vector3*) { return false; }

constexpr ai_activity_services DEFAULTS{
    .activity_any_claims = no_claim,
    .raid_building_piece = no_piece,
    .raid_demolition_area_contains = no_area,
    .raid_lists_squad = no_npc,
    .raid_member_npc = no_npc,
    .raid_target_query = no_object,
    .defensive_raid_defender = no_npc,
    .house_arrest_lists_npc = no_npc,
    .courier_chase_active = none_running,
    .courier_chase_is_courier_vehicle = no_human,
    .courier_chase_speed = no_speed,
    .courier_chase_target = no_piece,
    .vrail_running = none_running,
    .vrail_state = no_state,
    .vrail_squad_handle = no_handle,
    .vrail_vehicle_handle = no_handle,
    .vrail_is_ride_squad_member = no_human,
    .vrail_start_position = no_position,
};
ai_activity_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(ai_activity_services, g_services, DEFAULTS);
ai_activity_services& ai_activity_services_get() { return g_services; }
void ai_activity_services_reset() { g_services = DEFAULTS; }
