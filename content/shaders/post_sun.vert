// The full-screen quad with the sun's place on the screen: register 5 holds the sun position,
// projected with the transposed view-projection (registers 0..3); register 12 the falloff spread
// in pixels of the 300-pixel reference.
layout(location = 0) in vec4 position;
layout(location = 1) in vec2 uv;
out vec2 v_uv;
out vec2 v_sun;
out vec2 v_spread;

void main() {
  gl_Position = zvk_position(position);
  v_uv = uv;
  vec4 sun = vec4(vs_c[5].xyz, 1.0);
  vec4 clip = vec4(dot(sun, vs_c[0]), dot(sun, vs_c[1]), dot(sun, vs_c[2]), dot(sun, vs_c[3]));
  vec2 ndc = clip.w > 0.0001 ? clip.xy / clip.w : vec2(0.0, 2.0);
  v_sun = vec2(ndc.x * 0.5 + 0.5, 0.5 - ndc.y * 0.5);
  v_spread = vs_c[12].xy / 300.0;
}
