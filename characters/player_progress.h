#pragma once
// The player's progress block (`player_meta_data`): buying and granting upgrades with salvage,
// the unlock chains, the fresh-game state, the announce and view masks, the saved block, the play
// time, the district the player was last counted in, and what the sledgehammer, armour and jetpack
// upgrades put on the player (the special material effect, the armour items, the straps).

#include <cstddef>
#include <cstdint>

#include "app/statistics.h"
#include "characters/player.h"

class cfile;
struct byte_writer;
struct upgrade_level;

// Answers of upgrade_purchase.
enum upgrade_purchase_result {
  UPGRADE_BAD = 1,          // bad index or row, or no further level
  UPGRADE_UNAVAILABLE = 2,  // the next level is not available
  UPGRADE_NO_SALVAGE = 3,   // not enough salvage
  UPGRADE_NOT_GRANTED = 4,  // a grant of a level with a price, or no local player
  UPGRADE_BOUGHT = 5,
};

constexpr int UPGRADE_MISSION_WEAPON = 15;  // its purchase may open the district's mission
constexpr int UPGRADE_SLEDGEHAMMER = 19;
constexpr int UPGRADE_SAVED_NO_TERRITORY = 32;  // records saved when no territory is selected
constexpr int UPGRADE_RECORD_BYTES = 8;
constexpr int PROGRESS_METRICS_DISTRICT_LEFT = 10;
constexpr int PROGRESS_METRICS_UPGRADE = 11;
constexpr int PROGRESS_VOICE_LINE_DEFAULT = 106;
constexpr int PROGRESS_EFFECT_HANDLES = 16;

// The saved block: salvage, finds, the raw upgrade records, the statistics block, the district and
// the play times.
constexpr size_t PROGRESS_STATS_BYTES = 2 + static_cast<size_t>(STAT_ROW_COUNT) * 5;
constexpr size_t PROGRESS_BLOCK_BYTES = 12 + PLAYER_UPGRADES * UPGRADE_RECORD_BYTES + PROGRESS_STATS_BYTES + 16;
constexpr size_t PROGRESS_BLOCK_BYTES_NO_TERRITORY =
    12 + UPGRADE_SAVED_NO_TERRITORY * UPGRADE_RECORD_BYTES + PROGRESS_STATS_BYTES + 16;

// A saved block read into native values; nothing reaches the player until the whole block is read.
struct progress_saved {
  int32_t salvage = 0;
  int32_t mining_finds = 0;
  int32_t crate_finds = 0;
  int record_count = 0;  // PLAYER_UPGRADES, or UPGRADE_SAVED_NO_TERRITORY
  player_upgrade_record upgrades[PLAYER_UPGRADES];
  uint8_t stats[PROGRESS_STATS_BYTES] = {};
  uint32_t district_hash = 0;
  uint32_t district_entered_ms = 0;
  uint32_t play_time_ms = 0;
  uint32_t play_time_at_death = 0;
};

// What the progress block asks of the subsystems above the characters. Every default is the
// neutral answer. The mission scripts, the voice lines and the HUD's weapon cabinet answer through
// their services tables.
struct progress_hooks {
  // Replaces the melee weapon of inventory slot 3 by the named hammer (selected when the old one
  // was held).
  void (*hammer_replace)(player* p, const char* hammer);
  // Creates the named item at the player, attached in the given slot; false when it cannot.
  bool (*attach_item)(player* p, const char* item, int slot);
  // Whether an item is attached in the armour slot.
  bool (*has_armour)(const player* p);
  // Marks the straps item of the jetpack slot moved so its attachment is placed again.
  void (*refresh_straps)(player* p);
  // The material effect of the named hammer's item info, -1 none.
  int32_t (*hammer_effect)(const char* hammer);
  // Adds the effect to the player's rig and attachments (up to the handle count) and to the body;
  // removes them all. Handles answer -1 when none was made.
  int (*effect_add)(player* p, int32_t effect, int32_t* handles, int capacity, int32_t* body_handle);
  void (*effect_remove)(player* p, int32_t* handles, int capacity, int32_t* body_handle, bool keep_body);
  // The after-load steps of the other subsystems: the hub's post-load step, every weapon of the
  // local player refilled, streamed building pieces compared with the play times.
  void (*after_load)(player_meta_data* block);
  // The name of the district the local player stands in ("" none), and the name checksum of the
  // world's district whose name has that hash (0 when none has).
  const char* (*district_name)();
  uint32_t (*district_checksum)(uint32_t name_hash);
};
progress_hooks& progress_hooks_get();
void progress_hooks_reset();

// Attachment slots the upgrades use.
constexpr int PROGRESS_SLOT_ARMOUR = 1;
constexpr int PROGRESS_SLOT_JETPACK = 2;

int upgrade_purchase(player_meta_data* block, int index, bool grant, bool ignore_cost);
void upgrade_unlock_level(player_meta_data* block, int index, int level);
void upgrades_init(player_meta_data* block);
// Counters and play times 0, the upgrade records initialised.
void player_meta_reset(player_meta_data* meta);
void upgrades_announce_available(player_meta_data* block);
// -1 marks every upgrade.
void upgrades_mark_viewed(player_meta_data* block, int index);
bool upgrade_next_level_unannounced(const player_meta_data* block, int index);
bool upgrade_next_level_unviewed(const player_meta_data* block, int index);
const upgrade_level* upgrade_next_level_record(const player_meta_data* block, int index);
// The Value of the block's current level of an upgrade, 0 when none.
uint8_t upgrade_block_value(const player_meta_data* block, int index);
void upgrades_restore_cabinet(player_meta_data* block);

// The saved block: all 39 records, or the first 32 when no territory is selected.
bool progress_block_write(const player_meta_data* block, bool all_records, byte_writer& out);
// Reads a block of either size; any other size is refused with a message.
bool progress_block_parse(const uint8_t* data, size_t size, progress_saved* out);
// Takes a read block into the player's (records beyond the saved ones keep their state), then the
// after-load steps.
void progress_block_apply(player_meta_data* block, const progress_saved& saved);
bool progress_block_save(const player_meta_data* block, cfile* file);
// `size` is the section's body size.
bool progress_block_load(player_meta_data* block, cfile* file, size_t size);
// Whether a territory is selected (the saved block then holds every upgrade record).
bool progress_territory_selected();

void progress_block_count_play_time(player_meta_data* block, float frame_seconds);
void progress_block_track_district(player_meta_data* block);
// After the upgrade screen closes: whether an upgrade of index 15 was bought since the last call.
bool upgrade_check_mission_unlock();

void player_set_special_effect(player* p, bool on);
void player_apply_material_effect(player* p, int32_t effect);
bool player_remove_effects(player* p);
void player_refresh_body_effect(player* p);
void player_refresh_jetpack_straps(player* p);
void player_create_armour(player* p, int level);

// The local player's current level of an upgrade, -1 without a local player (the upgrade queries'
// source).
int player_upgrade_level(int index);
