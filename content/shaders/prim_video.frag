// A video frame from its three planes (luma on slot 0, the two chroma planes on slots 1 and 2)
// in BT.601 video range, times the vertex colour.
uniform sampler2D s0;
uniform sampler2D s1;
uniform sampler2D s2;
in vec2 v_uv;
in vec4 v_color;

void main() {
  float y = 1.164 * (texture(s0, v_uv).r - 0.0625);
  float u = texture(s1, v_uv).r - 0.5;
  float v = texture(s2, v_uv).r - 0.5;
  vec3 rgb = vec3(y + 1.596 * v, y - 0.391 * u - 0.813 * v, y + 2.018 * u);
  zvk_output(vec4(clamp(rgb, 0.0, 1.0), 1.0) * v_color);
}
