/*
 * Holds the shared match state; two queries read it, the other three return fixed answers.
 */
#include "app/match_state.h"

multi_match_state g_multi_match;

int multi_mode_current() { return g_multi_match.game_mode; }

bool multi_party_mode_active() { return g_multi_match.party != 0; }

bool multi_object_is_local(const object*) { return true; }

int multi_host_migration_state() { return 0; }

bool multi_object_left_world(object*) { return false; }
