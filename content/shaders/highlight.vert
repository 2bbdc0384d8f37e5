// Any vertex format: the position (attribute 0) through the world rows and the view-projection.
layout(location = 0) in vec4 position;

void main() {
  vec4 p = vec4(position.xyz, 1.0);
  vec4 world = vec4(dot(p, vs_c[16]), dot(p, vs_c[17]), dot(p, vs_c[18]), 1.0);
  gl_Position = zvk_position(vec4(dot(world, vs_c[0]), dot(world, vs_c[1]), dot(world, vs_c[2]), dot(world, vs_c[3])));
}
