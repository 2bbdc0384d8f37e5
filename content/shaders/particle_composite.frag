// The texture of register 0 as it is (the half-size particles, or the first target's copy).
uniform sampler2D s0;
in vec2 v_uv;

void main() { zvk_output(texture(s0, v_uv)); }
