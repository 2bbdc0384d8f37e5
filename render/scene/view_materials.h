#pragma once
// The scene renderer's table of 32 view materials (the characters' render pass draws x-ray and
// similar views with them) and the x-ray values the render world reads each frame.
//
// missing: the characters' render state that draws with these entries (the effects' x-ray fills
// them; the human render pass draws with none of them).

#include <cstdint>

constexpr int RL_VIEW_MATERIALS_MAX = 32;
constexpr uint8_t RL_VIEW_MATERIAL_NONE = 255;

// Enters the material id at the first free position; RL_VIEW_MATERIAL_NONE when the table is
// full.
uint8_t rl_view_material_add(uint32_t material_id);
// The id at a position; false for a free or out-of-range position.
bool rl_view_material_get(uint8_t slot, uint32_t* material_id);
int rl_view_material_count();
void rl_view_materials_clear();

// The x-ray view the render world reads: the mode drawn (-1 none), whether it is on, its strength
// and whether friendly characters show.
struct rl_xray_values {
  int32_t mode = -1;
  uint8_t enabled = 0;
  float strength = 1.0f;
  uint8_t show_friendly = 1;
};
rl_xray_values& rl_xray_values_get();
