#pragma once
// The AI's services for mission scripts and activities: priority targets, vehicles that NPCs may not
// use, the ride-only-with-the-player switch, scripted animations and behaviours, bringing the
// companion to the player, and the friendly-fire re-arm after the team attitudes change. Until the
// mission scripts exist each script function is also a console command.

#include <cstdint>

#include "world/object_handle.h"

class human;

constexpr uint32_t AI_HUMAN_F0_PRIORITY_TARGET = 0x800;         // word 0 bit 11
constexpr uint32_t AI_NPC_F1_RIDE_ONLY_WITH_PLAYER = 0x200000;  // word 1 bit 21
constexpr int32_t AI_SCRIPT_ANIMATION_FIRST = 322;
constexpr int32_t AI_SCRIPT_ANIMATION_LAST = 982;
constexpr int32_t AI_SCRIPTED_TURN_TO_PLAYER = -2;
constexpr int32_t AI_SCRIPTED_PLAY_IN_PLACE = -3;
constexpr int32_t AI_SCRIPTED_MODE_MAX = 10;
constexpr int AI_COMPANION_EVENT_MAX = 128;
constexpr float AI_COMPANION_NEAR_SQUARED = 100.0f;  // 10 m
constexpr int32_t AI_COMPANION_ARRIVAL_ACTIONS[2] = {959, 960};

// A human, vehicle or squad gets or loses its priority-target flag; false for anything else.
bool ai_set_priority_target(object_handle handle, bool on);
// The human's flag, else its vehicle's, else (an npc) its squad's.
bool ai_is_priority_target(const human* h);
bool vehicle_set_usable_by_npcs(object_handle handle, bool usable);
// Bits of the vehicle flag word a squad writes, in that word's numbering: 15 the priority target and
// 17 not usable by NPCs land on the vehicle's own flags (the ones the mission commands above set);
// the squad's bits 0 and 7 (released) are kept by no flag of the vehicle and nothing tests them.
constexpr uint32_t SQUAD_VEHICLE_PRIORITY_TARGET = 1u << 15;
constexpr uint32_t SQUAD_VEHICLE_NOT_USABLE = 1u << 17;
bool vehicle_set_squad_flags(object_handle handle, uint32_t bits, bool on);
// The vehicle's flag and each mounted turret's.
bool vehicle_set_turrets_usable_by_npcs(object_handle handle, bool usable);
// Only for an npc whose team is not unfriendly toward team 0.
bool npc_set_only_ride_with_player(object_handle handle, bool on);
// An npc plays an animation action (322 to 982), turning to the player first when asked.
bool ai_script_play_animation(object_handle handle, int32_t action, bool turn_to_player);
// Stores the scripted behaviour (modes 0 to 10) and asks for a replan.
bool ai_set_scripted_behaviour(object_handle handle, int32_t mode, object_handle object, int32_t value,
                               int32_t value_2);
// The protected companion comes to the player's side, at the nearest companion dummy (kind 10).
void ai_bring_companion_to_player(int event_value);
// After a change of the team attitudes: every npc of the team has its friendly-fire tally re-armed
// and a replan requested.
void ai_team_refresh_friendly_fire(int team);

// The console forms of the script functions ("set_priority_target NAME 1" and the rest).
bool ai_script_console_register();
