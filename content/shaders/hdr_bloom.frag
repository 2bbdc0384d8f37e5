// Bloom composite: the five blurred levels weighted a, a c, a c^2, a c^3, a c^4 from the bloom
// curve (a, b, c, a b), less the floor b.
uniform sampler2D s6;
uniform sampler2D s7;
uniform sampler2D s8;
uniform sampler2D s9;
uniform sampler2D s10;
in vec2 v_uv;

void main() {
  float a = ps_c[49].x, c = ps_c[49].z;
  vec3 sum = texture(s6, v_uv).rgb * a;
  sum += texture(s7, v_uv).rgb * (a * c);
  sum += texture(s8, v_uv).rgb * (a * c * c);
  sum += texture(s9, v_uv).rgb * (a * c * c * c);
  sum += texture(s10, v_uv).rgb * (a * c * c * c * c);
  zvk_output(vec4(max(sum - vec3(ps_c[49].y), vec3(0.0)), 1.0));
}
