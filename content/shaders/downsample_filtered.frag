// The box average with negative and non-finite values dropped, times pixel register 1.
uniform sampler2D s0;
in vec2 v_uv;

// The average of the sixteen taps at the offsets of registers 20..35.
vec4 box16() {
  vec4 sum = vec4(0.0);
  for (int i = 0; i < 16; ++i) sum += texture(s0, v_uv + ps_c[20 + i].xy);
  return sum * (1.0 / 16.0);
}

void main() {
  vec4 c = box16();
  bvec4 bad = bvec4(isnan(c.x) || isinf(c.x), isnan(c.y) || isinf(c.y), isnan(c.z) || isinf(c.z), isnan(c.w) || isinf(c.w));
  c = max(mix(c, vec4(0.0), bad), vec4(0.0));
  zvk_output(c * ps_c[1]);
}
