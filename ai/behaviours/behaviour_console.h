#pragma once
// The console forms of the scripts' custom behaviour and despawn functions, until the mission
// scripts exist: "turn_and_play_animation NPC TARGET ACTION", "human_look_at_start NPC TARGET
// [ATTENTIVE]", "human_look_at_stop NPC" and "npc_despawn NPC [DEADLINE_MS]" ("play_animation" is
// the script services' own). A character or target is named by its object name, "player" or its
// handle number.

#include <cstdint>

class npc;
class object;

// The object a console word names (null when none does).
object* behaviour_console_object(const char* word);
// The animation action a console word names: its number (322..982) or its action name; -1 for
// anything else.
int32_t behaviour_console_animation(const char* word);
// The non-player character with an AI record the first argument names (with `spawn`, also the one
// the npc spawn node it names spawns), or null with the usage (or the reason) in the message
// buffer; `needed` is the argument count the command takes at least.
npc* behaviour_console_npc(const char* usage, int needed, bool spawn = false);
// "NAME: done" or "NAME: refused" in the message buffer.
void behaviour_console_answer(const char* name, bool done);
// A whole number in any base, or false.
bool behaviour_console_number(const char* word, long long* out);
// Registers the commands (a second call does nothing).
bool behaviour_console_register();
