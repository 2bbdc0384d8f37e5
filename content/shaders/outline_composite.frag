// The outline colours where the edge texture has an edge; alpha carries the colour's alpha so the
// pass blends by it.
uniform sampler2D s0;
in vec2 v_uv;

void main() {
  vec2 e = step(vec2(0.001), texture(s0, v_uv).rg);
  vec4 c = ps_c[20] * e.x + ps_c[21] * e.y * (1.0 - e.x);
  zvk_output(c);
}
