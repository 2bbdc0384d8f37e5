#pragma once
// Despawning: an npc asks to be removed by setting its `despawn_requested` flag; the despawn goals
// and actions then ask whether it may vanish now (far enough from the local player, or out of
// view) and remove it, or the vehicle it sits in, with a fade-out.

#include <cstdint>

struct npc_ai_info;

constexpr uint32_t NPC_F2_DESPAWN_REQUESTED = 0x4000;  // word 2 bit 14
constexpr uint32_t NPC_F1_FLEE_PRONE = 0x40;           // word 1 bit 6
constexpr int32_t AI_DESPAWN_DEADLINE_GRACE_MS = 30000;
constexpr float AI_DESPAWN_OFF_SCREEN_SQUARED = 400.0f;           // 20 m
constexpr float AI_DESPAWN_ON_SCREEN_FOOT_SQUARED = 2500.0f;      // 50 m
constexpr float AI_DESPAWN_ON_SCREEN_VEHICLE_SQUARED = 10000.0f;  // 100 m
constexpr int32_t AI_DESPAWN_FADE_OFF_SCREEN_MS = 2000;
constexpr int32_t AI_DESPAWN_FADE_ON_SCREEN_MS = 500;

// The distance rule: beyond 20 m off screen, else beyond 100 m in a vehicle or 50 m on foot.
bool ai_despawn_far_enough(float distance_squared, bool off_screen, bool in_vehicle);
// Whether the npc may vanish now; `off_screen` says whether it (or its vehicle) is out of view.
bool ai_despawn_allowed(npc_ai_info* info, bool* off_screen);
// Removes the npc (or, seated, its vehicle) with a fade of 2000 ms off screen, 500 ms on screen.
void ai_despawn(bool off_screen, npc_ai_info* info);
// True at once while a removal runs; otherwise removes when forced or allowed.
bool ai_try_despawn(npc_ai_info* info, bool force);
bool ai_despawn_in_progress(const npc_ai_info* info);
