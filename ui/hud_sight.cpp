#include "ui/hud_sight.h"

namespace {

int g_mode = HUD_SIGHT_NONE;
hud_sight_record g_record;

void close_sight(int mode) {
  if (mode == HUD_SIGHT_ZOOM) ++g_record.zoom_closed;
  if (mode == HUD_SIGHT_RAIL_DRIVER) ++g_record.raildriver_closed;
  if (mode == HUD_SIGHT_SNIPER) ++g_record.sniper_closed;
}

void open_sight(int mode) {
  if (mode == HUD_SIGHT_RAIL_DRIVER) ++g_record.raildriver_opened;
  if (mode == HUD_SIGHT_SNIPER) ++g_record.sniper_opened;
}

}  // namespace

int hud_sight_mode() { return g_mode; }

void hud_sight_set_mode(int mode) {
  if (mode == g_mode || mode < HUD_SIGHT_NONE || mode > HUD_SIGHT_SNIPER) return;
  close_sight(g_mode);
  open_sight(mode);
  g_mode = mode;
}

const hud_sight_record& hud_sight_recorded() { return g_record; }

void hud_sight_clear() {
  g_mode = HUD_SIGHT_NONE;
  g_record = hud_sight_record();
}
