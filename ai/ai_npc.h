#pragma once
// The AI's entry points the game calls: once a frame the frame update (before the think pass) and
// the pre-pass, for every active non-player character the replan check and then the think call,
// at world load the level reset; and the services the characters ask of a character's AI record.

#include "world/object_handle.h"

class npc;
class object;
struct npc_ai_info;

// ---- per frame and per world ----
// Budgets, the combat layer's per-frame list, queue ageing, then the other AI parts' frame hooks.
void ai_frame_update();
// Told as each of the frame update's coordination steps ("searches", "follow groups") begins and
// ends, so the benchmarks can time them apart from the rest of the update; the game installs
// none. Null removes it.
using ai_frame_step_watch = void (*)(const char* step, bool begun);
void ai_frame_step_watch_set(ai_frame_step_watch watch);
// Consumes the team-refresh request: dead characters are counted, living ones of the army (or
// targeting it) asked for a new plan.
void ai_pre_pass();
// Both queues empty, the behaviours' pools cleared, the attack slots reset.
void ai_level_reset();

// ---- per character ----
void ai_npc_check_replan(npc_ai_info* info);
void ai_npc_think(npc_ai_info* info);

// ---- services of a character's record ----
void ai_npc_init(npc_ai_info* info, npc* owner);
// A living character streamed out: it lets go of everything it holds.
void ai_npc_stand_down(npc_ai_info* info);
bool ai_npc_leave_squad(npc_ai_info* info);
// The combat alert: the combat timer's time left while it runs, 0 otherwise.
int ai_npc_combat_alert(const npc_ai_info* info);
// Asks the planner for a replan and a re-evaluation (unless a replan is already requested).
void ai_npc_mark_reevaluate(npc_ai_info* info);
void ai_npc_request_replan(npc* n);
// The reset of a character whose record is reached from its object (the physics layer's call).
void ai_npc_reset_object(object* obj);
// A team change: a pending reaction is dropped and a new plan asked for.
void ai_refresh_player_reaction(npc_ai_info* info, npc* n);

// missing: the combat behaviours' per-frame list of character handles; it is only emptied each
// frame (its count and the call counter back at 0).
void ai_combat_frame_list_clear();
int ai_combat_frame_list_count();

// Replans granted in the frame with the most since the last clear (for the demo's checks).
int ai_replans_granted_most();
void ai_replans_granted_most_clear();
