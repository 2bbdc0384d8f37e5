#pragma once
// The local player's weapon sight: 0 none, 1 the plain zoom sight, 2 the rail driver's
// ("zvk_ui_raildriver"), 3 the sniper rifle's ("zvk_ui_sniper").

constexpr int HUD_SIGHT_NONE = 0;
constexpr int HUD_SIGHT_ZOOM = 1;
constexpr int HUD_SIGHT_RAIL_DRIVER = 2;
constexpr int HUD_SIGHT_SNIPER = 3;

int hud_sight_mode();
// A switch to another mode closes the sight of the old one and opens the new one's document; the
// same mode again changes nothing.
void hud_sight_set_mode(int mode);

// MINIMAL: the HUD subsystem: the sight documents, neither loaded nor opened; only the mode is
// kept.
