// Matte mountain silhouettes: the front colour (register 20) on the side of the light (its
// direction of travel in 24), the back colour (21) away from it, hazed towards the fog colour (22)
// by the fog density (23 x) the lower the pixel sits on the mountains.
in vec3 v_dir;
in float v_height;

void main() {
  vec3 ray = normalize(v_dir);
  vec3 to_light = -normalize(ps_c[24].xyz);
  float facing = 0.5 + 0.5 * dot(normalize(vec3(ray.x, 0.0, ray.z) + 1e-5), normalize(vec3(to_light.x, 0.0, to_light.z) + 1e-5));
  vec3 colour = mix(ps_c[21].rgb, ps_c[20].rgb, facing);
  float haze = clamp(ps_c[23].x * (1.0 - clamp(ray.y * 10.0, 0.0, 1.0)), 0.0, 1.0);
  zvk_output(vec4(mix(colour, ps_c[22].rgb, haze), 1.0));
}
