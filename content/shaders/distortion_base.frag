// Distortion: offset = (distortion.rg - 128 / 255) * 2 * Distortion_scale.x * (1 + Distortion_scale.y) * alpha.
uniform sampler2D s0;
uniform sampler2D s1;
in vec2 v_uv;

void main() {
  vec4 d = texture(s1, v_uv);
  // The bytes' middle, 128, is no offset (the neutral clear and a particle's 0.5 store it).
  vec2 offset = (d.rg - 128.0 / 255.0) * 2.0 * ps_c[20].x * (1.0 + ps_c[20].y) * d.a;
  zvk_output(vec4(texture(s0, v_uv + offset).rgb, 1.0));
}
