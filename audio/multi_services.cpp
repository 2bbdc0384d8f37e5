#include "audio/multi_services.h"

#include "base/hook_table.h"
#include "characters/player.h"

namespace {

// MINIMAL: the multiplayer lobby subsystem: the teams of a match; the local player's own team
// answers, as in single player.
int own_team() {
  const player* p = local_player_get();
  return p ? p->team : -1;
}

constexpr audio_multi_services DEFAULTS{
    .local_player_team = own_team,
};
audio_multi_services g_services = DEFAULTS;

}  // namespace

HOOK_TABLE_DEFINE(audio_multi_services, g_services, DEFAULTS);

audio_multi_services& audio_multi_services_get() { return g_services; }
void audio_multi_services_reset() { g_services = DEFAULTS; }
