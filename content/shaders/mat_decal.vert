// Decal vertices of any format: only the position is read (ground pieces carry no normal). The
// decal's placement relative to the owner is register 47 (position) and 48..50 (its right, up and
// forward rows, forward pointing into the surface); register 51 holds 1 / size per axis and the
// age, 45 the faded tint and 46 the ramps. The vertex is taken into the decal's box, where
// -0.5..0.5 on each axis lies inside.
layout(location = 0) in vec3 position;
out vec3 v_box;
out vec3 v_offset;       // from the decal's centre, in the owner's space
flat out vec3 v_facing;  // the direction the decal faces
flat out vec4 v_tint;
flat out vec4 v_ramps;

void main() {
  vec3 q = position - vs_c[47].xyz;
  v_box = vec3(dot(q, vs_c[48].xyz), dot(q, vs_c[49].xyz), dot(q, vs_c[50].xyz)) * vs_c[51].xyz;
  v_offset = q;
  v_facing = -normalize(vs_c[50].xyz);
  v_tint = vs_c[45];
  v_ramps = vs_c[46];
  vec4 p = vec4(position, 1.0);
  vec4 world = vec4(dot(p, vs_c[16]), dot(p, vs_c[17]), dot(p, vs_c[18]), 1.0);
  gl_Position = zvk_position(vec4(dot(world, vs_c[0]), dot(world, vs_c[1]), dot(world, vs_c[2]), dot(world, vs_c[3])));
}
