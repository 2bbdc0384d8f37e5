#pragma once
// The demo's textures, drawn from code at content build: tileable patterns for the ground, the
// rock of the far ridge, the buildings' walls, roofs, glass and metal, the demo humanoid's cloth,
// the decals' marks, the particle effects' sprites and the HUD's corner bracket.

#include <string>
#include <vector>

#include "tools/png_image.h"

struct demo_texture {
  std::string name;  // the PNG's file name without ".png" ("concrete_d" -> bitmap "concrete_d.tga")
  rgba_image image;
};

// The terrain, building and demo humanoid materials' textures: near white, so the materials' tints keep their
// hue and brightness (the texels are stored sRGB-encoded, the way the device reads them).
std::vector<demo_texture> demo_material_textures();
// The decals' textures: dark marks on a transparent ground.
std::vector<demo_texture> demo_decal_textures();
// The particle effects' sprites ("vfx_flash", "vfx_fire", "vfx_smoke", "vfx_spark"): light shapes
// whose alpha falls to nothing at the edges, for the effect templates' materials.
std::vector<demo_texture> demo_effect_textures();
// The HUD's in-world bitmaps: "hud_bracket", the corner bracket drawn around highlighted objects:
// a white L (its arms to the right and down) on a clear ground, its corner at the bitmap's centre,
// so that the bracket's corner sits on the point it is drawn at and turning it gives the others.
std::vector<demo_texture> demo_hud_textures();
// Writes each as FOLDER/NAME.png; false with a reason.
bool demo_textures_write(const std::string& folder, const std::vector<demo_texture>& textures);
