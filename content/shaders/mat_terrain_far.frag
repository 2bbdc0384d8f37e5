// Distant terrain and landmarks: the near terrain's lighting without the detail pattern.
in vec3 v_world;
in vec3 v_to_light;
in float v_fog;

void main() {
  vec3 n = normalize(cross(dFdx(v_world), dFdy(v_world)));
  if (n.y < 0.0) n = -n;
  float light = max(dot(n, v_to_light), 0.0);
  vec4 base = ps_c[20];
  vec3 lit = base.rgb * (0.3 + ps_c[5].rgb * light);
  zvk_output(vec4(mix(lit, ps_c[3].rgb, v_fog), base.a));
}
