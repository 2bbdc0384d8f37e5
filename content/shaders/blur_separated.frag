// One direction of the separable blur: the taps' offsets along the axis (register 37), each
// weighted by its entry's fourth value. The kernel's nine taps fill entries 0-8; entries 9-16
// repeat the last one with weight 0 and are not read.
uniform sampler2D s0;
in vec2 v_uv;

void main() {
  vec2 axis = ps_c[37].xy;
  vec4 sum = vec4(0.0);
  for (int i = 0; i < 9; ++i) sum += texture(s0, v_uv + ps_c[20 + i].xy * axis) * ps_c[20 + i].w;
  zvk_output(sum);
}
