// Billboards (format 6): a quad around the point, size out along the camera's right and up
// (registers 20 and 21). World rows 16..18 take the point relative to the render origin, the
// transposed view-projection 0..3 projects.
// The frame-sheet cell plays the sheet once over the particle's life.
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 colour;
layout(location = 2) in float size;
layout(location = 3) in vec2 corner;
layout(location = 8) in float age;  // over the life, 0 to 1 (plus the age offset)
out vec4 v_colour;
out vec2 v_corner;
out vec4 v_soft;  // clip z and w, the size soft particles fade over, the frame-sheet cell

void main() {
  vec3 p = position + vs_c[20].xyz * ((corner.x * 2.0 - 1.0) * size) + vs_c[21].xyz * ((corner.y * 2.0 - 1.0) * size);
  vec4 w = vec4(p, 1.0);
  vec4 world = vec4(dot(w, vs_c[16]), dot(w, vs_c[17]), dot(w, vs_c[18]), 1.0);
  vec4 clip = vec4(dot(world, vs_c[0]), dot(world, vs_c[1]), dot(world, vs_c[2]), dot(world, vs_c[3]));
  gl_Position = zvk_position(clip);
  v_soft = vec4(clip.zw, size, floor(age * vs_c[60].x * vs_c[60].y));
  v_colour = colour;
  v_corner = corner;
}
