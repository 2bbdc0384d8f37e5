// Depth of field. The depth target holds the linear depth as a fraction of the far distance
// (Near_clip_params.y); the nine depth taps are averaged. Focal_params = (focus distance, range
// of full sharpness, distance over which the blur grows to full, most blur 0..1). The override
// percent sets a least blur for the whole screen.
uniform sampler2D s0;
uniform sampler2D s1;
uniform sampler2D s2;
in vec2 v_uv;

void main() {
  float depth = 0.0;
  for (int i = 0; i < 9; ++i) depth += texture(s2, v_uv + ps_c[23 + i].xy).r;
  float distance_to_eye = depth / 9.0 * ps_c[20].y;
  vec4 f = ps_c[21];
  float away = max(abs(distance_to_eye - f.x) - f.y, 0.0);
  float blur = clamp(away / max(f.z, 0.0001), 0.0, 1.0) * f.w;
  blur = max(blur, clamp(ps_c[22].x * 0.01, 0.0, 1.0));
  zvk_output(vec4(mix(texture(s1, v_uv).rgb, texture(s0, v_uv).rgb, blur), 1.0));
}
