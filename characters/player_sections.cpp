#include "characters/player_sections.h"

#include <vector>

#include "app/gameflow.h"
#include "base/cfile.h"
#include "base/message.h"
#include "characters/character_table.h"
#include "characters/human_movement.h"
#include "characters/player.h"
#include "characters/player_progress.h"
#include "characters/player_respawn.h"
#include "characters/player_squads.h"
#include "world/districts.h"
#include "world/level/saved_world.h"
#include "world/object.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

constexpr int32_t MULTI_TEAM_DEFAULT = 2;

// A framed section: its start offset (which must be where it is read), its end offset, its data.
bool section_frame_read(cfile* file, int section, uint32_t* end) {
  const uint32_t at = static_cast<uint32_t>(cf_tell(file));
  const uint32_t start = static_cast<uint32_t>(cf_read_int(file));
  *end = static_cast<uint32_t>(cf_read_int(file));
  if (cf_get_error(file) != 0 || start != at)
    return msg_set("player: saved section %d starts at %u, read at %u", section, start, at), false;
  if (*end < at + 8 || *end > cf_get_size(file))
    return msg_set("player: saved section %d ends at %u (from %u)", section, *end, at), false;
  return true;
}

bool section_frame_end(cfile* file, int section, uint32_t end) {
  const uint32_t at = static_cast<uint32_t>(cf_tell(file));
  if (cf_get_error(file) == 0 && at == end) return true;
  return msg_set("player: saved section %d read to %u, its frame ends at %u", section, at, end), false;
}

// An inventory body; an empty one (saves made before the inventory was kept) holds nothing to take.
bool inventory_body_read(cfile* file, uint32_t end, player_saved_inventory* out, bool* present) {
  *present = static_cast<uint32_t>(cf_tell(file)) != end;
  return !*present || player_inventory_read(file, out);
}

// The inventory section read on its own: checked, and taken by the local player when there is one.
bool inventory_section_load(cfile* file) {
  static player_saved_inventory inventory;  // main thread only
  if (!player_inventory_read(file, &inventory)) return false;
  player* local = local_player_get();
  return !local || player_inventory_apply(local, inventory, false);
}

// The progress block fills its section up to the frame's end.
bool progress_body_read(cfile* file, uint32_t end, progress_saved* out) {
  const uint32_t at = static_cast<uint32_t>(cf_tell(file));
  const size_t size = end > at ? end - at : 0;
  std::vector<uint8_t> bytes(size);
  if (cf_read(bytes.data(), size, file) != size) return msg_set("player: the progress block is cut short"), false;
  return progress_block_parse(bytes.data(), size, out);
}

// The world's reader has read the frame: its end word lies just before the body.
bool progress_section_load(cfile* file) {
  const int64_t at = cf_tell(file);
  if (at < 4 || !cf_seek(file, at - 4, SEEK_SET)) return false;
  const uint32_t end = static_cast<uint32_t>(cf_read_int(file));
  static progress_saved progress;
  return cf_get_error(file) == 0 && progress_body_read(file, end, &progress);
}

void close_stream(cfile** stream) {
  if (*stream) cf_close(*stream);
  *stream = nullptr;
}

}  // namespace

bool player_sections_read(cfile* file, player_saved_sections* out) {
  if (!file || !out) return false;
  uint32_t end = 0;
  out->has_inventory = false;
  return section_frame_read(file, PLAYER_SAVE_SECTION_INVENTORY, &end) &&
         inventory_body_read(file, end, &out->inventory, &out->has_inventory) &&
         section_frame_end(file, PLAYER_SAVE_SECTION_INVENTORY, end) &&
         section_frame_read(file, PLAYER_SAVE_SECTION_PROGRESS, &end) &&
         progress_body_read(file, end, &out->progress) && section_frame_end(file, PLAYER_SAVE_SECTION_PROGRESS, end);
}

bool player_restore_sections(player* p, cfile** stream) {
  cfile* file = stream ? *stream : nullptr;
  if (!p || !file) return false;
  // Both sections are read into records of their own; the player takes them only when both are whole.
  static player_saved_sections sections;  // main thread only
  if (!player_sections_read(file, &sections)) {
    close_stream(stream);
    return false;
  }
  // The inventory first: the progress block's after-load steps refill the weapons it holds.
  const bool inventory_taken = !sections.has_inventory || player_inventory_apply(p, sections.inventory, false);
  progress_block_apply(&p->meta, sections.progress);
  return inventory_taken;
}

bool player_create_local() {
  world* w = &world_main();
  const character_info* info = player_character_info_get();
  if (!info) return msg_set("player: no character entry \"%s\"", PLAYER_ENTRY), false;
  prop_block block;
  prop_block_set_transform(&block, pk_op, player_start_get(), player_start_orientation_get());
  prop_block_add_string(info->name, &block, pk_npc_type);
  if (game_is_multiplayer()) {
    const int32_t team = MULTI_TEAM_DEFAULT;
    prop_block_set_value(&block, pk_multi_team.hash, &team, sizeof team);
  }
  object* obj = object_create(w, object_type_id("player"), &block, nullptr, OBJECT_HANDLE_NONE);
  prop_block_free(&block);
  player* p = obj ? player_from_handle(obj->handle) : nullptr;
  if (!p) return false;
  player_set_local(p);
  player_meta_reset(&p->meta);
  if (w->save_file && !player_restore_sections(p, &w->save_file)) return false;
  // A new game hands the player its character's inventory, as a respawn does.
  if (!w->save_file && !game_is_multiplayer()) player_reset_inventory(p);
  if (!game_is_multiplayer()) player_create_ally_squads();
  // MINIMAL: the multiplayer lobby subsystem: the match's participant records.
  p->message_district = district_handle_at(p->position);
  if (!game_is_multiplayer()) progress_block_track_district(&p->meta);
  p->desired_speed = -1.0f;
  p->movement_state = HUMAN_ACTION_ON_FOOT;
  p->action_sub_state = HUMAN_SUB_STILL;
  p->zoom_mode = 0;
  p->human_flags[2] |= PLAYER_HUMAN_F2_LOCAL;
  if (p->is_streamed_in() && !player_first_stream_in_sent()) {
    player_metrics_event_2(p);
    player_first_stream_in_sent() = true;
  }
  return true;
}

bool player_inventory_section_save(cfile* file) { return player_inventory_save(local_player_get(), file); }

bool player_progress_section_save(cfile* file) {
  // Without a local player the fresh-game block is saved.
  static player_meta_data fresh;
  player* local = local_player_get();
  if (!local) player_meta_reset(&fresh);
  return progress_block_save(local ? &local->meta : &fresh, file);
}

bool player_install_save_sections() {
  saved_world_section_install(PLAYER_SAVE_SECTION_INVENTORY, player_inventory_section_save, inventory_section_load);
  saved_world_section_install(PLAYER_SAVE_SECTION_PROGRESS, player_progress_section_save, progress_section_load);
  return true;
}
