// The shadow term of one map at each pixel: the position rebuilt from the linear-depth target
// (s3, depth z / w of the camera's projection) with "Near_clip_params" (20) and
// "Near_far_depth_params" (21), taken into map texture space by "Shadow_map_matrix" (25..28),
// looked up at the four diagonal one-texel offsets (23, 24), faded in and out over the slice's
// range ("Shadow_fade_params", 29) and scaled by "Shadow_percent_params" (30). The blend
// subtracts the term from the mask's channel; outside the map and its slice the term is 0.
// Hardware comparison: "Shadow_map_linear" (s5) answers the lit fraction of each lookup.
uniform sampler2D s3;
uniform sampler2DShadow s5;
in vec2 v_uv;

float lit(vec3 t);

void main() {
  float d = texture(s3, v_uv).r;
  float z = ps_c[21].y / (ps_c[20].y - d * ps_c[21].z);
  vec2 ndc = vec2(v_uv.x * 2.0 - 1.0, 1.0 - v_uv.y * 2.0);
  vec3 cam = vec3(ndc * ps_c[20].zw * ps_c[21].x * z, z);
  vec4 t = cam.x * ps_c[25] + cam.y * ps_c[26] + cam.z * ps_c[27] + ps_c[28];
  bool inside = all(greaterThanEqual(t.xyz, vec3(0.0))) && all(lessThanEqual(t.xyz, vec3(1.0)));
  float shadow = 1.0 - 0.25 * (lit(vec3(t.xy + ps_c[23].xy, t.z)) + lit(vec3(t.xy + ps_c[23].zw, t.z)) +
                               lit(vec3(t.xy + ps_c[24].xy, t.z)) + lit(vec3(t.xy + ps_c[24].zw, t.z)));
  float fade = clamp(z * ps_c[29].x - ps_c[29].z, 0.0, 1.0) * clamp(ps_c[29].w - z * ps_c[29].y + 1.0, 0.0, 1.0);
  float term = inside ? shadow * fade * ps_c[30].x : 0.0;
  zvk_output(vec4(term, term, term, 1.0));
}

float lit(vec3 t) { return texture(s5, t); }
