// Two-point quads (format 7): from the point to the second point, size wide across the view
// (register 22: the camera position).
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 second_point;
layout(location = 2) in vec4 colour;
layout(location = 3) in float size;
layout(location = 4) in vec2 corner;
out vec4 v_colour;
out vec2 v_corner;
out vec4 v_soft;  // clip z and w, the size soft particles fade over, the frame-sheet cell

void main() {
  vec3 axis = second_point - position;
  vec3 across = cross(axis, vs_c[22].xyz - position);
  float n = length(across);
  across = n > 0.000001 ? across / n : vs_c[20].xyz;
  vec3 p = mix(position, second_point, corner.y) + across * ((corner.x * 2.0 - 1.0) * size);
  vec4 w = vec4(p, 1.0);
  vec4 world = vec4(dot(w, vs_c[16]), dot(w, vs_c[17]), dot(w, vs_c[18]), 1.0);
  vec4 clip = vec4(dot(world, vs_c[0]), dot(world, vs_c[1]), dot(world, vs_c[2]), dot(world, vs_c[3]));
  gl_Position = zvk_position(clip);
  v_soft = vec4(clip.zw, 0.0, 0.0);
  v_colour = colour;
  v_corner = corner;
}
