// The texel times the tint (register 20), lit by the light colour (register 5) and the local
// lights in view (registers 200..224, on the face normal) over a fixed ambient, a highlight of "Specular_Power" (register 21: x the power, y its strength), then fogged
// towards the fog colour (register 3) by the vertex's fog amount; alpha testing in the epilogue.
uniform sampler2D s0;
in vec2 v_uv;
in float v_light;
in float v_fog;

// The sun's lit fraction: the screen shadow mask (boolean 5; red the sun's maps, green the drop
// shadow), or the shadow map (slot 14) through the receiver matrix on registers 16..19 (boolean 3),
// faded out from register 4's x to its y with its z, its w a depth bias.
uniform sampler2D s14;
uniform sampler2D s15;
in vec3 v_shadow;
in vec2 v_depth;

float zvk_shadow() {
  if (zvk_ps_bool(5)) {
    vec4 m = texelFetch(s15, min(ivec2(gl_FragCoord.xy), textureSize(s15, 0) - 1), 0);  // 1 x 1 without shadows
    return m.r * m.g;
  }
  if (!zvk_ps_bool(3)) return 1.0;
  vec4 t = v_shadow.x * ps_c[16] + v_shadow.y * ps_c[17] + v_shadow.z * ps_c[18] + ps_c[19];
  ivec2 size = textureSize(s14, 0);
  float stored = texelFetch(s14, clamp(ivec2(t.xy * vec2(size)), ivec2(0), size - 1), 0).r;
  float fade = clamp((ps_c[4].y - v_depth.y) * ps_c[4].z, 0.0, 1.0);
  return mix(1.0, t.z - ps_c[4].w <= stored ? 1.0 : 0.0, fade);
}

// The local lights in view (registers 200..224): x of 200 the count, its yzw the camera; light i
// from 201 + 3i: position and 1 / radius, colour and the cone's inner cosine, spot axis (zero for
// a point light) and the outer cosine. Each falls off to nothing at its radius.
vec3 zvk_local_lights(vec3 p, vec3 n) {
  vec3 sum = vec3(0.0);
  int count = min(int(ps_c[200].x), 8);
  if (count <= 0) return sum;
  if (dot(n, ps_c[200].yzw - p) < 0.0) n = -n;
  for (int i = 0; i < count; ++i) {
    vec4 place = ps_c[201 + 3 * i], colour = ps_c[202 + 3 * i], spot = ps_c[203 + 3 * i];
    vec3 d = place.xyz - p;
    float distance = length(d);
    vec3 l = d / max(distance, 0.0001);
    float falloff = clamp(1.0 - distance * place.w, 0.0, 1.0);
    if (dot(spot.xyz, spot.xyz) > 0.0) falloff *= smoothstep(spot.w, colour.w, dot(-l, spot.xyz));
    sum += colour.rgb * (max(dot(n, l), 0.0) * falloff * falloff);
  }
  return sum;
}

void main() {
  vec4 base = texture(s0, v_uv) * ps_c[20];
  float highlight = zvk_shadow() * pow(v_light, max(ps_c[21].x, 0.1)) * ps_c[21].y;
  vec3 face = normalize(cross(dFdx(v_shadow), dFdy(v_shadow)));
  vec3 lit = base.rgb * (0.2 + ps_c[5].rgb * v_light * zvk_shadow() + zvk_local_lights(v_shadow, face)) + highlight;
  zvk_output(vec4(mix(lit, ps_c[3].rgb, v_fog), base.a));
}
