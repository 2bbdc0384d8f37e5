// Parametric quads (format 13): each particle's birth record (position, velocity, rotation, birth,
// the four random numbers, lifetime and the corner code), moved and coloured from the emitter's
// parameter block in registers 20 to 36: colours 20 and 23, accelerations at birth 24 and death
// 26, sizes start 28.z and end 31.z, the local time 33.x. Registers 13 and 14 hold the view's
// right and up rows. A particle not yet born or already dead collapses to a point.
layout(location = 0) in vec4 position_vx;
layout(location = 1) in vec4 vyz_rotation_birth;
layout(location = 2) in vec4 randoms;
layout(location = 3) in vec4 lifetime_corner;
out vec4 v_colour;
out vec2 v_corner;
out vec4 v_soft;  // clip z and w, the size soft particles fade over, the frame-sheet cell

void main() {
  float lifetime = max(lifetime_corner.x, 0.0001);
  float age = vs_c[33].x - vyz_rotation_birth.w;
  float f = clamp(age / lifetime, 0.0, 1.0);
  float alive = (age >= 0.0 && age <= lifetime) ? 1.0 : 0.0;
  vec3 velocity = vec3(position_vx.w, vyz_rotation_birth.xy);
  vec3 acceleration = mix(vs_c[24].xyz, vs_c[26].xyz, f);
  vec3 centre = position_vx.xyz + velocity * age + acceleration * (0.5 * age * age);
  float size = mix(vs_c[28].z, vs_c[31].z, f) * alive;
  vec2 corner = lifetime_corner.yz;
  float angle = vyz_rotation_birth.z;
  vec2 d = corner * 2.0 - 1.0;
  vec2 turned = vec2(d.x * cos(angle) - d.y * sin(angle), d.x * sin(angle) + d.y * cos(angle));
  vec3 p = centre + vs_c[13].xyz * (turned.x * size) + vs_c[14].xyz * (turned.y * size);
  vec4 w = vec4(p, 1.0);
  vec4 world = vec4(dot(w, vs_c[16]), dot(w, vs_c[17]), dot(w, vs_c[18]), 1.0);
  // The frame-sheet cell: at the texture animation rate (35.z, frames a second) from birth, or
  // the sheet once over the life without a rate.
  float frames = vs_c[60].x * vs_c[60].y;
  float cell = vs_c[35].z > 0.0 ? floor(max(age, 0.0) * vs_c[35].z) : floor(f * frames);
  vec4 clip = vec4(dot(world, vs_c[0]), dot(world, vs_c[1]), dot(world, vs_c[2]), dot(world, vs_c[3]));
  gl_Position = zvk_position(clip);
  v_soft = vec4(clip.zw, size, cell);
  v_colour = mix(vs_c[20], vs_c[23], f);
  v_corner = corner;
}
