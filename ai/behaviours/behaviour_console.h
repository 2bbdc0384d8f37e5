#pragma once
// The console forms of the scripts' custom behaviour and despawn functions, until the mission
// scripts exist: "turn_and_play_animation NPC TARGET ACTION", "human_look_at_start NPC TARGET
// [ATTENTIVE]", "human_look_at_stop NPC" and "npc_despawn NPC [DEADLINE_MS]" ("play_animation" is
// the script services' own). A character or target is named by its object name, "player" or its
// handle number.

#include <cstdint>

class object;

// The object a console word names (null when none does).
object* behaviour_console_object(const char* word);
// The animation action a console word names: its number (322..982) or its action name; -1 for
// anything else.
int32_t behaviour_console_animation(const char* word);
// Registers the commands (a second call does nothing).
bool behaviour_console_register();
