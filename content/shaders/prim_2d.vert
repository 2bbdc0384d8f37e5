// Primitives of format 12: x and y arrive in clip space (the material draw converts the pixel
// positions), with a texture coordinate and a vertex colour. The drawing API leaves z and w 0, so
// w is taken as 1.
layout(location = 0) in vec4 position;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 color;
out vec2 v_uv;
out vec4 v_color;

void main() {
  gl_Position = zvk_position(vec4(position.xyz, 1.0));
  v_uv = uv;
  v_color = color;
}
