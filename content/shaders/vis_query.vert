// Query boxes: the unit box's corner times "Scale" (register 20) plus "Offset" (21) in the
// entity's frame, placed by the world rows (registers 16..18, relative to the render origin) and
// projected by the transposed view-projection (registers 0..3).
layout(location = 0) in vec3 position;

void main() {
  vec4 p = vec4(position * vs_c[20].xyz + vs_c[21].xyz, 1.0);
  vec4 world = vec4(dot(p, vs_c[16]), dot(p, vs_c[17]), dot(p, vs_c[18]), 1.0);
  gl_Position = zvk_position(vec4(dot(world, vs_c[0]), dot(world, vs_c[1]), dot(world, vs_c[2]), dot(world, vs_c[3])));
}
