// Eye adaptation: the previous value moves toward the measured one by 1 - exp(-Adapt_time)
// (Adapt_time = adaptation rate x frame seconds); at 1 or an unusable previous value the new
// measurement is taken as it is.
uniform sampler2D s0;
uniform sampler2D s5;
in vec2 v_uv;

void main() {
  float current = texture(s0, vec2(0.5)).r;
  float previous = texture(s5, vec2(0.5)).r;
  float t = 1.0 - exp(-max(ps_c[36].x, 0.0));
  bool unusable = isnan(previous) || isinf(previous) || previous <= 0.0;
  zvk_output(vec4(unusable || t >= 1.0 ? current : mix(previous, current, t)));
}
