#pragma once
// The morale and the control of the district a non-player character stands in, as three levels:
// what the look controllers, the chatter and the boarding lines ask.

constexpr float AI_MORALE_LOW = 0.2f;
constexpr float AI_MORALE_HIGH = 0.5f;

struct npc_ai_info;

// -1 without a district (or a maximum not above 0); else 0, 1 or 2 by the ratio to the maximum.
int ai_district_morale_level(const npc_ai_info* info);
int ai_district_control_level(const npc_ai_info* info);
