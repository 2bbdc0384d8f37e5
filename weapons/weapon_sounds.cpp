/*
 * Hands the sounds of a weapon's row to a replaceable hook and counts them. With the default hook
 * nothing is prepared, yet the count is the same.
 */
#include "weapons/weapon_sounds.h"

#include "base/hook_table.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"

namespace {

void not_prepared(int) {}

constexpr weapon_sound_hooks DEFAULTS{.prepare = not_prepared};
weapon_sound_hooks g_hooks = DEFAULTS;
const hook_table_registration<weapon_sound_hooks> REGISTERED("weapon_sound_hooks", g_hooks, DEFAULTS);

}  // namespace

weapon_sound_hooks& weapon_sound_hooks_get() { return g_hooks; }
void weapon_sound_hooks_reset() { g_hooks = DEFAULTS; }

int weapon_prepare_sounds(const weapon* w) {
  if (!w || !w->winfo) return 0;
  const weapon_info* row = w->winfo;
  const int32_t sounds[] = {row->fire_sound,    row->secondary_sound, row->reload_sound,
                            row->no_ammo_sound, row->special_sound,   row->upgrade_sound};
  int prepared = 0;
  for (int32_t sound : sounds) {
    // -1 marks a sound the row lacks; an id that stands in two fields is prepared and counted
    // twice.
    if (sound == -1) continue;
    g_hooks.prepare(sound);
    ++prepared;
  }
  return prepared;
}
