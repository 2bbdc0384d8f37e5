// Edge detection over the four neighbours of the mask texel: a channel (first: layer value of the
// first colour, second: of the second colour) is an edge where the neighbours differ from the
// centre by more than the threshold (pixel register 1's x); the edge keeps the larger value.
uniform sampler2D s0;
in vec2 v_uv;

void main() {
  vec2 texel = 1.0 / vec2(textureSize(s0, 0));
  vec2 c = texture(s0, v_uv).rg;
  vec2 hi = c, lo = c;
  vec2 offsets[4] = vec2[4](vec2(texel.x, 0.0), vec2(-texel.x, 0.0), vec2(0.0, texel.y), vec2(0.0, -texel.y));
  for (int i = 0; i < 4; ++i) {
    vec2 n = texture(s0, v_uv + offsets[i]).rg;
    hi = max(hi, n);
    lo = min(lo, n);
  }
  vec2 edge = mix(vec2(0.0), hi, greaterThan(hi - lo, vec2(ps_c[1].x)));
  zvk_output(vec4(edge, 0.0, max(edge.x, edge.y)));
}
