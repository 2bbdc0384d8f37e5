// Vertex format 0 drawn instanced: the position (attribute 0) through the instance's world rows
// (the per-instance attributes 9..11 of format 0) and the view-projection.
layout(location = 0) in vec4 position;
layout(location = 9) in vec4 instance_row0;
layout(location = 10) in vec4 instance_row1;
layout(location = 11) in vec4 instance_row2;
out vec2 v_depth;  // clip z and w: the depth passes write z / w

void main() {
  vec4 p = vec4(position.xyz, 1.0);
  vec4 world = vec4(dot(p, instance_row0), dot(p, instance_row1), dot(p, instance_row2), 1.0);
  vec4 clip = vec4(dot(world, vs_c[0]), dot(world, vs_c[1]), dot(world, vs_c[2]), dot(world, vs_c[3]));
  v_depth = clip.zw;
  gl_Position = zvk_position(clip);
}
