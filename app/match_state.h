#pragma once
// The multiplayer match state that the world, physics and destruction read: network mode, host,
// game mode and which copy simulates an object. The multiplayer layer writes it; it lives here so
// that every folder below the multiplayer one can read it.

#include <cstdint>

class object;

struct multi_match_state {
  uint8_t network_mode = 0;  // 0 single player, 1 networked client-server match
  uint8_t host = 0;          // 1 on the host
  int8_t game_mode = -1;     // the match's game mode, -1 none
  uint8_t party = 0;         // 1 in the local party mode
};

extern multi_match_state g_multi_match;

// Replication byte bits of an object.
constexpr uint8_t REPLICATION_REPLICATED = 0x2;
constexpr uint8_t REPLICATION_OWNED_HERE = 0x4;

inline bool multi_match_active() { return g_multi_match.network_mode != 0; }
inline bool multi_is_host() { return g_multi_match.host != 0; }

// MINIMAL: the multiplayer modes subsystem: the match layer; the mode and party flag are what the
// state above holds (set by tests), and every object is simulated here.
int multi_mode_current();
bool multi_party_mode_active();
bool multi_object_is_local(const object* obj);
// MINIMAL: the multiplayer networking subsystem: host migration; the state is always 0 (none).
int multi_host_migration_state();
// MINIMAL: the multiplayer networking subsystem: the replication of objects leaving the world; the
// match layer never takes charge of one (false), so the physics layer handles it as outside a
// match.
bool multi_object_left_world(object* obj);
