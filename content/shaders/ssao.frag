// Horizon-based ambient occlusion, medium quality: Num_steps.x directions of Num_steps.y / 4
// steps each over a radius of R.x world units projected with Focal_length; each direction's
// highest horizon above the tangent plus Angle_bias occludes sin(horizon) - sin(bias), scaled by
// Packed_params.y and attenuated with distance; the result is 1 - occlusion * Packed_params.x / dirs.
// Depth holds the linear depth as a fraction of the far distance (Depth_clip_params.y).
// The horizon is tracked as its slope (rise over distance): the angle grows with it, so the
// highest slope gives the highest angle, and sin(atan(t)) = t / sqrt(1 + t^2) needs no angle at
// all (Angle_bias.y holds the bias's tangent).
uniform sampler2D s0;
uniform sampler2D s1;
in vec2 v_uv;

float view_depth(vec2 uv) { return texture(s0, uv).r * ps_c[26].y; }

void main() {
  float z = view_depth(v_uv);
  if (z <= 0.0) {
    zvk_output(vec4(1.0));
    return;
  }
  // The random texture tiles the target, one texel per pixel (its sampler clamps: the pixel's
  // texel is fetched, not sampled).
  vec4 rnd = texelFetch(s1, ivec2(gl_FragCoord.xy) % textureSize(s1, 0), 0);
  int dirs = int(ps_c[20].x);
  int steps = max(int(ps_c[20].y) / 4, 1);
  float radius_uv = ps_c[21].x * ps_c[22].y * 0.5 / z;
  float step_uv = radius_uv / float(steps);
  // One step's distance across the view at the pixel's depth.
  float step_distance = step_uv * z / max(ps_c[22].y * 0.5, 0.0001);
  // The random texel holds the cosine and sine of the pixel's start angle: each direction is the
  // one before turned by 2 pi / dirs, so no angle is ever taken.
  vec2 dir = normalize(rnd.xy);
  float turn = 6.2831853 / float(dirs);
  vec2 rotation = vec2(cos(turn), sin(turn));
  float sin_bias = sin(ps_c[25].x);
  float occlusion = 0.0;
  for (int d = 0; d < dirs; ++d) {
    vec2 step_dir = dir * step_uv;
    dir = vec2(dir.x * rotation.x - dir.y * rotation.y, dir.x * rotation.y + dir.y * rotation.x);
    float best = ps_c[25].y;
    for (int s = 1; s <= steps; ++s) {
      vec2 uv = v_uv + step_dir * (float(s) + rnd.z);
      float dz = z - view_depth(uv);
      float slope = dz / max(step_distance * float(s), 0.0001);
      if (dz < ps_c[21].x) best = max(best, slope);
    }
    occlusion += max(best * inversesqrt(1.0 + best * best) - sin_bias, 0.0) * ps_c[24].y / 3.0;
  }
  zvk_output(vec4(vec3(clamp(1.0 - occlusion * ps_c[24].x / float(max(dirs, 1)), 0.0, 1.0)), 1.0));
}
