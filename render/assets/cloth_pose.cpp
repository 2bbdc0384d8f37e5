// Posing: the stepped cloth turned back into bone matrices of the owner's animation player, so the
// cloth mesh is skinned like any other. Each free particle turns the bone its linked particle
// follows from the rest direction onto the current one; particles with bones of their own then
// carry those bones' positions.
#include <algorithm>
#include <cmath>

#include "render/assets/anim_bones.h"
#include "render/assets/cloth_instance.h"

namespace {

// The bones rewritten this frame, each once.
struct bone_list {
  uint8_t bones[ANIM_PLAYER_MAX_BONES];
  int count = 0;
  void add(int bone) {
    if (bone < 0 || bone > 255) return;
    for (int i = 0; i < count; ++i)
      if (bones[i] == bone) return;
    if (count < ANIM_PLAYER_MAX_BONES) bones[count++] = static_cast<uint8_t>(bone);
  }
};

// Turns the matrix's orientation by `angle` about a unit axis of the owner's frame.
void rotate_orientation(matrix33& m, const vector3& axis, float angle) {
  m.right = vector3_rotated_about_unit_axis(m.right, axis, angle);
  m.up = vector3_rotated_about_unit_axis(m.up, axis, angle);
  m.forward = vector3_rotated_about_unit_axis(m.forward, axis, angle);
}

}  // namespace

void cloth_pose_bones(cloth_instance* c) {
  const cloth_sim_file& sim = *c->sim;
  const int count = static_cast<int>(sim.particles.size());
  anim_player* player = c->player;
  const anim_bone_hooks& bones = anim_bone_hooks_get();
  vector3 local[CLOTH_SIM_MAX_PARTICLES];
  for (int i = 0; i < count; ++i) {
    if (i >= sim.pinned_count) c->particles[i].position = c->working[i];
    local[i] = vector3_unrotated(c->working[i] - c->root_position, c->root_orientation);
  }
  bone_list changed;
  for (int i = sim.pinned_count; i < count; ++i) {
    const cloth_sim_particle& p = sim.particles[i];
    if (p.link < 0) continue;
    matrix43* linked_bone = bones.bone_matrix(player, sim.particles[p.link].bone);
    if (!linked_bone) continue;
    matrix43* own_bone = p.bone >= 0 ? bones.bone_matrix(player, p.bone) : nullptr;
    if (p.bone >= 0 && !own_bone) continue;
    vector3 rest =
        own_bone ? own_bone->position - linked_bone->position : vector3_rotated(p.rest, linked_bone->orientation);
    bool linked_pinned = p.link < sim.pinned_count;
    vector3 current = local[i] - (linked_pinned ? linked_bone->position : local[p.link]);
    if (vector3_length(rest) < VECTOR_ZERO_EPSILON || vector3_length(current) < VECTOR_ZERO_EPSILON) continue;
    vector3_normalize(rest);
    vector3_normalize(current);
    float cosine = std::clamp(vector3_dot(rest, current), -1.0f, 1.0f);
    if (cosine == 1.0f || cosine == -1.0f) continue;
    vector3 axis = vector3_cross(rest, current);
    if (vector3_length(axis) < VECTOR_ZERO_EPSILON) continue;
    vector3_normalize(axis);
    rotate_orientation(linked_bone->orientation, axis, std::acos(cosine));
    changed.add(sim.particles[p.link].bone);
    changed.add(p.bone);
  }
  for (int i = sim.pinned_count; i < count; ++i) {
    matrix43* own_bone = bones.bone_matrix(player, sim.particles[i].bone);
    if (own_bone) own_bone->position = local[i];
  }
  bones.set_bone_list(player, changed.count, changed.bones, 1, 0);
  bones.set_bone_list(player, changed.count, changed.bones, 0, 1);
  bones.end_bone_pass(player);
}
