// Two-point quads (format 7): a streak from the point (a particle where it is now) back to the
// second point (where it was born), size wide each side across the view (register 22: the camera
// position). The streak is brightest at the particle and fades out toward its second point; it is
// soft only across (the corner code's length coordinate stays at the middle), so its head is not
// faded out like a round dot's edge, and a texture is read across its width. Far away it is kept
// at least a pixel wide each side (register 56: the target's size in its z and w), so a thin
// streak stays an unbroken line instead of breaking up into the few pixels it happens to cover.
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 second_point;
layout(location = 2) in vec4 colour;
layout(location = 3) in float size;
layout(location = 4) in vec2 corner;
out vec4 v_colour;
out vec2 v_corner;
out vec4 v_soft;  // clip z and w, the size soft particles fade over, the frame-sheet cell

const float MIN_PIXELS = 1.0;

vec4 to_clip(vec3 p) {
  vec4 w = vec4(p, 1.0);
  vec4 world = vec4(dot(w, vs_c[16]), dot(w, vs_c[17]), dot(w, vs_c[18]), 1.0);
  return vec4(dot(world, vs_c[0]), dot(world, vs_c[1]), dot(world, vs_c[2]), dot(world, vs_c[3]));
}

// Pixels between two clip positions on the target (0 when either is behind the eye or the size
// is not known).
float pixels_between(vec4 a, vec4 b) {
  if (a.w <= 0.000001 || b.w <= 0.000001) return 0.0;
  return length((b.xy / b.w - a.xy / a.w) * 0.5 * vs_c[56].zw);
}

void main() {
  vec3 axis = second_point - position;
  vec3 across = cross(axis, vs_c[22].xyz - position);
  float n = length(across);
  across = n > 0.000001 ? across / n : vs_c[20].xyz;
  vec3 middle = mix(position, second_point, corner.y);
  float half_width = size;
  float pixels = pixels_between(to_clip(middle), to_clip(middle + across * size));
  if (pixels > 0.0 && pixels < MIN_PIXELS) half_width = size * MIN_PIXELS / pixels;
  vec4 clip = to_clip(middle + across * ((corner.x * 2.0 - 1.0) * half_width));
  gl_Position = zvk_position(clip);
  v_soft = vec4(clip.zw, 0.0, 0.0);
  v_colour = vec4(colour.rgb, colour.a * (1.0 - corner.y));
  v_corner = vec2(corner.x, 0.5);
}
