/*
 * Gives the game a complete table of user-interface calls that can be made before a real interface
 * is installed. The small functions answer with a neutral value, hand the caller's text back or do
 * nothing, and WAITING binds them to the slots. Two mutable tables start as copies of it: callers
 * go through the live one, while the other holds what a reset restores. Installing a slot in the
 * live table takes effect at the next call through it and lasts until a reset copies the defaults
 * over it.
 */
#include "services/interface_services.h"

#include <cstdio>

#include "base/hook_table.h"

namespace {

// Counted in char16_t units and including the terminator, so the longest text kept is 127
// characters.
constexpr int LOC_TEXT_STAND_IN_CAPACITY = 128;

// MINIMAL: the user-interface subsystem: the localised texts; a text is its own name.
const char* text_is_name(const char* name, const char* fallback) { return fallback ? fallback : name; }

// Shared by the slots that take no arguments and return nothing. Giving it a body would change all
// of them at once, so a slot that needs behaviour should get its own function.
void no_op() {}

// Answers two different questions: as a control mode 0 means normal play, as a screen count it
// means no modal screen is open. A change made for one meaning would also reach the other.
int normal_play() { return 0; }

// False tells the caller that no box opened. The result callback is not called, so a caller that
// waits for it must check the return value first.
bool no_box(const char*, const char*, const char*, const char*, void (*)(int)) { return false; }

// Returns the caller's own pointer without a copy, so the text lives only as long as the id does,
// and a null id comes back as null.
const char* id_as_text(const char* id) { return id; }

void no_overlay(int) {}

// The shared "no" for several unrelated yes/no slots, among them cinematics, the open inventory,
// disabled cover, instant regeneration and scope sway.
bool no_cinematic() { return false; }

// Leaves the output frame unwritten, so the caller may read it only after a true answer.
bool no_cinematic_frame(camera_track_frame*) { return false; }

bool no_tool_tip_showing(const char*) { return false; }

// The output pointer is not set on this false answer; a caller needs its own text ready for that
// case.
bool no_hashed_text(uint32_t, const char16_t**) { return false; }

// The id itself as wide text, cut at the buffer's end; the fallback for a null or empty id.
const char16_t* id_as_text_character(const char* name, const char16_t* fallback) {
  // One buffer per thread, reused by each call: a second lookup on the same thread overwrites the
  // first result, so copy a text that must outlast it. Threads do not disturb one another.
  thread_local char16_t text[LOC_TEXT_STAND_IN_CAPACITY];
  // The fallback is returned as it stands, so a null fallback gives the caller null.
  if (!name || !*name) return fallback;
  int i = 0;
  // The cast to unsigned char keeps bytes above 127 from being sign-extended where char is signed:
  // byte 0xE9 becomes 0x00E9, not 0xFFE9. Each byte becomes one character, so a multi-byte UTF-8
  // sequence is not decoded. Stopping at 127 leaves room for the terminator.
  for (; name[i] && i < LOC_TEXT_STAND_IN_CAPACITY - 1; ++i) text[i] = static_cast<unsigned char>(name[i]);
  text[i] = 0;
  return text;
}

// Also stands in for the two tool tip slots that take a name and a time, where the number is
// milliseconds and not a count.
void no_count_message(const char*, int32_t) {}

// Serves three slots whose number means different things: the owner of a map icon, a district and
// a speaker.
void no_district_message(uint32_t) {}

void no_tool_tip(const char*) {}

void no_prompt(int32_t, object_handle) {}

void no_fade(player*, float) {}

void no_icons(const inventory_entry* const*, const int32_t*, int) {}

bool no_message(uint16_t) { return false; }

void no_message_end(uint16_t) {}

// -1 is the "no sound" answer, which keeps 0 distinct from it.
int no_message_sound(uint16_t) { return -1; }

void overlay_not_opened(int, float) {}

// Bound to the icon and marker removals that take just a handle, and to the squad icon request as
// well. Removing something that was never added is therefore harmless here.
void no_icon(object_handle) {}

// The time is left unwritten; the caller keeps its own frame time when the answer is false.
bool no_cutscene_time(float*) { return false; }

// One is the neutral factor: a gain of 5 multiplied by it stays 5, whereas 0 would stop
// regeneration.
float plain_gain() { return 1.0f; }

// MINIMAL: the HUD subsystem: the HUD's target markers; no node gets a marker.
object_handle no_marker(object_handle, const vector3&) { return OBJECT_HANDLE_NONE; }

// MINIMAL: the HUD subsystem: the HUD's messages with fades; recorded only.
bool messages_allowed() { return true; }

// MINIMAL: the user-interface subsystem: the localised strings; the hash as text, as the character
// services answer.
const char* hash_text(uint32_t hash) {
  // Eight hex digits and the terminator take 9 of the 16 bytes. The buffer is static and shared by
  // all calls, so the returned text holds only until the next one.
  static char text[16];
  // Padding to eight digits gives every hash the same width: 0x1a2b becomes "00001a2b".
  snprintf(text, sizeof text, "%08x", hash);
  return text;
}

// Bound to the activity icon's add slot as well as to the objective icon's removal, because both
// take a handle and a number. The second argument is a kind in one and a row in the other.
void objective_remove(object_handle, int32_t) {}

// MINIMAL: the user-interface subsystem: the interface's target markers; no marker is placed or
// removed.
void no_marker_vehicle(object_handle, int, const vector3&, float) {}

void no_indicator(float) {}

void no_icon_weapons(object_handle, int) {}

// False reads as "was not locked", so a caller sees no new unlock.
bool waiting_handbook_unlock(int32_t) { return false; }
bool no_cabinet_weapon(int32_t) { return false; }
void no_cabinet_unlock(int32_t) {}
// False is the same answer as for an object already in the marked set, so nothing counts as newly
// marked.
bool waiting_minimap_mark(object_handle) { return false; }
void waiting_hud_morale_meter(uint32_t, float, float, float) {}
void waiting_hud_control_display(int32_t, float, int32_t, float, uint32_t) {}
void waiting_hud_message_hide(int32_t, float) {}
object_handle waiting_region_target_marker_add(object_handle, int32_t) { return OBJECT_HANDLE_NONE; }
void waiting_region_map_icon_add(object_handle, int32_t, bool) {}
bool waiting_fog_lifted(const vector3&) { return false; }
void waiting_squad_map_icon_add(object_handle, int32_t, bool, bool) {}
void waiting_objective_icon_add(object_handle, int32_t, int32_t) {}
void waiting_campaign_minimap_marker(const vector3&) {}
void waiting_character_hud_hit_indicator_add(const vector3&, float) {}
void no_hud(zvk_mover*, int) {}
// The rectangles are left as the caller passed them, so they must hold usable values before the
// call.
void waiting_overlay_rects(hud_overlay_rects&) {}
void no_money(float, float) {}
void no_message_2(const char*, float, bool) {}
void no_icon_item(const char*, int, int, bool) {}
// The text stays in place unchanged, with its input tags still in it.
void tags_kept(char*, size_t) {}
// Reports success without keeping or calling the callback, so no level is started through it.
bool no_front_end(bool (*)()) { return true; }
void waiting_secondary_message(const char*, float) {}
void waiting_hud_text_message(const char16_t*) {}
// Returns 0 as the message number, and hiding that number later does nothing by default.
int32_t waiting_hud_message_show(const char*, float) { return 0; }
void waiting_hud_message(const char*, const char*) {}
// Designated initialisers must follow the order of the struct's members, so a new slot goes in at
// its matching place. A slot left out would compile and be null, and calling it would crash. The
// one deliberate null is overlay_entities, which must be tested or installed before it is called.
constexpr interface_services WAITING{.tool_tip_is_active = no_tool_tip_showing,
                                     .hud_morale_meter = waiting_hud_morale_meter,
                                     .hud_control_display = waiting_hud_control_display,
                                     .map_icon_append = no_district_message,
                                     .videos_update = no_op,
                                     .ui_control_mode = normal_play,
                                     .modal_screen_count = normal_play,
                                     .confirm_box = no_box,
                                     .localized = id_as_text,
                                     .inventory_open = no_overlay,
                                     .context_key_name_refresh = no_op,
                                     .hud_set_overlay_mode = no_overlay,
                                     .hud_remove_highlights = no_op,
                                     .cinematic_playing = no_cinematic,
                                     .cinematic_frame = no_cinematic_frame,
                                     .character_loc_text_by_hash = no_hashed_text,
                                     .character_loc_text_by_name = id_as_text_character,
                                     .hud_count_message = no_count_message,
                                     .district_message = no_district_message,
                                     .character_tool_tip_show = no_tool_tip,
                                     .prompt = no_prompt,
                                     .hud_sight_set_mode = no_overlay,
                                     .weapon_changed = no_op,
                                     .weapons_fade = no_fade,
                                     .restock_shown = no_icons,
                                     .radio_message_playing = no_message,
                                     .radio_message_end = no_message_end,
                                     .radio_message_sound = no_message_sound,
                                     .ovl_inventory_open = overlay_not_opened,
                                     .ovl_inventory_is_open = no_cinematic,
                                     .ovl_inventory_refresh = no_op,
                                     .safehouse_open = no_cinematic,
                                     .weapon_cabinet_is_unlocked = no_cabinet_weapon,
                                     .weapon_cabinet_unlock = no_cabinet_unlock,
                                     .map_icon_remove = no_icon,
                                     .squad_icon_request = no_icon,
                                     .squad_icon_remove = no_icon,
                                     .cutscene_playing = no_cinematic,
                                     .cutscene_frame_time = no_cutscene_time,
                                     .assist_option = messages_allowed,
                                     .cover_disabled = no_cinematic,
                                     .difficulty_regen_gain_factor = plain_gain,
                                     .instant_regen = no_cinematic,
                                     .vehicle_map_icon_remove = no_icon,
                                     .overlay_entities = nullptr,
                                     .show_tool_tip = no_tool_tip,
                                     .hud_vehicle_flags_clear = no_op,
                                     .vehicle_target_marker_add = no_marker_vehicle,
                                     .hud_hit_indicator = no_indicator,
                                     .weapons_map_icon_add = no_icon_weapons,
                                     .scope_sway_option = no_cinematic,
                                     .activity_loc_text_by_name = text_is_name,
                                     .handbook_unlock = waiting_handbook_unlock,
                                     .handbook_request = no_op,
                                     .activity_map_icon_add = objective_remove,
                                     .minimap_mark = waiting_minimap_mark,
                                     .node_target_marker_add = no_marker,
                                     .hud_messages_allowed = messages_allowed,
                                     .hud_message_hide = waiting_hud_message_hide,
                                     .region_tool_tip_show = no_count_message,
                                     .region_target_marker_add = waiting_region_target_marker_add,
                                     .region_map_icon_add = waiting_region_map_icon_add,
                                     .fog_lifted = waiting_fog_lifted,
                                     .region_loc_text_by_hash = hash_text,
                                     .squad_map_icon_add = waiting_squad_map_icon_add,
                                     .objective_icon_add = waiting_objective_icon_add,
                                     .objective_icon_remove = objective_remove,
                                     .campaign_minimap_marker = waiting_campaign_minimap_marker,
                                     .viz_minimap_marker = waiting_campaign_minimap_marker,
                                     .character_hud_hit_indicator_add = waiting_character_hud_hit_indicator_add,
                                     .vehicle_hud_hit_indicator_add = waiting_character_hud_hit_indicator_add,
                                     .vehicle_target_marker_remove = no_icon,
                                     .node_target_marker_remove = no_icon,
                                     .region_target_marker_remove = no_icon,
                                     .weapons_map_icon_remove = no_icon,
                                     .activity_map_icon_remove = no_icon,
                                     .area_map_icon_remove = no_icon,
                                     .region_map_icon_remove = no_icon,
                                     .squad_map_icon_remove = no_icon,
                                     .ai_map_icon_remove = no_icon,
                                     .hud_message_end = no_district_message,
                                     .tool_tip_request = no_count_message,
                                     .hud_message = waiting_hud_message,
                                     .hud_text_message = waiting_hud_text_message,
                                     .hud_destroyed = no_hud,
                                     .overlay_rects_refresh = waiting_overlay_rects,
                                     .money_message = no_money,
                                     .message = no_message_2,
                                     .pickup_icon = no_icon_item,
                                     .tool_tip = no_tool_tip,
                                     .secondary_message = waiting_secondary_message,
                                     .activity_tool_tip = no_tool_tip,
                                     .hud_message_show = waiting_hud_message_show,
                                     .replace_input_tags = tags_kept,
                                     .front_end_register = no_front_end};
// Kept apart from WAITING so that single defaults can be replaced at run time. Both tables are
// constant-initialised, so they are already filled when other files' dynamic initialisers run.
interface_services g_defaults = WAITING;
interface_services g_services = WAITING;

}  // namespace

HOOK_TABLE_DEFINE(interface_services, g_services, g_defaults);

interface_services& interface_services_get() { return g_services; }
// Writing a slot here does not touch the live table; the new default is seen there only after a
// reset.
interface_services& interface_services_defaults() { return g_defaults; }
// Copies the whole table, so every slot installed in the live one is lost, while changes made to
// the defaults are kept. Install the real functions after this call, not before.
void interface_services_reset() { g_services = g_defaults; }
