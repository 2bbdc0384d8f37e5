// Cloud layers, premultiplied over the dome. Registers: 20..21 the eight layer strengths (horizon
// 0..3, overhead 0..3), 22 x the fade height and 23 x the full height above the layer's base, 24
// the drift of the two layer pairs, 25 and 26 the light's front and rear colours, 27 the light's
// direction of travel, 28 x the rim-light scale, 29 x its power.
in vec3 v_dir;
in float v_height;

float cloud_hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }

float cloud_noise(vec2 p) {
  vec2 i = floor(p), f = fract(p);
  vec2 u = f * f * (3.0 - 2.0 * f);
  return mix(mix(cloud_hash(i), cloud_hash(i + vec2(1.0, 0.0)), u.x),
             mix(cloud_hash(i + vec2(0.0, 1.0)), cloud_hash(i + vec2(1.0, 1.0)), u.x), u.y);
}

// One octave of the cover, faded to its mean as a pixel comes to span its cells: sampled coarser
// than that, the noise only aliases into glittering streaks (toward the horizon the deck's
// coordinates grow without bound, so every octave gets there in turn, the finest first).
float cloud_octave(vec2 p, float cells_per_pixel) {
  return mix(cloud_noise(p), 0.5, smoothstep(0.75, 1.5, cells_per_pixel));
}

float cloud_cover(vec2 p, float cells) {
  return 0.5 * cloud_octave(p, cells) + 0.25 * cloud_octave(p * 2.03, cells * 2.03) +
         0.125 * cloud_octave(p * 4.01, cells * 4.01) + 0.125 * cloud_octave(p * 8.02, cells * 8.02);
}

void main() {
  vec3 ray = normalize(v_dir);
  float up = clamp(ray.y, 0.0, 1.0);
  // Cloud-deck coordinates: the ray meets a plane above, drifting with the time of day.
  vec2 deck = v_dir.xz / max(v_dir.y, 1.0) * 3.0;
  float cells = length(fwidth(deck));
  float cover = cloud_cover(deck + vec2(ps_c[24].x * 2.0, 0.0), cells) * 0.6 +
                cloud_cover(deck * 0.5 + vec2(0.0, ps_c[24].y), cells * 0.5) * 0.4;
  // Where even the broadest octave has faded the deck is a thin even veil (the lit cloud colour is
  // far above 1, so the veil is weak: it comes out as bright as the far deck's average look).
  float haze = smoothstep(0.75, 1.5, cells * 0.5);
  float horizon = dot(ps_c[20], vec4(0.25)), overhead = dot(ps_c[21], vec4(0.25));
  float strength = clamp(mix(horizon, overhead, smoothstep(0.1, 0.6, up)), 0.0, 1.0);
  float fade = clamp((v_height - ps_c[22].x) / max(ps_c[23].x - ps_c[22].x, 0.001), 0.0, 1.0);
  float alpha = mix(smoothstep(0.56, 0.76, cover), 0.012, haze) * strength * fade;
  vec3 to_light = -normalize(ps_c[27].xyz);
  float facing = 0.5 + 0.5 * dot(normalize(vec3(ray.x, 0.0, ray.z) + 1e-5), normalize(vec3(to_light.x, 0.0, to_light.z) + 1e-5));
  vec3 colour = mix(ps_c[26].rgb, ps_c[25].rgb, facing);
  colour += ps_c[25].rgb * ps_c[28].x * pow(max(dot(ray, to_light), 0.0), max(ps_c[29].x, 0.1)) * (1.0 - alpha);
  zvk_output(vec4(colour * alpha, alpha));
}
