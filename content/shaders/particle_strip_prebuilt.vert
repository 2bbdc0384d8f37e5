// Pre-built strips (format 23): the record's point and its neighbour's, the pair spanning the
// record's width (P7) across the view; P8..P11 carry the colour.
layout(location = 0) in vec4 point;
layout(location = 1) in vec4 neighbour;
layout(location = 2) in vec2 edge_side;
layout(location = 3) in vec2 widths;
layout(location = 4) in vec4 colour;
out vec4 v_colour;
out vec2 v_corner;
out vec4 v_soft;  // clip z and w, the size soft particles fade over, the frame-sheet cell

void main() {
  vec3 across = cross(point.xyz - neighbour.xyz, vs_c[22].xyz - point.xyz);
  float n = length(across);
  across = n > 0.000001 ? across / n : vs_c[20].xyz;
  vec4 w = vec4(point.xyz + across * (widths.x * (edge_side.y - 0.5)), 1.0);
  vec4 world = vec4(dot(w, vs_c[16]), dot(w, vs_c[17]), dot(w, vs_c[18]), 1.0);
  vec4 clip = vec4(dot(world, vs_c[0]), dot(world, vs_c[1]), dot(world, vs_c[2]), dot(world, vs_c[3]));
  gl_Position = zvk_position(clip);
  v_soft = vec4(clip.zw, 0.0, 0.0);
  v_colour = vec4(colour.rgb, colour.a * min(fract(edge_side.x) * 1.1, 1.0));
  v_corner = vec2(edge_side.y, 0.5);
}
