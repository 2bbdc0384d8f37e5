#pragma once
// The player's two ally squads: allied fighters (the first squad) and friendly characters of the
// activities (the second) who join when recruited, follow the player, and drop out when they die,
// are left far behind or are dismissed; with the distance check's warnings and messages and the
// members' map icons. The map, the script events and the AI answer through their services tables
// (interface_services, script_services, character_ai_services).

#include <cstdint>

#include "world/object_handle.h"

class npc;
class object_squad;
class player;
struct squad_definition;

constexpr int ALLY_SQUAD_MEMBERS_MAX = 4;
constexpr float SQUAD_CAUGHT_UP_SQ = 5625.0f;      // 75 m
constexpr float SQUAD_WARN_SQ = 10000.0f;          // 100 m
constexpr float SQUAD_WARN_STANDING_SQ = 8100.0f;  // 90 m while a warning stands
constexpr float SQUAD_LEFT_BEHIND_SQ = 15625.0f;   // 125 m
constexpr const char* PLAYER_ALLY_SQUAD_DEFINITION = "player_ally_squad";

// Member bits: npc_flags word 0 on joining, word 1 for the distance check.
constexpr uint32_t NPC_F0_IN_PLAYER_SQUAD = 0x1;
constexpr uint32_t NPC_F1_ANNOUNCED = 0x400000;
constexpr uint32_t NPC_F1_CAUGHT_UP = 0x800000;
constexpr uint32_t NPC_F1_BEHIND_WARNED = 0x1000000;

// The two squads are squad objects of the "player_ally_squad" definition, owned by the local
// player (its `ally_squads` handles); this module keeps the player's side of them.
// The squad `which` (0 first, 1 second) of the local player; null before it is created.
object_squad* player_ally_squad(int which);
// Spawns one ally squad of the definition at the player, owned by it; none without either.
object_handle player_spawn_ally_squad(const squad_definition* definition, player* p);
// The local player's two squads (none while the definition table is not loaded).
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
// Destroys both squad objects of the local player (its detach and the tests).
void player_ally_squads_clear();
// The player's two squad handles (the squads' question); false for a player without them.
bool player_ally_squads_of(object_handle player, object_handle out[2]);
// A member of the player's squad `which` was lost (died): the player's handling of it.
void player_ally_member_lost(object_handle player, int which, object_handle member);
