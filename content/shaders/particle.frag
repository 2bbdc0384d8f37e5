// Particles: the vertex colour, premultiplied. Register 23: x 1 alpha-blended (0 additive: alpha 0
// leaves the target's alpha; 2 the colour as it is, for blend states that weight by the source
// alpha themselves), y 1 a soft round dot over the corner codes (else a solid
// quad), z 1 the distortion draw (screen offsets around 0.5 in red and green).
in vec4 v_colour;
in vec2 v_corner;

void main() {
  vec4 c = v_colour;
  if (ps_c[23].y > 0.5) {
    vec2 d = v_corner * 2.0 - 1.0;
    c.a *= clamp(1.0 - dot(d, d), 0.0, 1.0);
  }
  if (ps_c[23].z > 0.5) {
    zvk_output(vec4(vec2(0.5) + (v_corner - vec2(0.5)) * 0.25 * c.a, 0.0, c.a));
    return;
  }
  if (ps_c[23].x > 1.5) {
    zvk_output(c);
    return;
  }
  zvk_output(vec4(c.rgb * c.a, ps_c[23].x > 0.5 ? c.a : 0.0));
}
