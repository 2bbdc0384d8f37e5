// The texel times the tint (register 20), lit by the light colour (register 5) over a fixed
// ambient, a highlight of "Specular_Power" (register 21: x the power, y its strength), then fogged
// towards the fog colour (register 3) by the vertex's fog amount; alpha testing in the epilogue.
uniform sampler2D s0;
in vec2 v_uv;
in float v_light;
in float v_fog;

void main() {
  vec4 base = texture(s0, v_uv) * ps_c[20];
  float highlight = pow(v_light, max(ps_c[21].x, 0.1)) * ps_c[21].y;
  vec3 lit = base.rgb * (0.2 + ps_c[5].rgb * v_light) + highlight;
  zvk_output(vec4(mix(lit, ps_c[3].rgb, v_fog), base.a));
}
