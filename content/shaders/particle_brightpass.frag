// The particles' bright pass: the weighted taps of the offset table (registers 20..23, in texels
// of the source on register 0); what lies above the threshold (pixel register 1: x threshold,
// y knee, z scale) comes through.
uniform sampler2D s0;
in vec2 v_uv;

void main() {
  vec2 texel = 1.0 / vec2(textureSize(s0, 0));
  vec3 sum = vec3(0.0);
  for (int i = 0; i < 4; ++i) sum += texture(s0, v_uv + ps_c[20 + i].xy * texel).rgb * ps_c[20 + i].w;
  float luminance = dot(sum, vec3(0.299, 0.587, 0.114));
  float above = clamp((luminance - ps_c[1].x) / max(ps_c[1].y, 0.0001), 0.0, 1.0);
  zvk_output(vec4(sum * above * ps_c[1].z, 1.0));
}
