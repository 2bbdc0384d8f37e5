// Rigid mesh vertices of format 0 moved towards a static morph: stream 1 holds each vertex's
// offset as four words in 1/8192 m (attribute 6), stream 2 its weight byte (attribute 8, 0..1).
// The rest is the rigid material's vertex shader: world rows 16..18, view-projection 0..3, the
// light in register 5, the camera vector in 4 and the fog record in 12.
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 normal;
layout(location = 2) in ivec2 uv;  // whole numbers, 4096 a unit
layout(location = 6) in ivec4 morph_offset;
layout(location = 8) in vec4 morph_weight;
out vec2 v_uv;
out float v_light;
out float v_fog;
out vec3 v_shadow;  // render-origin-relative world position
out vec2 v_depth;   // clip z and w: the depth pre-pass writes z / w

void main() {
  vec3 moved = position + vec3(morph_offset.xyz) * (morph_weight.x / 8192.0);
  vec4 p = vec4(moved, 1.0);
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
