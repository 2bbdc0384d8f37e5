// Particles: the vertex colour, premultiplied. Register 23: x 1 alpha-blended (0 additive: alpha 0
// leaves the target's alpha; 2 the colour as it is, for blend states that weight by the source
// alpha themselves), y 1 a soft round dot over the corner codes (else a solid
// quad), z 1 the distortion draw (screen offsets around 0.5 in red and green), w 1 the emitter's
// texture on sampler 0 modulates the colour, read in one cell of its frame sheet (register 60:
// frames across and down; v_soft.w the cell, counted across then down).
// Register 25 x 1: soft particles. The scene's depth (sampler 1, z / w as the depth pre-pass
// writes it, or mapped into a depth range whose minimum and extent are register 25's y and z,
// over the pass of register 56's size) and the particle's (v_soft: clip z and w) are
// taken back to the world through the inverse view-projection (registers 52 to 55); the particle
// fades out where the scene stands less than its size (v_soft.z) behind it.
uniform sampler2D s0;
uniform sampler2D s1;
in vec4 v_colour;
in vec2 v_corner;
in vec4 v_soft;

vec3 to_world(vec2 ndc, float z) {
  vec4 p = vec4(ndc, z, 1.0);
  vec4 w = vec4(dot(p, ps_c[52]), dot(p, ps_c[53]), dot(p, ps_c[54]), dot(p, ps_c[55]));
  return w.xyz / (abs(w.w) > 0.000001 ? w.w : 1.0);
}

float depth_fade() {
  if (ps_c[25].x < 0.5 || v_soft.z <= 0.0 || v_soft.y <= 0.0) return 1.0;
  vec2 screen = gl_FragCoord.xy / max(ps_c[56].zw, vec2(1.0));
  ivec2 size = textureSize(s1, 0);
  float stored = texelFetch(s1, clamp(ivec2(screen * vec2(size)), ivec2(0), size - 1), 0).r;
  float scene = (stored - ps_c[25].y) / max(ps_c[25].z, 0.000001);
  vec2 ndc = vec2(screen.x * 2.0 - 1.0, 1.0 - screen.y * 2.0);
  float own = v_soft.x / v_soft.y;
  if (scene <= own) return 0.0;
  return clamp(distance(to_world(ndc, scene), to_world(ndc, own)) / v_soft.z, 0.0, 1.0);
}

vec4 sheet_texel() {
  vec2 frames = max(floor(ps_c[60].xy), vec2(1.0));
  float cell = mod(max(floor(v_soft.w), 0.0), frames.x * frames.y);
  vec2 origin = vec2(mod(cell, frames.x), floor(cell / frames.x));
  return texture(s0, (origin + clamp(v_corner, 0.0, 1.0)) / frames);
}

void main() {
  vec4 c = v_colour;
  if (ps_c[23].w > 0.5) c *= sheet_texel();
  c.a *= depth_fade();
  if (ps_c[23].y > 0.5) {
    vec2 d = v_corner * 2.0 - 1.0;
    c.a *= clamp(1.0 - dot(d, d), 0.0, 1.0);
  }
  if (ps_c[23].z > 0.5) {
    zvk_output(vec4(vec2(0.5) + (v_corner - vec2(0.5)) * 0.25 * c.a, 0.0, c.a));
    return;
  }
  if (ps_c[23].x > 1.5) {
    zvk_output(c);
    return;
  }
  zvk_output(vec4(c.rgb * c.a, ps_c[23].x > 0.5 ? c.a : 0.0));
}
