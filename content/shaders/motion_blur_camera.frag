// Camera-based motion blur: the pixel's clip position (depth target: device depth) taken back to
// last frame's clip space by Curr_to_prev (registers 20..23, rows); the screen velocity times
// Blur_scale, at most Blur_clamp long, is sampled in eight steps.
uniform sampler2D s0;
uniform sampler2D s1;
in vec2 v_uv;

void main() {
  vec4 clip = vec4(v_uv.x * 2.0 - 1.0, 1.0 - v_uv.y * 2.0, texture(s1, v_uv).r, 1.0);
  vec4 prev = vec4(dot(ps_c[20], clip), dot(ps_c[21], clip), dot(ps_c[22], clip), dot(ps_c[23], clip));
  vec2 prev_uv = abs(prev.w) > 0.0001 ? prev.xy / prev.w : clip.xy;
  vec2 velocity = (clip.xy - prev_uv) * vec2(0.5, -0.5) * ps_c[24].x;
  float len = length(velocity);
  if (len > ps_c[25].x) velocity *= ps_c[25].x / len;
  vec3 sum = vec3(0.0);
  for (int i = 0; i < 8; ++i) sum += texture(s0, v_uv - velocity * (float(i) / 7.0)).rgb;
  zvk_output(vec4(sum / 8.0, 1.0));
}
