// Directional quads (format 10): size wide across the view, stretched along the direction
// (its length added to the size) from the point.
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 colour;
layout(location = 2) in float size;
layout(location = 3) in vec2 corner;
layout(location = 6) in vec3 direction;
layout(location = 8) in float age;
out vec4 v_colour;
out vec2 v_corner;
out vec4 v_soft;  // clip z and w, the size soft particles fade over, the frame-sheet cell

void main() {
  float len = length(direction);
  vec3 along = len > 0.000001 ? direction / len : vs_c[21].xyz;
  vec3 across = cross(along, vs_c[22].xyz - position);
  float n = length(across);
  across = n > 0.000001 ? across / n : vs_c[20].xyz;
  vec3 p = position + across * ((corner.x * 2.0 - 1.0) * size) + along * ((corner.y * 2.0 - 1.0) * (size + len));
  vec4 w = vec4(p, 1.0);
  vec4 world = vec4(dot(w, vs_c[16]), dot(w, vs_c[17]), dot(w, vs_c[18]), 1.0);
  vec4 clip = vec4(dot(world, vs_c[0]), dot(world, vs_c[1]), dot(world, vs_c[2]), dot(world, vs_c[3]));
  gl_Position = zvk_position(clip);
  v_soft = vec4(clip.zw, size, floor(age * vs_c[60].x * vs_c[60].y));
  v_colour = colour;
  v_corner = corner;
}
