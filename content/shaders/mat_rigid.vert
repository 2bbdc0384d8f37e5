// Rigid mesh vertices of format 18: the world rows (registers 16..18) place position and normal,
// the transposed view-projection (0..3) projects. Register 5 holds the light: a directional
// light's direction of travel, or a point light's position relative to the camera (with
// registers 13: far / range, 1 / range); register 4 the camera vector for the fog distance and
// register 12 the fog record (its y the fog density at the camera, per metre, base 2).
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 normal;
layout(location = 2) in ivec2 uv;  // whole numbers, 4096 a unit
out vec2 v_uv;
out float v_light;
out float v_fog;
out vec3 v_shadow;  // render-origin-relative world position
out vec2 v_depth;   // clip z and w: the depth pre-pass writes z / w

void main() {
  vec4 p = vec4(position, 1.0);
  vec4 world = vec4(dot(p, vs_c[16]), dot(p, vs_c[17]), dot(p, vs_c[18]), 1.0);
  vec3 n = normal.xyz * 2.0 - 1.0;
  vec3 world_normal = normalize(vec3(dot(n, vs_c[16].xyz), dot(n, vs_c[17].xyz), dot(n, vs_c[18].xyz)));
  vec3 to_light = -normalize(vs_c[5].xyz);
  v_light = max(dot(world_normal, to_light), 0.0);
  v_uv = vec2(uv) * (1.0 / 4096.0);
  v_fog = clamp(1.0 - exp2(-max(vs_c[12].y, 0.0) * length(world.xyz - vs_c[4].xyz)), 0.0, 1.0);
  vec4 clip = vec4(dot(world, vs_c[0]), dot(world, vs_c[1]), dot(world, vs_c[2]), dot(world, vs_c[3]));
  v_shadow = world.xyz;
  v_depth = clip.zw;
  gl_Position = zvk_position(clip);
}
