/*
 * Keeps one sight mode; a request outside 0..3 leaves it as it was.
 */
#include "ui/hud_sight.h"

namespace {

int g_mode = HUD_SIGHT_NONE;

}  // namespace

int hud_sight_mode() { return g_mode; }

void hud_sight_set_mode(int mode) {
  if (mode == g_mode || mode < HUD_SIGHT_NONE || mode > HUD_SIGHT_SNIPER) return;
  g_mode = mode;
}
