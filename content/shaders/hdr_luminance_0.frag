// Luminance stage 0: the log average of nine taps of the downsampled scene (Luminance_conversion
// weights red, green and blue), so one bright spot does not dominate the measurement.
uniform sampler2D s0;
in vec2 v_uv;

void main() {
  float sum = 0.0;
  for (int i = 0; i < 9; ++i) {
    vec3 c = max(texture(s0, v_uv + ps_c[20 + i].xy).rgb, vec3(0.0));
    sum += log(dot(c, ps_c[38].xyz) + 0.0001);
  }
  zvk_output(vec4(sum / 9.0));
}
