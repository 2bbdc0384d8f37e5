// Near terrain: the ground colour (register 20) times the tint, lit by the light colour (register
// 5) over a fixed ambient with the face normal from the position's screen derivatives, and a
// two-metre detail pattern; fogged towards the fog colour (register 3).
in vec3 v_world;
in vec3 v_to_light;
in float v_fog;

void main() {
  vec3 n = normalize(cross(dFdx(v_world), dFdy(v_world)));
  if (n.y < 0.0) n = -n;
  float light = max(dot(n, v_to_light), 0.0);
  vec2 cell = floor(v_world.xz * 0.5);
  float detail = 0.85 + 0.15 * mod(cell.x + cell.y, 2.0);
  vec4 base = ps_c[20];
  vec3 lit = base.rgb * detail * (0.3 + ps_c[5].rgb * light);
  zvk_output(vec4(mix(lit, ps_c[3].rgb, v_fog), base.a));
}
