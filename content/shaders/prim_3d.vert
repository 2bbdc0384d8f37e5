// Primitives of format 11: a world position moved by the world rows (registers 16..18, relative
// to the render origin) and projected by the transposed view-projection (registers 0..3).
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 color;
out vec2 v_uv;
out vec4 v_color;

void main() {
  vec4 p = vec4(position, 1.0);
  vec4 world = vec4(dot(p, vs_c[16]), dot(p, vs_c[17]), dot(p, vs_c[18]), 1.0);
  gl_Position = zvk_position(vec4(dot(world, vs_c[0]), dot(world, vs_c[1]), dot(world, vs_c[2]), dot(world, vs_c[3])));
  v_uv = uv;
  v_color = color;
}
