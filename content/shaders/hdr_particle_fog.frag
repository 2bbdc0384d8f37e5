// Particle fog: the fog colour (pixel register 3) scaled by the adapted luminance, so particles
// lit by the fog follow the eye's adaptation.
uniform sampler2D s5;
in vec2 v_uv;

void main() { zvk_output(vec4(ps_c[3].rgb * texture(s5, vec2(0.5)).r, ps_c[3].a)); }
