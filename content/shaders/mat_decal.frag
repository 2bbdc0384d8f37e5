// Outside the box nothing is drawn. Inside, the texel at the box's x, y times the material's tint
// (register 20) and the decal's; its alpha fades out between ramps a and b of the depth in the
// box (0 at the centre, 0.5 at a face) and between ramps d and c of the
// cosine between the surface and the way the decal faces (the table's angles as cosines).
uniform sampler2D s0;
in vec3 v_box;
in vec3 v_offset;
flat in vec3 v_facing;
flat in vec4 v_tint;
flat in vec4 v_ramps;

void main() {
  if (any(greaterThan(abs(v_box), vec3(0.5)))) discard;
  float depth = 1.0 - clamp(abs(v_box.z) * v_ramps.x + v_ramps.y, 0.0, 1.0);
  // The surface's own normal from the screen derivatives, so that meshes without normals (the
  // ground) fade by slope as well; either winding gives the same angle.
  vec3 n = normalize(cross(dFdx(v_offset), dFdy(v_offset)));
  float slope = clamp(abs(dot(n, v_facing)) * v_ramps.z + v_ramps.w, 0.0, 1.0);
  vec4 color = texture(s0, v_box.xy + 0.5) * ps_c[20] * v_tint;
  zvk_output(vec4(color.rgb, color.a * depth * slope));
}
