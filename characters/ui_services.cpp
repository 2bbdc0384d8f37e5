#include "characters/ui_services.h"

#include "base/hook_table.h"

namespace {

constexpr int LOC_TEXT_STAND_IN_CAPACITY = 128;

// Leaves the output pointer unwritten, so a caller must go by the result or set the pointer
// beforehand.
bool no_hashed_text(uint32_t, const char16_t**) { return false; }

// The id itself as wide text, cut at the buffer's end; the fallback for a null or empty id.
const char16_t* id_as_text(const char* name, const char16_t* fallback) {
  // One buffer per thread: the returned text lasts until the next call on the same thread, so two
  // results cannot be held at once.
  thread_local char16_t text[LOC_TEXT_STAND_IN_CAPACITY];
  if (!name || !*name) return fallback;
  int i = 0;
  // Stops at 127 characters to leave room for the terminator; a 200-character id is cut to 127.
  // The unsigned cast keeps a byte such as 0xE9 at 0x00E9 instead of sign-extending it to 0xFFE9.
  for (; name[i] && i < LOC_TEXT_STAND_IN_CAPACITY - 1; ++i) text[i] = static_cast<unsigned char>(name[i]);
  text[i] = 0;
  return text;
}

void no_count_message(const char*, int32_t) {}
void no_district_message(uint32_t) {}
void no_tool_tip(const char*) {}
void no_prompt(int32_t, object_handle) {}
void no_sight(int) {}
void no_flag() {}
void no_fade(player*, float) {}
void no_icons(const inventory_entry* const*, const int32_t*, int) {}
bool no_message(uint16_t) { return false; }
void no_message_end(uint16_t) {}
int no_message_sound(uint16_t) { return -1; }
void overlay_not_opened(int, float) {}
bool no() { return false; }
void no_icon(object_handle) {}
// The frame time is not written, so the caller's own value stands.
bool no_cutscene_time(float*) { return false; }
bool yes() { return true; }
float plain_gain() { return 1.0f; }

// Designated initializers must follow the order of the struct's fields, and a field left out here
// would be a null pointer that crashes when called.
constexpr character_ui_services DEFAULTS{.loc_text_by_hash = no_hashed_text,
                                         .loc_text_by_name = id_as_text,
                                         .hud_count_message = no_count_message,
                                         .district_message = no_district_message,
                                         .tool_tip_show = no_tool_tip,
                                         .prompt = no_prompt,
                                         .hud_sight_set_mode = no_sight,
                                         .hud_hit_indicator_add = human_ui_stand_in_hit_indicator,
                                         .weapon_changed = no_flag,
                                         .weapons_fade = no_fade,
                                         .restock_shown = no_icons,
                                         .radio_message_playing = no_message,
                                         .radio_message_end = no_message_end,
                                         .radio_message_sound = no_message_sound,
                                         .ovl_inventory_open = overlay_not_opened,
                                         .ovl_inventory_is_open = no,
                                         .ovl_inventory_refresh = no_flag,
                                         .safehouse_open = no,
                                         .map_icon_remove = no_icon,
                                         .squad_icon_request = no_icon,
                                         .squad_icon_remove = no_icon,
                                         .cutscene_playing = no,
                                         .cutscene_frame_time = no_cutscene_time,
                                         .assist_option = yes,
                                         .cover_disabled = no,
                                         .difficulty_regen_gain_factor = plain_gain,
                                         .instant_regen = no};
character_ui_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(character_ui_services, g_services, DEFAULTS);

character_ui_services& character_ui_services_get() { return g_services; }
// Overwrites the table in place: references from the getter stay valid, but hooks installed
// earlier are gone and must be installed again.
void character_ui_services_reset() { g_services = DEFAULTS; }
