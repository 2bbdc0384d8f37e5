// Live strips (format 9): each point's pair spans the signed width across the view, at right
// angles to the line from the point before to the point after; a broken edge (0) is not shown.
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 colour;
layout(location = 2) in float size;
layout(location = 3) in vec2 edge_side;
layout(location = 4) in vec2 width_sequence;
layout(location = 5) in vec3 after;
layout(location = 6) in vec3 before;
out vec4 v_colour;
out vec2 v_corner;
out vec4 v_soft;  // clip z and w, the size soft particles fade over, the frame-sheet cell

void main() {
  vec3 across = cross(after - before, vs_c[22].xyz - position);
  float n = length(across);
  across = n > 0.000001 ? across / n : vs_c[20].xyz;
  vec4 w = vec4(position + across * (width_sequence.x * 0.5), 1.0);
  vec4 world = vec4(dot(w, vs_c[16]), dot(w, vs_c[17]), dot(w, vs_c[18]), 1.0);
  vec4 clip = vec4(dot(world, vs_c[0]), dot(world, vs_c[1]), dot(world, vs_c[2]), dot(world, vs_c[3]));
  gl_Position = zvk_position(clip);
  v_soft = vec4(clip.zw, 0.0, 0.0);
  v_colour = vec4(colour.rgb, colour.a * edge_side.x);
  v_corner = vec2(edge_side.y, 0.5);
}
