/*
 * Moves a player's upgrade levels, masks, salvage and play times through purchase, unlock, save
 * and load. An upgrade's next level is its current level plus one, and bit n of each mask stands
 * for level n. Unlocking sets an available bit and then tries a free grant; a purchase raises the
 * level, runs its effects and may unlock further upgrades, so the two call each other. Loading
 * parses into a separate structure first and applies it only when that succeeds. Item, effect and
 * district work goes through the hook table, and purchases need a local player to exist.
 */
#include "characters/player_progress.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/gameflow.h"
#include "app/metrics.h"
#include "app/telemetry.h"
#include "app/upgrades.h"
#include "base/byte_stream.h"
#include "base/cfile.h"
#include "base/clock.h"
#include "base/hash.h"
#include "base/hook_table.h"
#include "base/message.h"
#include "characters/player.h"
#include "characters/player_metrics.h"
#include "services/audio_services.h"
#include "services/interface_services.h"
#include "services/script_services.h"
#include "world/level/level_start.h"
#include "world/object.h"

namespace {

constexpr int ARMOUR_MAX_LEVEL = 2;
// Indexed by upgrade index minus UPGRADE_SLEDGEHAMMER, so the order must follow the three hammer
// upgrades.
constexpr const char* HAMMERS[3] = {"golden_hammer", "sledge_upgrade_1", "sledge_upgrade_2"};

void no_hammer(player*, const char*) {}
bool no_item(player*, const char*, int) { return false; }
bool no_armour(const player*) { return false; }
void no_straps(player*) {}
// Effect handles use -1 for none, so the neutral answer cannot be 0.
int32_t no_effect(const char*) { return -1; }
int no_effect_add(player*, int32_t, int32_t*, int, int32_t*) { return 0; }
void no_effect_remove(player*, int32_t*, int, int32_t*, bool) {}
void no_after_load(player_meta_data*) {}
const char* no_district() { return ""; }
uint32_t no_district_checksum(uint32_t) { return 0; }

// Filled by position: the entries must stay in the order of the fields of progress_hooks.
constexpr progress_hooks HOOK_DEFAULTS{
    no_hammer,     no_item,          no_armour,     no_straps,   no_effect,
    no_effect_add, no_effect_remove, no_after_load, no_district, no_district_checksum};
progress_hooks g_hooks = HOOK_DEFAULTS;

// Set when the mission weapon reaches level 1, and cleared by upgrade_check_mission_unlock, which
// passes the news on to the scripts.
bool g_mission_check_pending = false;

// The local player: purchases need one, and its effects land on it.
player* local() { return player_from_handle(local_player_handle()); }

// Null for an index out of range, so callers test the row instead of repeating the range check.
const upgrade_row* row_of(int index) { return index >= 0 && index < PLAYER_UPGRADES ? upgrade_row_at(index) : nullptr; }

// The record's next level, when the row has it and it is a mask bit.
int next_level(const player_meta_data* block, int index) { return block->upgrades[index].level + 1; }

uint32_t run_elapsed_ms() {
  return static_cast<uint32_t>(timer_get_time(1000) - metrics_run_state_current.run_start_ms);
}

// Without a local player the position is reported as the origin.
void position_of_local(float xyz[3]) {
  const player* p = local();
  xyz[0] = p ? p->position.x : 0.0f;
  xyz[1] = p ? p->position.y : 0.0f;
  xyz[2] = p ? p->position.z : 0.0f;
}

int metrics_upgrade_bought(int index, int level) {
  const metrics_run_state& run = metrics_run_state_current;
  // The values are gathered into locals of exact width, because each one is added by address and
  // byte count. The sequence of add calls sets the order of the values in the record.
  const uint32_t run_id = run.run_id, elapsed = run_elapsed_ms(), context = telemetry_player_context();
  const uint8_t upgrade = static_cast<uint8_t>(index), new_level = static_cast<uint8_t>(level);
  const uint8_t liberation = telemetry_liberation_percent(), territory = telemetry_territory_difficulty();
  const uint32_t locale = run.locale_id;
  const uint32_t loaded = static_cast<uint32_t>(timer_get_time(1000) - run.game_loaded_ms);
  float xyz[3];
  position_of_local(xyz);
  metrics_values r;
  r.add(&run_id, 4);
  r.add(&elapsed, 4);
  r.add(&upgrade, 1);
  r.add(&new_level, 1);
  r.add(&context, 4);
  r.add(&liberation, 1);
  r.add(&locale, 4);
  r.add(&territory, 1);
  r.add(&loaded, 4);
  r.add_position(xyz);
  return r.log(PROGRESS_METRICS_UPGRADE);
}

int metrics_district_left(const player_meta_data* block) {
  const metrics_run_state& run = metrics_run_state_current;
  const bool plain = game_is_plain_single_player();
  const uint32_t run_id = run.run_id, elapsed = run_elapsed_ms();
  const uint32_t district = g_hooks.district_checksum(block->district_hash);
  const uint32_t play_time = plain ? block->play_time_ms : 0;
  const uint8_t liberation = telemetry_liberation_percent(), territory = telemetry_territory_difficulty();
  const uint32_t locale = run.locale_id;
  // Measured in play time, not clock time: entered at 60000 with play time now 95000 gives 35000
  // ms. It therefore relies on district_entered_ms having been copied from play_time_ms.
  const uint32_t spent = block->play_time_ms - block->district_entered_ms;
  float xyz[3];
  position_of_local(xyz);
  metrics_values r;
  r.add(&run_id, 4);
  r.add(&elapsed, 4);
  r.add(&district, 4);
  r.add(&play_time, 4);
  r.add(&liberation, 1);
  r.add(&locale, 4);
  r.add(&territory, 1);
  r.add(&spent, 4);
  r.add_position(xyz);
  return r.log(PROGRESS_METRICS_DISTRICT_LEFT);
}

// Sledgehammers: the bought one replaces the others, in the records and in inventory slot 3.
void hammer_bought(player_meta_data* block, int index) {
  // Only the level of the other two hammers drops to 0; their masks stay. Buying index 20, for
  // example, clears 19 and 21 and hands over HAMMERS[1].
  const int first = UPGRADE_SLEDGEHAMMER;
  for (int other = first; other < first + 3; ++other)
    if (other != index) block->upgrades[other].level = 0;
  player* p = local();
  if (p) g_hooks.hammer_replace(p, HAMMERS[index - first]);
}

// Steps 7 to 12 of a purchase: what the new level brings.
void purchase_effects(player_meta_data* block, int index, int level, const upgrade_row& row, uint16_t price) {
  const upgrade_level& record = row.levels[level];
  // A level's chained unlock runs at one of two moments: here when chain_on_purchase is set,
  // otherwise in unlock_level as soon as the level becomes available.
  if (record.also_unlock != UPGRADE_NONE && record.chain_on_purchase)
    upgrade_unlock_level(block, record.also_unlock, record.also_unlock_level);
  if (row.type == UPGRADE_TYPE_WEAPON_UNLOCK && level == 1) {
    if (row.cabinet_weapon >= 0) interface_services_get().weapon_cabinet_unlock(row.cabinet_weapon);
    if (index == UPGRADE_MISSION_WEAPON) g_mission_check_pending = true;
  }
  // The price is the row's own, even when the cost was ignored, so a level that costs nothing is
  // neither logged nor announced by voice. The row's own line plays for levels up to 1 when it has
  // one; later levels use the default.
  if (price != 0) {
    metrics_upgrade_bought(index, level);
    audio_services_get().ally_voice_line(level > 1 || row.voice_line < 0 ? PROGRESS_VOICE_LINE_DEFAULT
                                                                         : row.voice_line);
  }
  if (index >= UPGRADE_SLEDGEHAMMER && index < UPGRADE_SLEDGEHAMMER + 3) hammer_bought(block, index);
  player* p = local();
  if (!p) return;
  if (index == UPGRADE_ARMOUR) player_create_armour(p, level);
  if (index == UPGRADE_JETPACK && level == 1) {
    g_hooks.attach_item(p, "Jetpack", PROGRESS_SLOT_JETPACK);
    // Armour already worn means the straps have to be placed again around it. In the opposite
    // order of purchase, player_create_armour does the refresh.
    if (block->upgrades[UPGRADE_ARMOUR].level > 0) player_refresh_jetpack_straps(p);
  }
}

// Unlocks of one call: a table whose chain loops back unlocks each upgrade once.
struct unlock_visit {
  // One bit per upgrade index, so the upgrade count must not exceed 64.
  uint64_t seen = 0;
};

void unlock_level(player_meta_data* block, int index, int level, unlock_visit& visit) {
  const upgrade_row* row = row_of(index);
  // An upgrade already seen in this call ends the recursion, which is what stops a chain such as A
  // to B to A.
  if (!row || (visit.seen & (1ull << index))) return;
  visit.seen |= 1ull << index;
  // A level outside the row sets no bit and follows no chain, but the grant below is still tried.
  if (level >= 0 && level < row->level_count && level < UPGRADE_LEVELS_MAX) {
    block->upgrades[index].available |= static_cast<uint16_t>(1u << level);
    const upgrade_level& record = row->levels[level];
    if (record.also_unlock != UPGRADE_NONE && !record.chain_on_purchase)
      unlock_level(block, record.also_unlock, record.also_unlock_level, visit);
  }
  // The chain is followed first, so upgrades further along it get their grant before this one. The
  // grant concerns the next level, which need not be the one just unlocked: at level 0, unlocking
  // level 2 sets bit 4, yet the purchase looks for bit 2 and answers UPGRADE_UNAVAILABLE.
  upgrade_purchase(block, index, true, false);
}

}  // namespace

HOOK_TABLE_DEFINE(progress_hooks, g_hooks, HOOK_DEFAULTS);

progress_hooks& progress_hooks_get() { return g_hooks; }
void progress_hooks_reset() { g_hooks = HOOK_DEFAULTS; }

// Buys exactly one level. The checks run from the row to the mask, the salvage and the local
// player, and nothing in the block changes until all have passed.
int upgrade_purchase(player_meta_data* block, int index, bool grant, bool ignore_cost) {
  const upgrade_row* row = row_of(index);
  if (!block || !row) return UPGRADE_BAD;
  const int level = next_level(block, index);
  if (level >= row->level_count) return UPGRADE_BAD;
  // The limit is tested before the shift, so a level without a mask bit counts as unavailable.
  if (level >= UPGRADE_LEVELS_MAX || !(block->upgrades[index].available & (1u << level))) return UPGRADE_UNAVAILABLE;
  const uint16_t price = upgrade_level_price(row->levels[level], false);
  // Tested ahead of the grant rule, so a grant of a priced level can also answer
  // UPGRADE_NO_SALVAGE.
  if (!ignore_cost && block->salvage < price) return UPGRADE_NO_SALVAGE;
  if (grant && upgrade_level_price(row->levels[level], true) != 0) return UPGRADE_NOT_GRANTED;
  if (!local()) return UPGRADE_NOT_GRANTED;
  // The check above keeps the difference from going negative here; the minimum caps what remains.
  if (!ignore_cost) block->salvage = std::min(block->salvage - price, PLAYER_SALVAGE_MAX);
  // Stored before the effects run, since a chained unlock may come back to this upgrade and must
  // then see the new level as the current one.
  block->upgrades[index].level = static_cast<uint8_t>(level);
  purchase_effects(block, index, level, *row, price);
  // A grant announces only the level it gave. A real purchase announces the next available level
  // of every upgrade, because its chain may have opened others.
  if (grant) {
    block->upgrades[index].announced |= static_cast<uint16_t>(1u << level);
  } else {
    upgrades_announce_available(block);
  }
  return UPGRADE_BOUGHT;
}

void upgrade_unlock_level(player_meta_data* block, int index, int level) {
  if (!block || index < 0 || index >= PLAYER_UPGRADES) return;
  // Each outside call starts with an empty visit, so the once-only rule holds within one call and
  // not across calls.
  unlock_visit visit;
  unlock_level(block, index, level, visit);
}

void player_meta_reset(player_meta_data* meta) {
  meta->salvage = meta->mining_finds = meta->crate_finds = 0;
  meta->district_hash = meta->district_entered_ms = 0;
  meta->play_time_ms = meta->play_time_at_death = 0;
  upgrades_init(meta);
}

void upgrades_init(player_meta_data* block) {
  if (!block) return;
  for (int i = 0; i < PLAYER_UPGRADES; ++i) {
    const upgrade_row* row = row_of(i);
    player_upgrade_record& record = block->upgrades[i];
    record = player_upgrade_record{};
    record.available = row ? row->default_available : 0;
    // Bit 0 is level 0, the state before anything is bought, which needs no notice.
    record.announced = record.viewed = 1;
    // Each success raises record.level, so the loop climbs through the free available levels and
    // stops at the first refusal. Without a local player every attempt is refused and no level is
    // granted here.
    while (upgrade_purchase(block, i, true, false) == UPGRADE_BOUGHT) {
      const uint16_t bit = static_cast<uint16_t>(1u << record.level);
      record.announced |= bit;
      record.viewed |= bit;
    }
  }
  // The basic sledgehammer is set directly instead of bought, so no hammer item is created. Bit
  // value 2 marks its level 1 as viewed.
  block->upgrades[UPGRADE_SLEDGEHAMMER].level = 1;
  block->upgrades[UPGRADE_SLEDGEHAMMER].viewed |= 2;
  upgrades_announce_available(block);
}

void upgrades_announce_available(player_meta_data* block) {
  if (!block) return;
  for (int i = 0; i < PLAYER_UPGRADES; ++i) {
    const int level = next_level(block, i);
    // Only the next level is marked, and only if available: at level 1 with available 0b0110, bit
    // 4 is added to the announced mask.
    if (level < UPGRADE_LEVELS_MAX && (block->upgrades[i].available & (1u << level)))
      block->upgrades[i].announced |= static_cast<uint16_t>(1u << level);
  }
}

void upgrades_mark_viewed(player_meta_data* block, int index) {
  if (!block) return;
  for (int i = 0; i < PLAYER_UPGRADES; ++i) {
    // Any negative index selects every upgrade.
    if (index >= 0 && i != index) continue;
    const int level = next_level(block, i);
    if (level < UPGRADE_LEVELS_MAX && (block->upgrades[i].available & (1u << level)))
      block->upgrades[i].viewed |= static_cast<uint16_t>(1u << level);
  }
}

namespace {
// Shared test for both masks, chosen by member pointer. With level 1, available 0b0111 and a mask
// of 0b0011, the next bit is 4: available but not in the mask, so the answer is true.
bool next_level_lacks(const player_meta_data* block, int index, uint16_t player_upgrade_record::*mask) {
  if (!block || index < 0 || index >= PLAYER_UPGRADES) return false;
  const int level = next_level(block, index);
  if (level >= UPGRADE_LEVELS_MAX) return false;
  const player_upgrade_record& record = block->upgrades[index];
  return (record.available & (1u << level)) && !((record.*mask) & (1u << level));
}
}  // namespace

bool upgrade_next_level_unannounced(const player_meta_data* block, int index) {
  return next_level_lacks(block, index, &player_upgrade_record::announced);
}

bool upgrade_next_level_unviewed(const player_meta_data* block, int index) {
  return next_level_lacks(block, index, &player_upgrade_record::viewed);
}

// Looks at the row alone, so a level that is still locked is returned too; null means the row has
// no further level.
const upgrade_level* upgrade_next_level_record(const player_meta_data* block, int index) {
  const upgrade_row* row = row_of(index);
  if (!block || !row) return nullptr;
  const int level = next_level(block, index);
  return level < row->level_count ? &row->levels[level] : nullptr;
}

uint8_t upgrade_block_value(const player_meta_data* block, int index) {
  const upgrade_row* row = row_of(index);
  if (!block || !row) return 0;
  const int level = block->upgrades[index].level;
  return level < row->level_count ? row->levels[level].value : 0;
}

// The cabinet keeps its own unlock state, so it is brought in line with the levels in the block.
// Weapons already unlocked are left alone.
void upgrades_restore_cabinet(player_meta_data* block) {
  if (!block) return;
  for (int i = 0; i < PLAYER_UPGRADES; ++i) {
    const upgrade_row* row = row_of(i);
    if (!row || row->type != UPGRADE_TYPE_WEAPON_UNLOCK || block->upgrades[i].level == 0 || row->cabinet_weapon < 0)
      continue;
    if (!interface_services_get().weapon_cabinet_is_unlocked(row->cabinet_weapon))
      interface_services_get().weapon_cabinet_unlock(row->cabinet_weapon);
  }
}

// ---- the saved block ----

bool progress_territory_selected() { return level_state().territory[0] != 0; }

bool progress_block_write(const player_meta_data* block, bool all_records, byte_writer& out) {
  if (!block) return false;
  out.i32(block->salvage);
  out.i32(block->mining_finds);
  out.i32(block->crate_finds);
  // Seven records of 8 bytes separate the two forms, 39 against 32, and the reader tells them
  // apart by that size alone.
  const int records = all_records ? PLAYER_UPGRADES : UPGRADE_SAVED_NO_TERRITORY;
  for (int i = 0; i < records; ++i) {
    const player_upgrade_record& r = block->upgrades[i];
    out.u8(r.level);
    out.u8(r.unused);
    out.u16(r.available);
    out.u16(r.announced);
    out.u16(r.viewed);
  }
  // The statistics do not come from the block, and they sit between the records and the district
  // fields. Any change of order here needs the same change in progress_block_parse.
  if (!stats_save(out)) return false;
  out.u32(block->district_hash);
  out.u32(block->district_entered_ms);
  out.u32(block->play_time_ms);
  out.u32(block->play_time_at_death);
  return out.ok;
}

// On failure the output may be partly filled, so it must be used only after a true answer.
bool progress_block_parse(const uint8_t* data, size_t size, progress_saved* out) {
  if (!out || (!data && size)) return false;
  *out = progress_saved{};
  if (size != PROGRESS_BLOCK_BYTES && size != PROGRESS_BLOCK_BYTES_NO_TERRITORY)
    return msg_set("progress block: %zu bytes; it must be %zu or %zu", size, PROGRESS_BLOCK_BYTES,
                   PROGRESS_BLOCK_BYTES_NO_TERRITORY),
           false;
  byte_reader in(data, size);
  out->salvage = in.i32();
  out->mining_finds = in.i32();
  out->crate_finds = in.i32();
  out->record_count = size == PROGRESS_BLOCK_BYTES ? PLAYER_UPGRADES : UPGRADE_SAVED_NO_TERRITORY;
  for (int i = 0; i < out->record_count; ++i) {
    player_upgrade_record& r = out->upgrades[i];
    r.level = in.u8();
    r.unused = in.u8();
    r.available = in.u16();
    r.announced = in.u16();
    r.viewed = in.u16();
  }
  in.bytes(out->stats, sizeof out->stats);
  out->district_hash = in.u32();
  out->district_entered_ms = in.u32();
  out->play_time_ms = in.u32();
  out->play_time_at_death = in.u32();
  if (!in.ok) return msg_set("progress block: cut short"), false;
  // The statistics bytes open with their row count. It is compared here so that a block made for
  // another number of rows is refused before anything is applied.
  if (load_le16(out->stats) != STAT_ROW_COUNT)
    return msg_set("progress block: %u statistics rows; it must be %d", load_le16(out->stats), STAT_ROW_COUNT), false;
  // A play time beyond its limit is taken as the limit.
  if (out->play_time_ms > PLAYER_PLAY_TIME_MAX) out->play_time_ms = PLAYER_PLAY_TIME_MAX;
  if (out->play_time_at_death > PLAYER_PLAY_TIME_MAX) out->play_time_at_death = PLAYER_PLAY_TIME_MAX;
  return true;
}

void progress_block_apply(player_meta_data* block, const progress_saved& saved) {
  if (!block) return;
  block->salvage = saved.salvage;
  block->mining_finds = saved.mining_finds;
  block->crate_finds = saved.crate_finds;
  // Bounded by the saved count, so a 32-record block leaves records 32 and up as they were.
  for (int i = 0; i < saved.record_count && i < PLAYER_UPGRADES; ++i) block->upgrades[i] = saved.upgrades[i];
  byte_reader stats(saved.stats, sizeof saved.stats);
  stats_load(stats);
  block->district_hash = saved.district_hash;
  block->district_entered_ms = saved.district_entered_ms;
  block->play_time_ms = saved.play_time_ms;
  block->play_time_at_death = saved.play_time_at_death;
  // Must follow the copy of the records, whose levels it reads. The hook comes last so that it
  // sees the finished block.
  upgrades_restore_cabinet(block);
  g_hooks.after_load(block);
}

bool progress_block_save(const player_meta_data* block, cfile* file) {
  if (!block || !file) return false;
  // Built in memory first, so a failure while gathering the data writes nothing to the file.
  memory_sink sink;
  byte_writer out(sink);
  if (!progress_block_write(block, progress_territory_selected(), out)) return false;
  const std::vector<uint8_t>& bytes = sink.bytes();
  return cf_write(bytes.data(), bytes.size(), file) == bytes.size();
}

bool progress_block_load(player_meta_data* block, cfile* file, size_t size) {
  if (!file) return false;
  if (size != PROGRESS_BLOCK_BYTES && size != PROGRESS_BLOCK_BYTES_NO_TERRITORY) {
    progress_saved refused;
    return progress_block_parse(nullptr, size, &refused);  // leaves the reason
  }
  std::vector<uint8_t> bytes(size);
  if (cf_read(bytes.data(), size, file) != size) return msg_set("progress block: cut short"), false;
  // Static storage is shared by all calls, so loads must not overlap; the parse resets it before
  // filling it.
  static progress_saved saved;
  if (!progress_block_parse(bytes.data(), size, &saved)) return false;
  // With a null block the bytes are still read and checked, but nothing is applied.
  if (block) progress_block_apply(block, saved);
  return true;
}

// ---- play time and districts ----

void progress_block_count_play_time(player_meta_data* block, float frame_seconds) {
  // Written as a negated comparison so that a NaN frame time is turned away along with zero and
  // negative ones.
  if (!block || !game_is_plain_single_player() || !(frame_seconds > 0.0f)) return;
  const double ms = std::round(static_cast<double>(frame_seconds) * 1000.0);
  // A conversion from a double beyond the 32-bit range is undefined, so large values are held at
  // the maximum. A frame of 0.0167 seconds counts as 17 ms.
  player_meta_count_play_time(block, ms >= 4294967295.0 ? 0xffffffffu : static_cast<uint32_t>(ms));
}

void progress_block_track_district(player_meta_data* block) {
  if (!block) return;
  const char* name = g_hooks.district_name();
  const uint32_t hash = stri_hash(name ? name : "");
  if (hash == block->district_hash) return;
  // Logged before the fields below are overwritten, since the record describes the district being
  // left. A hash of 0 means none was recorded yet, so nothing is logged.
  if (block->district_hash != 0) metrics_district_left(block);
  block->district_hash = hash;
  block->district_entered_ms = block->play_time_ms;
}

bool upgrade_check_mission_unlock() {
  const bool pending = g_mission_check_pending;
  if (pending) script_services_get().district_mission_available("Zuz");
  g_mission_check_pending = false;
  return pending;
}

// ---- what the upgrades put on the player ----

void player_set_special_effect(player* p, bool on) {
  if (!p) return;
  if (on) {
    p->human_flags[0] |= HUMAN_F0_PROTECTED;
  } else {
    p->human_flags[0] &= ~HUMAN_F0_PROTECTED;
  }
  if (!on) {
    player_remove_effects(p);
    return;
  }
  const char* hammer = "sledgehammer";
  // Outside plain single player the upgrades are not consulted and the basic hammer's effect is
  // used.
  if (game_is_plain_single_player()) {
    const player_meta_data* block = &p->meta;
    if (upgrade_block_value(block, UPGRADE_SLEDGE_1) == 1) {
      hammer = "sledge_upgrade_1";
    } else if (upgrade_block_value(block, UPGRADE_SLEDGE_2) == 1) {
      hammer = "sledge_upgrade_2";
    }
  }
  // If the hammer has no effect the hook answers -1, which simply leaves the player without one.
  player_apply_material_effect(p, g_hooks.hammer_effect(hammer));
}

void player_apply_material_effect(player* p, int32_t effect) {
  if (!p) return;
  // The old handles are released before the new effect writes over them. A negative effect
  // therefore just clears.
  player_remove_effects(p);
  p->special_effect = effect;
  if (effect < 0) return;
  g_hooks.effect_add(p, effect, p->special_effect_handles, PROGRESS_EFFECT_HANDLES, &p->special_body_effect);
}

bool player_remove_effects(player* p) {
  if (!p) return false;
  // Read before the removal, because the handles are reset to -1 afterwards and the answer would
  // be lost.
  bool any = p->special_body_effect >= 0;
  for (int32_t handle : p->special_effect_handles) any = any || handle >= 0;
  g_hooks.effect_remove(p, p->special_effect_handles, PROGRESS_EFFECT_HANDLES, &p->special_body_effect, false);
  for (int32_t& handle : p->special_effect_handles) handle = -1;
  p->special_body_effect = -1;
  p->special_effect = -1;
  return any;
}

void player_refresh_body_effect(player* p) {
  if (!p || p->special_effect < 0) return;
  // A capacity of 0 keeps the hooks off the rig and attachment handles, so only the body effect is
  // taken away and made again. The dummy array just gives them a valid pointer.
  int32_t none[1] = {-1};
  g_hooks.effect_remove(p, none, 0, &p->special_body_effect, false);
  g_hooks.effect_add(p, p->special_effect, none, 0, &p->special_body_effect);
}

void player_refresh_jetpack_straps(player* p) {
  if (p) g_hooks.refresh_straps(p);
}

void player_create_armour(player* p, int level) {
  if (!p || level <= 0) return;
  player_refresh_jetpack_straps(p);
  if (level >= ARMOUR_MAX_LEVEL) {
    // Asked before the level 2 piece is attached, since that piece goes into the same slot. A
    // player with no armour gets both pieces; one already wearing level 1 gets only the second.
    const bool first = !g_hooks.has_armour(p);
    g_hooks.attach_item(p, "Ruduv_Armor_L2", PROGRESS_SLOT_ARMOUR);
    if (first) g_hooks.attach_item(p, "Ruduv_Armor_L1", PROGRESS_SLOT_ARMOUR);
    return;
  }
  g_hooks.attach_item(p, "Ruduv_Armor_L1", PROGRESS_SLOT_ARMOUR);
}

int player_upgrade_level(int index) {
  const player_meta_data* block = player_get_salvage_record();
  if (!block || index < 0 || index >= PLAYER_UPGRADES) return -1;
  return block->upgrades[index].level;
}
