#pragma once
// The HDR settings record the HDR compositor reads every frame, and its two fillers: the full set
// of defaults, and the fixed values the gameplay frame writes over most fields.

#include "base/vector.h"

struct hdr_settings {
  bool hdr_enabled = true;
  float lum_range = 0.0f;
  float lum_offset = 0.0f;
  float hdr_level = 0.0f;
  vector4 luminance_conversion;  // red, green, blue weights; adaptation rate
  float luminance_max = 0.0f;
  float luminance_min = 0.0f;
  float luminance_mask_max = 0.0f;
  float brightpass_threshold = 0.0f;
  float brightpass_offset = 0.0f;
  bool bloom_chain_enabled = true;
  bool alternate_brightpass = true;
  bool tonemapped_bloom_composite = true;
  bool use_hdr_level = true;
  float eye_adaption_base = 0.0f;
  float eye_adaption_amount = 0.0f;
  float eye_fade_min = 0.0f;
  float eye_fade_max = 0.0f;
  float bloom_amount = 0.0f;
  bool second_alternate_brightpass = true;
  float bloom_curve[3] = {};
  vector3 sun_position;
};

void hdr_settings_defaults(hdr_settings& record);
// Leaves HDR enabled, Lum_range, Lum_offset, the eye adaption base and amount, and the sun position.
void hdr_settings_frame_values(hdr_settings& record);
