// Light shafts: the blurred mask smeared toward the sun in 24 steps that decay by 1 + w of pixel
// register 3 (5.0, -4.0, 1.6, -0.02) each, the ray 1.6 / 2 of the way to the sun, faded by
// clamp(5 - 4 d) with d the distance to the sun, times the tint's first channel.
uniform sampler2D s11;
in vec2 v_uv;
in vec2 v_sun;
in vec2 v_spread;

void main() {
  vec2 step = (v_sun - v_uv) * (ps_c[3].z * 0.5 / 24.0);
  vec2 at = v_uv;
  float weight = 1.0;
  vec3 sum = vec3(0.0);
  for (int i = 0; i < 24; ++i) {
    sum += texture(s11, at).rgb * weight;
    weight *= 1.0 + ps_c[3].w;
    at += step;
  }
  float fade = clamp(ps_c[3].x + ps_c[3].y * distance(v_uv, v_sun), 0.0, 1.0);
  zvk_output(vec4(sum * (fade * ps_c[1].x / 24.0), 1.0));
}
