// Skinned mesh vertices of format 1: each vertex moved by up to four bones of the palette in
// registers 64..255 (three a bone: its x, y and z rows with the translation in w), weighted by its
// weight bytes (fractions of 255). The rest is the rigid material's vertex shader: world rows
// 16..18, view-projection 0..3, the light in register 5, the camera vector in 4 and the fog record
// in 12.
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 normal;
layout(location = 2) in uvec4 bone_weights;
layout(location = 3) in uvec4 bone_indices;
layout(location = 4) in ivec2 uv;
out vec2 v_uv;
out float v_light;
out float v_fog;
out vec3 v_shadow;  // render-origin-relative world position
out vec2 v_depth;   // clip z and w: the depth pre-pass writes z / w

void main() {
  vec4 p = vec4(position, 1.0);
  vec3 n = normal.xyz * 2.0 - 1.0;
  vec3 skinned = vec3(0.0);
  vec3 skinned_normal = vec3(0.0);
  for (int i = 0; i < 4; ++i) {
    float w = float(bone_weights[i]) / 255.0;
    int r = 64 + 3 * int(min(bone_indices[i], 63u));  // the palette holds 64 bones
    skinned += w * vec3(dot(p, vs_c[r]), dot(p, vs_c[r + 1]), dot(p, vs_c[r + 2]));
    skinned_normal += w * vec3(dot(n, vs_c[r].xyz), dot(n, vs_c[r + 1].xyz), dot(n, vs_c[r + 2].xyz));
  }
  vec4 s = vec4(skinned, 1.0);
  vec4 world = vec4(dot(s, vs_c[16]), dot(s, vs_c[17]), dot(s, vs_c[18]), 1.0);
  vec3 world_normal = normalize(vec3(dot(skinned_normal, vs_c[16].xyz), dot(skinned_normal, vs_c[17].xyz),
                                     dot(skinned_normal, vs_c[18].xyz)));
  vec3 to_light = -normalize(vs_c[5].xyz);
  v_light = max(dot(world_normal, to_light), 0.0);
  v_uv = vec2(uv) * (1.0 / 4096.0);
  v_fog = clamp(1.0 - exp2(-max(vs_c[12].y, 0.0) * length(world.xyz - vs_c[4].xyz)), 0.0, 1.0);
  vec4 clip = vec4(dot(world, vs_c[0]), dot(world, vs_c[1]), dot(world, vs_c[2]), dot(world, vs_c[3]));
  v_shadow = world.xyz;
  v_depth = clip.zw;
  gl_Position = zvk_position(clip);
}
