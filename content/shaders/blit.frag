// The texture on slot 0 as it is.
uniform sampler2D s0;
in vec2 v_uv;

void main() { zvk_output(texture(s0, v_uv)); }
