#include "multi/multi_match.h"

multi_match_state g_multi_match;

int multi_mode_current() { return -1; }

bool multi_party_mode_active() { return false; }

bool multi_object_is_local(const object*) { return true; }
