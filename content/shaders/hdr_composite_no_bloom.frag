// Final composite: the tone-mapped scene alone.
uniform sampler2D s0;
uniform sampler2D s5;
uniform sampler2D s6;
in vec2 v_uv;
// Exposure: the key (HDR_level with Use_hdr_level, else Eye_adaption_base + Eye_adaption_amount)
// over the adapted average luminance, kept within Luminance_min .. Luminance_max.
float adapted_luminance() { return clamp(texture(s5, vec2(0.5)).r, ps_c[40].x, ps_c[39].x); }
float exposure() {
  float key = ps_b[1].x != 0 ? ps_c[37].x : ps_c[44].x + ps_c[45].x;
  return key / max(adapted_luminance(), 0.0001);
}
// Reinhard's curve x / (1 + x) per channel.
vec3 tonemap(vec3 x) { return x / (vec3(1.0) + x); }
// The colour correction: pixel register 1 holds its colour, register 0's x how much of it applies.
vec4 corrected(vec3 c) { return vec4(mix(c, c * ps_c[1].rgb, clamp(ps_c[0].x, 0.0, 1.0)), 1.0); }
// The final bloom target (light shafts and/or the bloom composite), Bloom_amount times.
vec3 bloom() { return texture(s6, v_uv).rgb * ps_c[48].x; }

// The particle glow image (sampler 4; register 52: x 1 while bound, y 1 when it holds a copy of
// the scene): the glow list's particles premultiplied, its alpha how much of what lay under them
// shows through. They are laid over the tone-mapped colour in place of the copy.
uniform sampler2D s4;
vec3 with_particles(vec3 toned, vec3 scene) {
  if (ps_c[52].x < 0.5) return toned;
  vec4 glow = texture(s4, v_uv);
  vec3 under = clamp(scene, 0.0, 1.0) * ps_c[52].y;
  return glow.rgb + glow.a * (toned - under);
}

// The scene is read once, for the composite and for what lay under the particles.
void main() {
  vec3 scene = texture(s0, v_uv).rgb;
  zvk_output(corrected(with_particles(tonemap(scene * exposure()), scene)));
}
