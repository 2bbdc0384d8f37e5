// Stars and meteors: the vertex brightness times the strength of the hour (register 20).
in vec2 v_uv;
in vec4 v_color;

void main() { zvk_output(vec4(v_color.rgb * ps_c[20].x, 1.0)); }
