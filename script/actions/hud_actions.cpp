/*
 * Turns script actions into requests to the UI services, the player's input lock, the fuel cell
 * statistic and the script console. Handlers read their arguments by position through the action
 * helpers, turn ids into hashes or localised text where needed, and pass the result on. ROWS ties
 * a script name to its handler and signature, and registration pairs the rows with descriptors of
 * the same count. A handler returns nothing to the script, so a missing argument or text either
 * ends the call quietly or is replaced by an empty value.
 */
#include "script/actions/hud_actions.h"

#include <cstdint>
#include <cstdio>

#include "app/statistics.h"
#include "base/console.h"
#include "base/hash.h"
#include "base/wide_text.h"
#include "camera/player_controls.h"
#include "script/actions/action_conventions.h"
#include "script/script_atoms.h"
#include "script/ui_services.h"

namespace {

// A message id is looked up by its first 127 characters.
constexpr int MESSAGE_ID_SIZE = 128;
constexpr float SECONDARY_MESSAGE_SECONDS = 4.0f;
// -1: the HUD's default display time (3 seconds).
constexpr float DEFAULT_MESSAGE_SECONDS = -1.0f;
// The notices are at most 128 wide characters.
constexpr int NOTICE_SIZE = 129;
constexpr int32_t STAMP_KIND_DESTROYED = 2;

// Looked up at each call, so no reference is held from the time of registration.
script_ui_services& ui() { return script_ui_services_get(); }

// The localised text of a string id; null for a null id or one without text.
const char16_t* loc_text(const char* id) { return id ? ui().loc_text_by_hash(name_crc(id)) : nullptr; }

void post_local_message(script_node* const* args) {
  const char* id = action_string(args, 0);
  const char16_t* text = nullptr;
  if (id) {
    char kept[MESSAGE_ID_SIZE];
    // snprintf cuts a longer id and still writes the terminator: an id of 130 characters loses its
    // last three, and name_crc reads a complete string.
    std::snprintf(kept, sizeof kept, "%s", id);
    text = loc_text(kept);
  }
  // A null text is posted as the HUD takes it: it shows nothing.
  ui().hud_message_show_secondary(text, SECONDARY_MESSAGE_SECONDS);
}

void tool_tip_add(script_node* const* args) {
  const char* name = action_string(args, 0);
  int64_t ms = 0;
  // A delay that cannot be converted drops the tool tip altogether instead of showing it without
  // delay. A delay of 1.5 seconds goes on as 1500.
  if (!name || !action_ms_from_seconds(action_number(args, 1), &ms)) return;
  // Tool tips go by checksum_stri, while texts and handbook entries here go by name_crc; do not
  // exchange the two without checking what the receiving side looks up.
  ui().tool_tip_show(checksum_stri(name).value, static_cast<int32_t>(ms));
}

void building_destroyed_message(script_node* const* args) {
  // A missing name does not stop the stamp: the empty string stands in for it, and the HUD then
  // uses its default name.
  const char* name = action_string(args, 0);
  ui().hud_building_destroyed_show(name ? name : "", STAMP_KIND_DESTROYED);
}

// The HUD refuses a text already listed, so a notice repeated while it shows is shown once.
void new_target_available(script_node* const*) {
  const char16_t* text = loc_text("HM_NEW_TARGET_AVAILABLE");
  if (!text) return;
  char16_t notice[NOTICE_SIZE];
  // The icon tag and its space take 26 of the 128 characters, so at most 102 remain for the
  // localised text.
  wide_snprintf(notice, NOTICE_SIZE, u"[image:ui_map_icon_phigh] %ls", text);
  ui().hud_message_show(notice, DEFAULT_MESSAGE_SECONDS, 0);
}

// The count is added while statistics are recorded; the notice shows the count either way.
void dlc_found_fuel_cell(script_node* const*) {
  // Counted before the text is looked up, so a missing text loses the notice but not the count.
  // With 4 cells recorded before, the notice shows 5, or 4 again while recording is off.
  if (!stats_tracking_disabled()) stat_update(STAT_FUEL_CELLS, static_cast<int32_t>(1));
  const char16_t* format = loc_text("HM_FUEL_CELLS_FOUND");
  if (!format) return;
  char16_t notice[NOTICE_SIZE];
  wide_insert_count(notice, NOTICE_SIZE, format, stat_get_value(STAT_FUEL_CELLS));
  ui().hud_message_show(notice, DEFAULT_MESSAGE_SECONDS, 0);
}

void handbook_unlock_entry(script_node* const* args) {
  const char* name = action_string(args, 0);
  if (name) ui().handbook_unlock(name_crc(name));
}

void handbook_show(script_node* const*) {
  if (ui().tool_tip_option()) ui().handbook_open();
}

// Hides are counted, so each call with true needs its own call with false before the HUD shows
// again.
void hide_hud(script_node* const* args) { ui().hud_hide(action_flag(args, 0)); }

// The lock is a plain switch, unlike the HUD's hide count: one enable undoes several disables.
// Without a player neither action changes it.
void player_disable_input(script_node* const*) {
  if (action_player()) player_input_locked = true;
}

void player_enable_input(script_node* const*) {
  if (action_player()) player_input_locked = false;
}

// True means only that playback was asked for. The warp object is passed as a handle, without a
// check here that it is loaded.
bool play_video(script_node* const* args) {
  const char* name = action_string(args, 0);
  if (!name) return false;
  ui().video_play_fullscreen(name, action_handle(args, 1));
  return true;
}

void video_cutscene_play(script_node* const* args) { play_video(args); }

void video_cutscene_play_with_credits(script_node* const* args) {
  // The credits are switched on only after a video was requested, so a call without a name does
  // not leave them set.
  if (play_video(args)) ui().video_credits_set(true);
}

// Scripts may come with downloadable content: only the commands registered as safe for scripts
// run, any other is refused with a message naming it.
void debug_console_command(script_node* const* args) {
  const char* line = action_string(args, 0);
  if (line) console_execute_from_script(line);
}

using namespace script_signature_codes;
constexpr const char* MESSAGES = "Messages";
constexpr const char* GENERAL = "General";

// A row holds the script name, handler, argument count, signature codes, category and help text.
// The count must equal the number of codes, and their order must be that of the positions the
// handler reads: tool_tip_add has 2 and {S, N}, the name at 0 and the delay at 1.
const action_row ROWS[] = {
    {"post_local_message",
     post_local_message,
     1,
     {S},
     MESSAGES,
     "[ post_local_message ]\nShows the localised text of the id in the centre for 4 seconds.\nSTRING:\tthe message "
     "id"},
    {"tool_tip_add",
     tool_tip_add,
     2,
     {S, N},
     MESSAGES,
     "[ tool_tip_add ]\nShows the tool tip after the delay, as the options and its play limit allow.\nSTRING:\tthe "
     "tool tip\nNUMBER:\tthe delay in seconds"},
    {"building_destroyed_message",
     building_destroyed_message,
     1,
     {S},
     MESSAGES,
     "[ building_destroyed_message ]\nThe destroyed stamp with the building's name (empty: the default name).\n"
     "STRING:\tthe building's name text"},
    {"new_target_available",
     new_target_available,
     0,
     {},
     MESSAGES,
     "[ new_target_available ]\nShows the new target notice."},
    {"dlc_found_fuel_cell",
     dlc_found_fuel_cell,
     0,
     {},
     MESSAGES,
     "[ dlc_found_fuel_cell ]\nCounts a fuel cell found and shows the count."},
    {"handbook_unlock_entry",
     handbook_unlock_entry,
     1,
     {S},
     GENERAL,
     "[ handbook_unlock_entry ]\nUnlocks the handbook entry.\nSTRING:\tthe entry"},
    {"handbook_show", handbook_show, 0, {}, GENERAL, "[ handbook_show ]\nOpens the handbook (with tool tips on)."},
    {"hide_hud",
     hide_hud,
     1,
     {F},
     GENERAL,
     "[ hide_hud ]\nHides the HUD, or shows it again; hides nest.\nFLAG:\thidden"},
    {"player_disable_input",
     player_disable_input,
     0,
     {},
     GENERAL,
     "[ player_disable_input ]\nThe player can only look around and pause."},
    {"player_enable_input",
     player_enable_input,
     0,
     {},
     GENERAL,
     "[ player_enable_input ]\nGives the player the controls back."},
    {"video_cutscene_play",
     video_cutscene_play,
     2,
     {S, O},
     GENERAL,
     "[ video_cutscene_play ]\nPlays the video full screen, then warps the player to the object.\nSTRING:\tthe "
     "video\nOBJECT:\tthe warp object"},
    {"video_cutscene_play_with_credits",
     video_cutscene_play_with_credits,
     2,
     {S, O},
     GENERAL,
     "[ video_cutscene_play_with_credits ]\nAs video_cutscene_play, the credits following.\nSTRING:\tthe "
     "video\nOBJECT:\tthe warp object"},
    {"debug_console_command",
     debug_console_command,
     1,
     {S},
     GENERAL,
     "[ debug_console_command ]\nRuns a console command that scripts may run.\nSTRING:\tthe command line"},
};

constexpr int ROW_COUNT = static_cast<int>(sizeof ROWS / sizeof ROWS[0]);
// Sized from ROWS, so a new row gets its descriptor without another edit.
script_action_descriptor g_descriptors[ROW_COUNT];

}  // namespace

bool script_register_hud_actions() { return action_rows_register(ROWS, g_descriptors, ROW_COUNT); }
