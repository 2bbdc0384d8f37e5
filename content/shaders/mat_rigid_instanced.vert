// Rigid mesh vertices of format 0 drawn instanced: each instance's world rows arrive as the
// per-instance attributes of stream 4 (the element positions 9..11 of format 0, colour at 12) in
// place of registers 16..18; the rest is the rigid shader's: the transposed view-projection
// (0..3) projects, register 5 holds the light, register 4 the camera vector, 12 the fog record.
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 normal;
layout(location = 2) in ivec2 uv;  // whole numbers, 4096 a unit
layout(location = 9) in vec4 instance_row0;
layout(location = 10) in vec4 instance_row1;
layout(location = 11) in vec4 instance_row2;
out vec2 v_uv;
out float v_light;
out float v_fog;
out vec3 v_shadow;  // render-origin-relative world position
out vec2 v_depth;   // clip z and w: the depth pre-pass writes z / w

void main() {
  vec4 p = vec4(position, 1.0);
  vec4 world = vec4(dot(p, instance_row0), dot(p, instance_row1), dot(p, instance_row2), 1.0);
  vec3 n = normal.xyz * 2.0 - 1.0;
  vec3 world_normal =
      normalize(vec3(dot(n, instance_row0.xyz), dot(n, instance_row1.xyz), dot(n, instance_row2.xyz)));
  vec3 to_light = -normalize(vs_c[5].xyz);
  v_light = max(dot(world_normal, to_light), 0.0);
  v_uv = vec2(uv) * (1.0 / 4096.0);
  v_fog = clamp(1.0 - exp2(-max(vs_c[12].y, 0.0) * length(world.xyz - vs_c[4].xyz)), 0.0, 1.0);
  vec4 clip = vec4(dot(world, vs_c[0]), dot(world, vs_c[1]), dot(world, vs_c[2]), dot(world, vs_c[3]));
  v_shadow = world.xyz;
  v_depth = clip.zw;
  gl_Position = zvk_position(clip);
}
