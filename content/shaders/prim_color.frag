// The vertex colour.
in vec2 v_uv;
in vec4 v_color;

void main() { zvk_output(v_color); }
