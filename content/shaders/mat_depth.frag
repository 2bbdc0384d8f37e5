// The depth-only technique: alpha-tested texel alpha, no colour work.
uniform sampler2D s0;
in vec2 v_uv;
in float v_light;
in float v_fog;

void main() { zvk_output(vec4(0.0, 0.0, 0.0, texture(s0, v_uv).a * ps_c[20].a)); }
