#pragma once
// X-ray vision and the preloaded effect materials. Two x-ray modes (0: the zoom view, 1: the
// multiplayer backpack) each name two materials entered in the scene renderer's view-material
// table; the active mode with the highest number is published to the render world. The stealth
// distortion material is preloaded with the x-ray materials.

#include <cstdint>

constexpr int XRAY_MODES = 2;
constexpr uint8_t XRAY_SLOT_NONE = 255;

struct xray_mode {
  uint8_t active = 0;
  uint8_t show_friendly = 0;
  uint32_t material_a = 0;
  uint32_t material_b = 0;
  float strength = 0.0f;
  uint8_t slot_a = XRAY_SLOT_NONE;
  uint8_t slot_b = XRAY_SLOT_NONE;
};

// Loads the containers "xray_effect" and "distortion_effect" of the package set
// "material_preload"; false with a reason when one cannot be loaded.
bool effect_materials_preload();
// Clears both modes and enters their materials (found in the "xray_effect" material map) in the
// view-material table. A material the map lacks keeps id 0 and slot 255.
void xray_init();
// Publishes the active mode with the highest number, or the no-mode values.
void xray_select();
// Clears both modes and publishes the no-mode values (level end).
void xray_reset();
// slot_a (which 0) or slot_b (which 1) of the active mode with the highest number; 255 when none.
uint8_t xray_slot(int which);
// A mode's record (null outside 0..1); callers switch `active` and then call xray_select.
xray_mode* xray_mode_get(int mode);
