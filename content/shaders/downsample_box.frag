// The plain 4 x 4 box average.
uniform sampler2D s0;
in vec2 v_uv;

// The average of the sixteen taps at the offsets of registers 20..35.
vec4 box16() {
  vec4 sum = vec4(0.0);
  for (int i = 0; i < 16; ++i) sum += texture(s0, v_uv + ps_c[20 + i].xy);
  return sum * (1.0 / 16.0);
}

void main() { zvk_output(box16()); }
