/*
 * Runs the load-game state: entry clears the failure flag, and processing reads the selected save
 * into g_body and g_record, passes both to the installed level load, then pops the state whether
 * or not that worked.
 */
#include "app/save_flow.h"

#include "app/game_state.h"
#include "app/profile.h"
#include "base/message.h"

bool save_load_failed = false;

namespace {

save_level_load_fn g_level_load = nullptr;
std::vector<uint8_t> g_body;
save_slot_info g_record;

void load_state_enter(int) { save_load_failed = false; }

void load_state_process() {
  // Nothing is read while another state is on top or state changes are queued, so the pop below
  // acts on this state.
  if (game_state_top() != GAME_STATE_LOAD_GAME || game_state_queue_count() > 0) return;
  save_load_failed = !save_load_selected(g_body, &g_record);
  if (!save_load_failed && g_level_load && !g_level_load(g_body, g_record)) save_load_failed = true;
  if (save_load_failed) debug_printf("*** Warning: PLT_LOAD_CORRUPT: %s ***\n", thread_scratch_text());
  // Without a level load installed (the app's own tests) the body is only kept (save_loaded_body).
  game_state_pop();
}

}  // namespace

void save_set_level_load(save_level_load_fn load) { g_level_load = load; }

const std::vector<uint8_t>& save_loaded_body() { return g_body; }

bool save_load_state_register() {
  game_state_desc desc;
  desc.enter = load_state_enter;
  desc.process = load_state_process;
  return game_state_register(GAME_STATE_LOAD_GAME, desc);
}

bool save_startup_step() {
  if (profile_load(0)) save_operation_step();
  return save_load_state_register();
}
