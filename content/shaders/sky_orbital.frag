// An orbital: a round disc with a soft rim in the premultiplied tint (register 20).
in vec2 v_uv;
in vec4 v_color;

void main() {
  float d = length(v_uv * 2.0 - 1.0);
  if (d > 1.0) discard;
  zvk_output(vec4(ps_c[20].rgb * (1.0 - smoothstep(0.8, 1.0, d)), 1.0));
}
