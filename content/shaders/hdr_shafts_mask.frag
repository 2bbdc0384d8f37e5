// Light-shaft mask: the scene's colour (sixteen taps about the pixel) where the mask lets the sky
// through, times the radial falloff about the sun's place on the screen.
uniform sampler2D s0;
uniform sampler2D s1;
uniform sampler2D s2;
in vec2 v_uv;
in vec2 v_sun;
in vec2 v_spread;

void main() {
  vec3 sum = vec3(0.0);
  for (int i = 0; i < 16; ++i) sum += texture(s0, v_uv + ps_c[20 + i].xy).rgb;
  float falloff = texture(s2, vec2(0.5) + (v_uv - v_sun) * v_spread * 0.5).r;
  zvk_output(vec4(sum * (1.0 / 16.0) * texture(s1, v_uv).r * falloff, 1.0));
}
