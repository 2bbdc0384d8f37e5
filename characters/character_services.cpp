#include "characters/character_services.h"

#include "base/hook_table.h"

namespace {

void no_event(int, uint32_t, uint32_t) {}
void no_seat(human*) {}
void no_sound(int32_t) {}
bool no_team_mode() { return false; }
void nobody_told(int) {}

constexpr character_services DEFAULTS{.script_raise_event = no_event,
                                      .human_release_vehicle_seat = no_seat,
                                      .sound_stop = no_sound,
                                      .multi_mode_is_team_mode = no_team_mode,
                                      .npcs_team_attitude_changed = nobody_told};
character_services g_services = DEFAULTS;
const hook_table_registration<character_services> REGISTERED("character_services", g_services, DEFAULTS);

}  // namespace

character_services& character_services_get() { return g_services; }
void character_services_reset() { g_services = DEFAULTS; }
