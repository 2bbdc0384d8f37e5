// Radial blur: eight taps toward the radial position (texture coordinates), spread growing with
// the distance times 1 / radius and Blur_scale, at most Blur_clamp.
uniform sampler2D s0;
in vec2 v_uv;

void main() {
  vec2 to_centre = ps_c[27].xy - v_uv;
  float amount = min(length(to_centre) * ps_c[26].x * ps_c[24].x, ps_c[25].x);
  vec2 step = normalize(to_centre + vec2(0.00001)) * amount;
  vec3 sum = vec3(0.0);
  for (int i = 0; i < 8; ++i) sum += texture(s0, v_uv + step * (float(i) / 7.0)).rgb;
  zvk_output(vec4(sum / 8.0, 1.0));
}
