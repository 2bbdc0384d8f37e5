// Distortion: offset = (distortion.rg * 2 - 1) * Distortion_scale.x * (1 + Distortion_scale.y).
uniform sampler2D s0;
uniform sampler2D s1;
in vec2 v_uv;

void main() {
  vec4 d = texture(s1, v_uv);
  vec2 offset = (d.rg * 2.0 - 1.0) * ps_c[20].x * (1.0 + ps_c[20].y) * d.a;
  zvk_output(vec4(texture(s0, v_uv + offset).rgb, 1.0));
}
