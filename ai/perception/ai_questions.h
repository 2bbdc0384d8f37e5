#pragma once
// The questions the world-state computation and the think call ask of AI records that are not
// built yet: the awareness facts, the target building, the guard position, the convoy squad, the
// cover node's firing positions and the ambient prop. Those whose record is not built answer as if
// it held nothing.

#include <cstdint>

class npc;
class object;
struct npc_ai_info;

// The awareness facts the world state reads (ai/perception/awareness_checks.cpp): a "first contact" fact for
// the current target, any "enemy location" fact, a "closest ally" fact, and the age of the first
// "last contact" fact (-1: none).
bool ai_awareness_first_contact_with_target(const npc_ai_info* info);
bool ai_awareness_knows_enemy_location(const npc_ai_info* info);
bool ai_awareness_ally_near(const npc_ai_info* info);
int32_t ai_awareness_last_contact_age(const npc_ai_info* info);
// The awareness update of the think call (ai/perception/awareness.h).
void ai_awareness_update(npc_ai_info* info);
// missing: the target-building check; no character is inside the building it targets.
bool ai_npc_inside_target_building(const npc_ai_info* info);
// The guard post and the convoy of the npc's squad (the helper library's answers).
bool ai_npc_at_guard_post(const npc_ai_info* info);
bool ai_npc_in_convoy(const npc_ai_info* info);
// missing: the cover node's standing, left and right options; no firing position.
bool ai_cover_offers_firing_position(const object* cover_node);
// Whether the npc carries an ambient prop.
bool ai_npc_holds_ambient_prop(const npc* n);
// Whether the npc's current disturbance was made by a human and is not looked at yet (the
// investigations own the disturbances: ai/reactions/investigation.cpp).
bool ai_npc_disturbance_to_look_at(npc_ai_info* info);

// The frame and world-load steps of AI records that are not built yet.
// The danger passes (ai/perception/danger_passes.cpp).
void ai_danger_passes_update();
// Empties the attack-slot table (world load).
void ai_attack_slots_reset();
// The search pools' upkeep and reset are ai/search/search_groups.h's; the squads' slot pools are in
// ai/squad_slots.h.
// missing: the combat behaviours' per-frame list of character handles; it is only emptied each
// frame (its count and the call counter back at 0).
void ai_combat_frame_list_clear();
int ai_combat_frame_list_count();

// Either of the npc's control flags is set (a script drives it).
bool ai_npc_under_script_control(const npc* n);
// missing: the stop through the movement requests (ai/movement_requests.h's ai_stop_moving, which
// takes the AI record); this one clears a character's move direction and target.
void ai_stop_moving(npc* n);
