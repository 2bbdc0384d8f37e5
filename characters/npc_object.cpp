#include "app/match_state.h"
#include "base/message.h"
#include "characters/ai_services.h"
#include "characters/character_table.h"
#include "characters/human_equipment.h"
#include "characters/human_instance.h"
#include "characters/inventory.h"
#include "characters/npc.h"
#include "characters/world_state_services.h"
#include "services/multiplayer_services.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"

// The non-player character's object operations that reach its instance and its inventory: its
// creation properties and its streaming. The record and the pool (characters/npc.h) stay below
// them.

namespace {

constexpr int NPC_FLAGS_BYTES = 12;

}  // namespace

bool npc::serialize_prop_block(prop_block* block, bool read) {
  if (!read) return human_serialize_prop_block(this, block, false);
  // The human's part refuses a block that names no character-table entry.
  if (!human_serialize_prop_block(this, block, true)) return false;
  flags_a |= OBJECT_A_NOT_IN_ZONE_STATE;
  for (uint32_t& word : npc_flags) word = 0;
  reserved = 0;
  release_source = manager = creator = OBJECT_HANDLE_NONE;
  offscreen_since = timestamp{};
  release_timer = timestamp{};
  npc_aim_drift_reset(&aim_drift);
  human_state_flags &= ~HUMAN_STATE_CLEARED_AT_CREATION;
  uint32_t given[3] = {};
  if (prop_block_get_value(pk_npc_flags.hash, block, given, NPC_FLAGS_BYTES))
    for (int i = 0; i < 3; ++i) npc_flags[i] |= given[i];
  prop_block_get_value(pk_priority.hash, block, &priority, sizeof priority);
  load_out = -1;
  prop_block_get_value(pk_load_out.hash, block, &load_out, sizeof load_out);
  prop_block_get_value(pk_manager.hash, block, &manager, sizeof manager);
  creator = manager;
  prop_block_get_value(pk_creator.hash, block, &creator, sizeof creator);
  if (!ai_info) ai_info = character_ai_services_get().npc_ai_info_alloc();
  if (!ai_info) {
    msg_set("npc \"%s\": no AI record is free", info->name ? info->name : "");
    // The instance record the human's part took goes back: the refused character is freed.
    human_release_instance(this);
    return false;
  }
  character_ai_services_get().ai_npc_init(ai_info, this);
  if (multi_match_active() && multi_is_host()) multiplayer_services_get().character_multi_object_register(this);
  if (npc_flags[0] & NPC_F0_TEAM_FROM_TABLE) set_team(info->team);
  // Kept out of zone states, which also marks the body as one that may be cleared away after death.
  // The world's remove-on-stream-out bit is left alone: it would destroy the character again while
  // the world deletes it.
  flags_a |= NPC_CLEAN_UP_FLAG;
  return true;
}

bool npc::stream_in_out(bool in) {
  if (in) {
    npc_visibility_add(handle);
  } else {
    npc_visibility_remove(handle);
    if (!is_dead() && ai_info) character_ai_services_get().ai_npc_stand_down(ai_info);
  }
  const bool done = human::stream_in_out(in);
  if (in && done) {
    if (!(npc_flags[2] & NPC_F2_SKIP_FADE_IN)) human_fade_in(this, NPC_STREAM_IN_FADE_MS);
    npc_flags[2] &= ~NPC_F2_SKIP_FADE_IN;
    character_world_state_services_get().ambient_prop_attach(this);
    // A character streamed in empty-handed takes its table's inventory and draws the first weapon.
    if (!inventory) human_give_character_inventory(this);
    // The squad loadout is given once, on top of the character's own inventory.
    if (load_out >= 0) {
      character_world_state_services_get().loadout_equip(this, load_out);
      load_out = -1;
    }
    if (!equipped_entry && !next_inventory_entry && inventory) human_select_inventory_entry(this, inventory);
  }
  return done;
}
