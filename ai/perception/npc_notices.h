#pragma once
// What non-player characters are told by the weapons: a round passed them.

#include "world/object_handle.h"

class object;

// missing: the AI's reaction to a round's flyby; the notice is counted for the character's handle.
void npc_notice_round_flyby(object* npc, object_handle shooter);
int npc_flyby_notices();
object_handle npc_flyby_last_notified();
void npc_notices_clear();
