// The texture on slot 0 times the vertex colour.
uniform sampler2D s0;
in vec2 v_uv;
in vec4 v_color;

void main() { zvk_output(texture(s0, v_uv) * v_color); }
