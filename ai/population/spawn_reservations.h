#pragma once
// Spawn reservation groups: 16 groups through which the game's spawners claim room for their types
// in the spawn type sets. Group g is user g of the sets, holds at most its count of types (both
// sets together) and belongs to at most one owner (0 free; 17 the world state's population, 18 its
// reinforcements, 20 the ambient army events, 21 the mission system). A package's levels use a
// second bank with other counts. Group 0 stands for no group: every reservation in it fails.

#include <cstdint>

#include "base/timestamp.h"

struct character_info;
struct vehicle_info;

constexpr int SPAWN_RESERVATION_GROUPS = 17;  // group 0 and 1..16
constexpr int SPAWN_RESERVATION_OWNER_MAX = 21;
constexpr int SPAWN_RESERVATION_OWNER_POPULATION = 17;
constexpr int SPAWN_RESERVATION_OWNER_REINFORCEMENTS = 18;
constexpr int SPAWN_RESERVATION_OWNER_ARMY_EVENTS = 20;
constexpr int SPAWN_RESERVATION_OWNER_MISSIONS = 21;
constexpr int SPAWN_RESERVATION_LIST_GROUP = 7;
constexpr int SPAWN_RESERVATION_PLAYER_VEHICLE = 10;

struct spawn_reservation_group {
  int32_t user = 0;
  uint32_t user_mask = 1;
  int32_t count = 0;
  int32_t owner = 0;
  timestamp changed;
};

// The bank follows the loaded world's package (-1 the base game); tests set it directly.
void spawn_reservations_set_package(int package);
// World load: every group of both banks free and stamped now.
void spawn_reservations_reset();

spawn_reservation_group* spawn_reservation_group_get(int index);
int spawn_reservation_used(const spawn_reservation_group* group);
int spawn_reservation_remaining(const spawn_reservation_group* group);
int spawn_reservation_available(int index, int owner);
int spawn_reservation_used_if_shared(int index);
bool spawn_reservation_human_type(const character_info* type, int index, int owner);
bool spawn_reservation_claim_human_type(const character_info* type, int index, int owner);
bool spawn_reservation_human_from_list(int owner, const character_info* const* types, int count);
bool spawn_reservation_claim_human_from_list(const character_info* const* types, int count, int owner);
bool spawn_reservation_vehicle_type(const vehicle_info* type, int index, int owner);
bool spawn_reservation_claim_vehicle_type(const vehicle_info* type, int index, int owner);
bool spawn_reservation_vehicle_from_list(int index, int owner, const vehicle_info* const* types, int count);
bool spawn_reservation_claim_vehicle_from_list(const vehicle_info* const* types, int count, int owner, int index);
void spawn_reservation_release(int owner, int index);
bool spawn_reservation_human_type_held(int index, const character_info* type);
bool spawn_reservation_player_vehicle_held(const vehicle_info* type);
bool spawn_reservation_take_player_vehicle(const vehicle_info* type);
