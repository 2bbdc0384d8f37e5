// The texture on slot 0 times the base colour (pixel register 1).
uniform sampler2D s0;
in vec2 v_uv;

void main() { zvk_output(texture(s0, v_uv) * ps_c[1]); }
