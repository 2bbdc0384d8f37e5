#include "characters/character_services.h"

#include "base/hook_table.h"

namespace {

constexpr int LOC_TEXT_STAND_IN_CAPACITY = 128;

void no_event(int, uint32_t, uint32_t) {}
void no_seat(human*) {}
void no_sound(int32_t) {}
bool no_team_mode() { return false; }
void nobody_told(int) {}
int no_effect(const char*) { return -1; }
voice_persona* no_persona(const char*) { return nullptr; }
uint32_t no_persona_flags(const voice_persona*) { return 0; }
bool no_persona_data(const voice_persona*) { return false; }
int no_personas_loaded() { return 0; }
void no_persona_request(voice_persona*) {}
bool no_class_values(const char*, int32_t*, int32_t*) { return false; }
const item_info* no_item(const char*) { return nullptr; }
bool cannot_scope(const inventory_item_info*) { return false; }
float no_control(int) { return 0.0f; }
int no_alert() { return 0; }
bool not_yellow() { return false; }
bool weapon_allowed(const human*, const weapon_info* weapon, int) { return weapon != nullptr; }
const weapon_info* no_default_weapon(uint32_t) { return nullptr; }
float no_handicap(int, int) { return 1.0f; }
int no_party_mode() { return -1; }
bool no_backpack_ability(const human*) { return false; }
bool no_hashed_text(uint32_t, const char16_t**) { return false; }
int no_foley(const char*) { return -1; }
bool no_item_view(const item_info*, character_item_view*) { return false; }

// The id itself as wide text, cut at the buffer's end; the fallback for a null or empty id.
const char16_t* id_as_text(const char* name, const char16_t* fallback) {
  thread_local char16_t text[LOC_TEXT_STAND_IN_CAPACITY];
  if (!name || !*name) return fallback;
  int i = 0;
  for (; name[i] && i < LOC_TEXT_STAND_IN_CAPACITY - 1; ++i) text[i] = static_cast<unsigned char>(name[i]);
  text[i] = 0;
  return text;
}

constexpr character_services DEFAULTS{.script_raise_event = no_event,
                                      .human_release_vehicle_seat = no_seat,
                                      .sound_stop = no_sound,
                                      .multi_mode_is_team_mode = no_team_mode,
                                      .npcs_team_attitude_changed = nobody_told,
                                      .effect_find_index = no_effect,
                                      .voice_persona_find = no_persona,
                                      .voice_persona_flags = no_persona_flags,
                                      .voice_persona_data_ready = no_persona_data,
                                      .voice_persona_loaded_count = no_personas_loaded,
                                      .voice_persona_request = no_persona_request,
                                      .multi_class_values = no_class_values,
                                      .item_info_find = no_item,
                                      .inventory_item_can_scope = cannot_scope,
                                      .district_viz_control_ratio = no_control,
                                      .alert_level_get = no_alert,
                                      .alert_is_yellow = not_yellow,
                                      .multi_mode_weapon_allowed = weapon_allowed,
                                      .multi_class_default_weapon = no_default_weapon,
                                      .multi_rubberband_factor = no_handicap,
                                      .party_mode_state = no_party_mode,
                                      .multi_backpack_ability_active = no_backpack_ability,
                                      .loc_text_by_hash = no_hashed_text,
                                      .loc_text_by_name = id_as_text,
                                      .foley_find = no_foley,
                                      .item_info_view = no_item_view};
character_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(character_services, g_services, DEFAULTS);

character_services& character_services_get() { return g_services; }
void character_services_reset() { g_services = DEFAULTS; }
