// Terrain vertices of format 0 (the shader reads the position only), given from the piece's zone origin: the world rows
// (registers 16..18) place them, the transposed view-projection (0..3) projects. Register 5 holds
// the light's direction of travel, 4 the camera vector and 12 the fog record (its y the density);
// register 19 the render origin, added back for the ground's detail pattern.
layout(location = 0) in vec3 position;
out vec3 v_world;
out vec3 v_to_light;
out float v_fog;
out vec3 v_shadow;  // render-origin-relative world position
out vec2 v_depth;   // clip z and w: the depth pre-pass writes z / w

void main() {
  vec4 p = vec4(position, 1.0);
  vec4 world = vec4(dot(p, vs_c[16]), dot(p, vs_c[17]), dot(p, vs_c[18]), 1.0);
  v_world = world.xyz + vs_c[19].xyz;
  v_to_light = -normalize(vs_c[5].xyz);
  v_fog = clamp(1.0 - exp2(-max(vs_c[12].y, 0.0) * length(world.xyz - vs_c[4].xyz)), 0.0, 1.0);
  vec4 clip = vec4(dot(world, vs_c[0]), dot(world, vs_c[1]), dot(world, vs_c[2]), dot(world, vs_c[3]));
  v_shadow = world.xyz;
  v_depth = clip.zw;
  gl_Position = zvk_position(clip);
}
