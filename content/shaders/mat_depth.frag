// The depth-only technique: alpha-tested texel alpha; red the depth z / w for the linear-depth
// target.
uniform sampler2D s0;
in vec2 v_uv;
in float v_light;
in float v_fog;
in vec2 v_depth;

void main() { zvk_output(vec4(v_depth.x / v_depth.y, 0.0, 0.0, texture(s0, v_uv).a * ps_c[20].a)); }
