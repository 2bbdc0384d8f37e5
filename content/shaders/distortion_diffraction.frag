// Distortion with diffraction: red, green and blue read at 1, 1 + z and 1 + 2 z times the offset
// (z = Distortion_scale.z), mixed toward the blurred image by alpha times Blur_scale.x / 2.
uniform sampler2D s0;
uniform sampler2D s1;
uniform sampler2D s2;
in vec2 v_uv;

void main() {
  vec4 d = texture(s1, v_uv);
  // The bytes' middle, 128, is no offset (the neutral clear and a particle's 0.5 store it).
  vec2 offset = (d.rg - 128.0 / 255.0) * 2.0 * ps_c[20].x * (1.0 + ps_c[20].y) * d.a;
  float z = ps_c[20].z;
  vec3 c = vec3(texture(s0, v_uv + offset).r, texture(s0, v_uv + offset * (1.0 + z)).g,
                texture(s0, v_uv + offset * (1.0 + 2.0 * z)).b);
  vec3 blurred = texture(s2, v_uv + offset).rgb;
  zvk_output(vec4(mix(c, blurred, clamp(d.a * ps_c[21].x * 0.5, 0.0, 1.0)), 1.0));
}
