#pragma once
// What single-player play earns besides upgrades: the mining and supply-crate (or war-totem) finds
// of broken building pieces, counted in the progress block, announced and recorded; and the
// per-frame play statistics of the local player.

#include <cstdint>

#include "world/object_handle.h"

class player;
class player_meta_data;

constexpr int32_t FINDS_MINING_MAX = 300;
constexpr int32_t FINDS_CRATES_MAX = 250;
constexpr int32_t FINDS_TOTEMS_MAX = 4;
constexpr int FINDS_METRICS_EVENT = 9;  // the destruction metrics record
constexpr uint32_t FINDS_KIND_MINING = 2;
constexpr uint32_t FINDS_KIND_CRATE = 3;

// Statistics rows the finds and the play statistics update.
constexpr int STAT_MINING_FINDS = 60;
constexpr int STAT_CRATE_FINDS = 65;
constexpr int STAT_PLAY_TIME = 88;
constexpr int STAT_PLAY_TIME_DIFFICULTY_1 = 89;  // 89..91 by difficulty level 1..3
constexpr int STAT_TIME_ON_FOOT = 92;
constexpr int STAT_TIME_IN_VEHICLE = 93;
constexpr int STAT_TIME_IN_MISSION = 94;
constexpr int STAT_TIME_IN_ACTIVITY = 95;
constexpr int STAT_DISTANCE_ON_FOOT = 96;
constexpr int STAT_DISTANCE_IN_VEHICLE = 97;

// What the finds ask of the subsystems above the characters; every default does nothing. The HUD
// and the mission scripts answer through their services tables.
struct finds_hooks {
  // The content setting "Replace_crates_with_totems". No content carries the setting, and nothing
  // says where it is read: the default keeps crates crates.
  bool (*crates_are_totems)();
  // The position of a destroyed piece; false when it no longer resolves.
  bool (*piece_position)(object_handle piece, float xyz[3]);
};
finds_hooks& finds_hooks_get();
void finds_hooks_reset();

void player_on_mining_find(player_meta_data* block, object_handle piece);
void player_on_supply_crate_find(player_meta_data* block, object_handle piece);
// Kind 2 (mining) or 3 (crate): the destruction metrics record of a find; its handle or -1.
int destruction_metrics_record(uint32_t kind, const float xyz[3]);
void player_update_play_statistics(player* p);
