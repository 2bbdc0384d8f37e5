// The first target copied into the second with alpha 1: the glow list's particles drawn over it
// (premultiplied) then leave in the alpha how much of the copy still shows through them.
uniform sampler2D s0;
in vec2 v_uv;

void main() { zvk_output(vec4(texture(s0, v_uv).rgb, 1.0)); }
