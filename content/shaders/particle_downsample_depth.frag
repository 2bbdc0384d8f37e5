// The half-size depth: the farthest of four taps of the depth texture (register 0) at the
// offsets of registers 20..23, mapped into the viewport's depth range (register 24: minimum,
// range), written as depth and as colour.
uniform sampler2D s0;
in vec2 v_uv;

void main() {
  float d = 0.0;
  for (int i = 0; i < 4; ++i) d = max(d, texture(s0, v_uv + ps_c[20 + i].xy).r);
  float z = clamp(ps_c[24].x + ps_c[24].y * d, 0.0, 1.0);
  gl_FragDepth = z;
  zvk_output(vec4(z, z, z, 1.0));
}
