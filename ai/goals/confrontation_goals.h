#pragma once
// The confrontation, taunt and gawk goals: soldiers of the army confront, threaten and beat
// civilians and watch their squad mates do it; vururedos and soldiers taunt civilians, enemies and
// the player; bystanders gawk at wrecks. Each goal's evaluation, planning check and adoption are
// installed into the goal table's slots. The selection rules are
// ai/civilian/threaten_actions.h's, the shared timers ai/civilian_selection.h's.

class human;
class npc;

// Installs the eight goals' operations into the goal table (ai/planner/goal_table.h).
void ai_confrontation_goals_install();

// The civilian a soldier confronts: among its noticed "unfriendly" humans, the player at once,
// else the first one; null when none.
human* ai_civilian_to_confront(npc* n);
