#pragma once
// The named story characters: seven character names whose humans the scripts find by name (the
// function get_npc_by_name). Each frame a name keeps its human while he is a non-player character
// in the world, and a name without one takes the first human of the world's list whose character
// type has that name.

#include <cstdint>

constexpr int SCRIPT_STORY_CHARACTERS = 7;

void script_story_characters_refresh();
// The handle held for the name (any case), -1 when the name is not a story character's or no
// human holds it.
uint32_t script_story_character_find(const char* name);
// Every entry back to no human (level end).
void script_story_characters_clear();
