// The single-pass blur over the 13 taps of the diamond table (offset and weight per entry).
uniform sampler2D s0;
in vec2 v_uv;

void main() {
  vec4 sum = vec4(0.0);
  for (int i = 0; i < 13; ++i) sum += texture(s0, v_uv + ps_c[20 + i].xy) * ps_c[20 + i].w;
  zvk_output(sum);
}
