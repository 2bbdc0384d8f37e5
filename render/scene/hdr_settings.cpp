/*
 * Fills the settings record in two layers: both fillers write the shared values first, then their
 * own. The frame values rely on the defaults having run earlier on the same record, since a fresh
 * one holds zero in fields they leave, such as lum_range.
 */
#include "render/scene/hdr_settings.h"

namespace {

void set_common(hdr_settings& r) {
  // The three weights sum to 1, so a grey keeps its own value as its luminance.
  r.luminance_conversion = {0.2125f, 0.7154f, 0.0721f, 3.0f};
  r.luminance_max = 4.0f;
  r.luminance_min = 0.001f;
  r.bloom_chain_enabled = r.alternate_brightpass = r.tonemapped_bloom_composite = r.use_hdr_level = true;
  r.eye_fade_min = 1.0f;
  r.eye_fade_max = 1.0f;
  r.second_alternate_brightpass = true;
}

}  // namespace

void hdr_settings_defaults(hdr_settings& r) {
  set_common(r);
  r.hdr_enabled = true;
  r.lum_range = 3.0f;
  r.lum_offset = 10.0f;
  r.hdr_level = 0.5f;
  r.luminance_mask_max = 1.0f;
  r.brightpass_threshold = 1.4f;
  r.brightpass_offset = 50.0f;
  r.eye_adaption_base = 0.2f;
  r.eye_adaption_amount = 0.3f;
  r.bloom_amount = 1.0f;
  r.bloom_curve[0] = 1.15f;
  r.bloom_curve[1] = 0.01f;
  r.bloom_curve[2] = 0.1f;
}

void hdr_settings_frame_values(hdr_settings& r) {
  set_common(r);
  r.hdr_level = 0.6f;
  r.luminance_mask_max = 4.0f;
  r.brightpass_threshold = 3.0f;
  r.brightpass_offset = 6.0f;
  r.bloom_amount = 2.5f;
  r.bloom_curve[0] = 1.2f;
  r.bloom_curve[1] = 0.0f;
  r.bloom_curve[2] = 0.08f;
}
