// Luminance stage 1: the average of sixteen log taps turned back into a luminance and kept within
// Luminance_min .. Luminance_max.
uniform sampler2D s0;
in vec2 v_uv;

void main() {
  float sum = 0.0;
  for (int i = 0; i < 16; ++i) sum += texture(s0, v_uv + ps_c[20 + i].xy).r;
  zvk_output(vec4(clamp(exp(sum / 16.0), ps_c[40].x, ps_c[39].x)));
}
