// Any vertex format: the position (attribute 0) through the world rows and the view-projection.
layout(location = 0) in vec4 position;
out vec2 v_depth;  // clip z and w: the depth passes write z / w

void main() {
  vec4 p = vec4(position.xyz, 1.0);
  vec4 world = vec4(dot(p, vs_c[16]), dot(p, vs_c[17]), dot(p, vs_c[18]), 1.0);
  vec4 clip = vec4(dot(world, vs_c[0]), dot(world, vs_c[1]), dot(world, vs_c[2]), dot(world, vs_c[3]));
  v_depth = clip.zw;
  gl_Position = zvk_position(clip);
}
