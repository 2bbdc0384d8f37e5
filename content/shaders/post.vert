// The full-screen quad of format 17: clip-space corners and texture coordinates.
layout(location = 0) in vec4 position;
layout(location = 1) in vec2 uv;
out vec2 v_uv;

void main() {
  gl_Position = zvk_position(position);
  v_uv = uv;
}
