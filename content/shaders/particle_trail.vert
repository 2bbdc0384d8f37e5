// Trails (format 8): each vertex pair spans the signed width (x of the fifth element) across the
// view, at right angles to the difference to the next trail point.
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 difference;
layout(location = 2) in vec4 colour;
layout(location = 3) in float size;
layout(location = 4) in vec2 trail;  // u, side
layout(location = 5) in vec2 width;  // +-w, w in the first pair
out vec4 v_colour;
out vec2 v_corner;
out vec4 v_soft;  // clip z and w, the size soft particles fade over, the frame-sheet cell

void main() {
  vec3 across = cross(difference, vs_c[22].xyz - position);
  float n = length(across);
  across = n > 0.000001 ? across / n : vs_c[20].xyz;
  vec4 w = vec4(position + across * (width.x * 0.5), 1.0);
  vec4 world = vec4(dot(w, vs_c[16]), dot(w, vs_c[17]), dot(w, vs_c[18]), 1.0);
  vec4 clip = vec4(dot(world, vs_c[0]), dot(world, vs_c[1]), dot(world, vs_c[2]), dot(world, vs_c[3]));
  gl_Position = zvk_position(clip);
  v_soft = vec4(clip.zw, size, 0.0);
  v_colour = vec4(colour.rgb, colour.a * clamp(1.0 - trail.x, 0.0, 1.0));
  v_corner = vec2(trail.y, clamp(trail.x, 0.0, 1.0));
}
