#pragma once
// The render fields of a human's character instance (characters/human_render.h): what the renderer
// takes of the instance each update, the camera distance, the fade and the team tint.

#include <cstdint>

// Flags of the render instance.
constexpr uint32_t HUMAN_RI_TRANSLUCENT = 0x20;
constexpr uint32_t HUMAN_RI_FLAG_A = 0x40;
constexpr uint32_t HUMAN_RI_FLAG_B = 0x100;
constexpr uint32_t HUMAN_RI_ITEMS_SHOWN = 0x200;
constexpr uint32_t HUMAN_RI2_CUT = 0x1;
constexpr uint32_t HUMAN_RI2_TEAM_TINT = 0x100;

constexpr float HUMAN_NO_CUT_HEIGHT = 100000.0f;

// What the renderer takes of the human's instance each update.
struct human_render_instance {
  bool on = false;
  uint32_t flags = 0;   // HUMAN_RI_*
  uint32_t flags2 = 0;  // HUMAN_RI2_*
  uint8_t tint[2] = {};
  float alpha = 1.0f;
  float cut_height = HUMAN_NO_CUT_HEIGHT;
  int32_t mesh_lod = 0;
  int32_t palettes = 0;  // bone palettes handed to the skin
};

// The human's render fields (beside the character instance).
struct human_render_state {
  float camera_distance = 0.0f;
  uint32_t camera_distance_stamp = 0xffffffffu;
  float alpha = 1.0f;
  float cut_fraction = 0.0f;
  uint8_t team_tint[2] = {};
  human_render_instance instance;
  int32_t dissolve_effect = -1;  // handle of the dissolve material effect on the skin, -1 none
  int32_t poses_seen = 0;        // the pose computations counted at the last palette
};
