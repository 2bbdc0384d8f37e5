#pragma once
// The player's interaction kinds that activities offer (13 to 16 and 18,
// characters/player_interaction_state.h): the interaction scan asks each kind for its candidate and
// the candidate's action starts the activity. Each kind is answered by the type that offers it,
// which fills its entry here; a kind no type fills offers nothing and starts nothing.

#include <cstdint>

#include "base/object_handle.h"

class player;
struct interaction_candidate;

struct activity_interaction {
  // The kind's best candidate for the player (false: none).
  bool (*candidate)(player* p, interaction_candidate* out) = nullptr;
  // Whether the target can start now, and with `execute` the start itself.
  bool (*start)(player* p, object_handle target, bool execute) = nullptr;
};

// Fills a kind's entry; false for a kind that is not an activity's.
bool activity_interaction_set(int32_t kind, const activity_interaction& entry);
// Every kind empty again.
void activity_interaction_reset();

// The characters' two questions (activity_services.activity_candidate and activity_start). A
// candidate carries its kind; one without an action of its own gets the kind's start as its
// action. Both answer false in a multiplayer match and for a kind no type fills.
bool activity_interaction_candidate(player* p, int32_t kind, interaction_candidate* out);
bool activity_interaction_start(player* p, int32_t kind, object_handle target, bool execute);
