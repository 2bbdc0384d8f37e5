#pragma once
// The player's two ally squads: allied fighters (the first squad) and friendly characters of the
// activities (the second) who join when recruited, follow the player, and drop out when they die,
// are left far behind or are dismissed; with the distance check's warnings and messages and the
// members' map icons. The map, the script events and the AI answer through their services tables
// (character_ui_services, character_script_services, character_ai_services).

#include <cstdint>

#include "world/object_handle.h"

class npc;
class player;

constexpr int SQUAD_MEMBERS_MAX = 4;
constexpr float SQUAD_CAUGHT_UP_SQ = 5625.0f;      // 75 m
constexpr float SQUAD_WARN_SQ = 10000.0f;          // 100 m
constexpr float SQUAD_WARN_STANDING_SQ = 8100.0f;  // 90 m while a warning stands
constexpr float SQUAD_LEFT_BEHIND_SQ = 15625.0f;   // 125 m
constexpr int SQUAD_SCRIPT_EVENT_JOINED = 31;

// Member bits: npc_flags word 0 on joining, word 1 for the distance check.
constexpr uint32_t NPC_F0_IN_PLAYER_SQUAD = 0x1;
constexpr uint32_t NPC_F1_ANNOUNCED = 0x400000;
constexpr uint32_t NPC_F1_CAUGHT_UP = 0x800000;
constexpr uint32_t NPC_F1_BEHIND_WARNED = 0x1000000;

// MINIMAL: the squad objects and the "player_ally_squad" definition of the AI are not built; the
// local player's two squads are records of this module (capacity 4, no spawn position, no
// reservation).
struct ally_squad {
  bool exists = false;
  int capacity = SQUAD_MEMBERS_MAX;
  int count = 0;
  object_handle members[SQUAD_MEMBERS_MAX] = {OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE,
                                              OBJECT_HANDLE_NONE};
};

// The squad `which` (0 first, 1 second) of the local player; null before it is created.
ally_squad* player_ally_squad(int which);
void player_create_ally_squads();
bool player_ally_squad_has_room(const player* p);
void player_ally_squad_add(player* p, npc* member);
void player_ally_squad_add_second(player* p, npc* member);
void player_ally_squad_remove(player* p, npc* member);
void player_ally_squad_remove_second(player* p, npc* member);
void player_ally_died(player* p, npc* member);
void ally_squad_refresh_map_icons(int which);
void player_ally_squad_refresh_icons_second(player* p, object_handle character);
void player_ally_squads_dismiss(player* p);
void player_ally_squads_update(player* p);
bool player_ally_squad_check_distances(player* p, int which);
void player_ally_squads_replan(player* p);
// Formats the message with the member's name (a VIP's) or the default name into the thread's
// message text, and answers it.
const char* ally_format_message(const npc* member, const char* format, const char* default_name);
// Whether the character belongs to one of the player's squads.
bool player_squad_has_member(const npc* member);
// Forgets both squads (world unload and tests).
void player_ally_squads_clear();
