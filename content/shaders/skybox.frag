// The sky dome: the time of day's ten hemisphere colours (registers 20..29: west rows from the
// horizon up, the zenith, east rows, the zenith again; east is +x) along the view direction.
in vec3 v_dir;
in float v_height;

void main() {
  vec3 ray = normalize(v_dir);
  float level = clamp(asin(clamp(ray.y, 0.0, 1.0)) / 1.5707963 * 4.0, 0.0, 4.0);
  int i = min(int(level), 3);
  float f = level - float(i);
  vec3 west = mix(ps_c[20 + i].rgb, ps_c[21 + i].rgb, f);
  vec3 east = mix(ps_c[25 + i].rgb, ps_c[26 + i].rgb, f);
  zvk_output(vec4(mix(west, east, clamp(0.5 + 0.5 * ray.x, 0.0, 1.0)), 1.0));
}
