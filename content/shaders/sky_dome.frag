// The sky dome. uv holds the clip position; registers 30..33 the camera's right, up and forward
// and the tangents of the half fields of view. Registers 20..23 are the west rows from the
// horizon up, 24 the zenith, 25..28 the east rows, 29 the zenith again; east is +x.
in vec2 v_uv;
in vec4 v_color;

void main() {
  vec3 ray = normalize(ps_c[32].xyz + v_uv.x * ps_c[33].x * ps_c[30].xyz + v_uv.y * ps_c[33].y * ps_c[31].xyz);
  float level = clamp(asin(clamp(ray.y, 0.0, 1.0)) / 1.5707963 * 4.0, 0.0, 4.0);
  int i = min(int(level), 3);
  float f = level - float(i);
  vec3 west = mix(ps_c[20 + i].rgb, ps_c[21 + i].rgb, f);
  vec3 east = mix(ps_c[25 + i].rgb, ps_c[26 + i].rgb, f);
  zvk_output(vec4(mix(west, east, clamp(0.5 + 0.5 * ray.x, 0.0, 1.0)), 1.0));
}
