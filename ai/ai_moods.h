#pragma once
// Civilian moods (the animation variants a frightened, wounded or curious civilian walks with),
// animation overrides and the knock-down questions the civilian behaviours ask.

#include <cstdint>

struct npc_ai_info;

constexpr int AI_MOODS = 12;
constexpr int AI_MOOD_NONE = -1;
constexpr int32_t AI_KNOCKED_DOWN_RECENT_MS = 10000;

// The mood's priority (moods 0 to 11); -1 outside the table (mood 11 is never taken).
int ai_civilian_mood_priority(int mood);
// Sets a civilian's mood when its priority is above 0 and strictly above the current one's (or
// either is -1); the same mood answers true. Answers whether the mood is now set.
bool ai_civilian_set_mood(int mood, npc_ai_info* info);
// A wounded civilian's mood by the hit kind, below the tweak's health percentage.
void ai_civilian_wounded_mood(int kind_index, npc_ai_info* info, int hit_kind);
// Applies an override set (-1 to 11) that differs from the current one; whether it is current now.
bool ai_set_animation_override(int override_set, npc_ai_info* info);
bool ai_knocked_down_recently(const npc_ai_info* info);
bool ai_civilian_knocked_down(const npc_ai_info* info);
