// Sky layers (vertex format 18). The layer's scale (register 31: across, up, along, half height)
// and offset (register 32, x: the height of its base above the sky's centre) size the mesh to the
// sky; the world rows (16..18) put it at the sky's centre, the camera. The direction from the
// centre goes to the pixel shader; the vertex sits on the far plane, so a sky larger than the view
// distance is never clipped and everything drawn before it stays in front.
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 normal;
layout(location = 2) in ivec2 uv;
out vec3 v_dir;
out float v_height;  // above the layer's base, in metres of the sky

void main() {
  vec3 local = vec3(position.x * vs_c[31].x, position.y * vs_c[31].y + vs_c[32].x, position.z * vs_c[31].z);
  vec4 p = vec4(local, 1.0);
  vec4 world = vec4(dot(p, vs_c[16]), dot(p, vs_c[17]), dot(p, vs_c[18]), 1.0);
  v_dir = local;
  v_height = position.y * vs_c[31].y;
  vec4 clip = vec4(dot(world, vs_c[0]), dot(world, vs_c[1]), dot(world, vs_c[2]), dot(world, vs_c[3]));
  clip.z = clip.w * 0.99999;
  gl_Position = zvk_position(clip);
}
