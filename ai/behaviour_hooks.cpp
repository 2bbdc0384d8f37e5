#include "ai/behaviour_hooks.h"

#include "base/hook_table.h"

namespace {

bool no_team_mode() { return false; }
void no_player_squad(npc*) {}
void no_radio_line(const char*, object_handle, int) {}
int no_line(int) { return -1; }
bool no_announcement() { return false; }
void no_subtitle(uint32_t) {}

constexpr behaviour_hooks DEFAULTS{.multi_mode_is_team_mode = no_team_mode,
                                   .npc_leave_player_squad = no_player_squad,
                                   .radio_line_from_character = no_radio_line,
                                   .voice_line_group_choose = no_line,
                                   .public_address_speaking = no_announcement,
                                   .hud_message_end = no_subtitle};
behaviour_hooks g_hooks = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(behaviour_hooks, g_hooks, DEFAULTS);
behaviour_hooks& behaviour_hooks_get() { return g_hooks; }
void behaviour_hooks_reset() { g_hooks = DEFAULTS; }
