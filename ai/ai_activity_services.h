#pragma once
// What the AI asks of the activities (raids, house arrest, the courier chase, the vehicle rail),
// which sit above it; the game installs the activities' answers when they land.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class human;
class npc;
class object;

struct ai_activity_services {
  // ---- claims ----
  // MINIMAL: no activity runs, so none claims a position (the answer is left as it is).
  // Asks every activity whether it claims the position for the owner; when one does, *answer
  // (its verdict) decides for the caller.
  bool (*activity_any_claims)(const npc* owner, const vector3& position, bool* answer, float margin);
  // ---- raids ----
  // MINIMAL: the activities are not built: no raid runs (no building piece, no demolition area,
  // no listed squad, member, target or defender).
  object* (*raid_building_piece)();
  bool (*raid_demolition_area_contains)(const vector3& position);
  bool (*raid_lists_squad)(const npc* n);
  bool (*raid_member_npc)(const npc* n);
  bool (*raid_target_query)(object* obj);
  bool (*defensive_raid_defender)(const npc* n);
  // ---- house arrest ----
  // MINIMAL: no house arrest runs: it lists no npc.
  bool (*house_arrest_lists_npc)(const npc* n);
  // ---- courier chase ----
  // MINIMAL: no courier chase runs: no courier vehicle, speed 0, no target.
  bool (*courier_chase_active)();
  bool (*courier_chase_is_courier_vehicle)(const human* h);
  float (*courier_chase_speed)();
  object* (*courier_chase_target)();
  // ---- the vehicle rail (the mission rail or the riding-shotgun activity) ----
  // MINIMAL: no rail runs: state -1, no squad, vehicle, rider or start position.
  bool (*vrail_running)();
  int (*vrail_state)();
  bool (*vrail_squad_handle)(object_handle* out);
  bool (*vrail_vehicle_handle)(object_handle* out);
  bool (*vrail_is_ride_squad_member)(const human* h);
  bool (*vrail_start_position)(vector3* out);
};
ai_activity_services& ai_activity_services_get();
void ai_activity_services_reset();
