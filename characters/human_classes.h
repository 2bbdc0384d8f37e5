#pragma once
// The object classes of the characters: the class pools of "npc" and "player" (characters/npc.h,
// player_pool.h) put in place of the world's generic ones.

// Puts the class pools of "npc" and "player" in place of the world's generic ones (before the
// world's classes register); each object taken is entered among the humans in play.
bool human_classes_install();
