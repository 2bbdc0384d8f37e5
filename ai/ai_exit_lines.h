#pragma once
// The AI's lines of the game's exit summary, printed as the level goes: the planning AI and the
// navigation, the cover searches, the combat and civilian behaviours, the vehicle steps, the
// reactions, the chases, the vehicle crews, the scripted behaviours and the captives. A line whose
// counts are all zero is left out, except the first.

void ai_exit_line();
void ai_cover_search_exit_line();
void ai_combat_behaviour_exit_line();
void ai_vehicle_steps_exit_line();
void ai_reactions_exit_line();
void ai_chases_exit_line();
void ai_vehicle_crews_exit_line();
void ai_scripted_behaviour_exit_line();
void ai_captives_exit_line();
