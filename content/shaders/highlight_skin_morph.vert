// Skinned vertices of format 1 with the skin's morph for the highlight and the depth-only passes:
// the position offset of stream 1 (attribute 8, four words in 1/8192 m) added, then moved by the
// bones of the palette in registers 64..255, the world rows and the view-projection.
layout(location = 0) in vec3 position;
layout(location = 2) in uvec4 bone_weights;
layout(location = 3) in uvec4 bone_indices;
layout(location = 8) in ivec4 morph_offset;
out vec2 v_depth;  // clip z and w: the depth passes write z / w

void main() {
  vec4 p = vec4(position + vec3(morph_offset.xyz) * (1.0 / 8192.0), 1.0);
  vec3 skinned = vec3(0.0);
  for (int i = 0; i < 4; ++i) {
    int r = 64 + 3 * int(min(bone_indices[i], 63u));  // the palette holds 64 bones
    skinned += float(bone_weights[i]) / 255.0 * vec3(dot(p, vs_c[r]), dot(p, vs_c[r + 1]), dot(p, vs_c[r + 2]));
  }
  vec4 s = vec4(skinned, 1.0);
  vec4 world = vec4(dot(s, vs_c[16]), dot(s, vs_c[17]), dot(s, vs_c[18]), 1.0);
  vec4 clip = vec4(dot(world, vs_c[0]), dot(world, vs_c[1]), dot(world, vs_c[2]), dot(world, vs_c[3]));
  v_depth = clip.zw;
  gl_Position = zvk_position(clip);
}
