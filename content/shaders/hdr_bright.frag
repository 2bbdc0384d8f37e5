// Bright pass: the bright part of the downsampled scene.
uniform sampler2D s0;
uniform sampler2D s3;
uniform sampler2D s5;
in vec2 v_uv;
// Exposure: the key (HDR_level with Use_hdr_level, else Eye_adaption_base + Eye_adaption_amount)
// over the adapted average luminance, kept within Luminance_min .. Luminance_max.
float adapted_luminance() { return clamp(texture(s5, vec2(0.5)).r, ps_c[40].x, ps_c[39].x); }
float exposure() {
  float key = ps_b[1].x != 0 ? ps_c[37].x : ps_c[44].x + ps_c[45].x;
  return key / max(adapted_luminance(), 0.0001);
}

// What the exposed colour has above Brightpass_threshold, softly limited by Brightpass_offset.
vec3 bright(vec3 c) {
  vec3 b = max(c * exposure() - vec3(ps_c[42].x), vec3(0.0));
  return b / (vec3(1.0) + b / max(ps_c[43].x, 0.0001));
}

// The particles' bright pass (none bound: black) joins the bloom.
void main() { zvk_output(vec4(bright(texture(s0, v_uv).rgb) + texture(s3, v_uv).rgb, 1.0)); }
