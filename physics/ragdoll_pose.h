#pragma once
// Moving poses between a ragdoll's twelve bodies and its character's rig: the bodies placed at
// the animated pose, the bodies' pose written back into the rig (bone lengths kept), blends of the
// two, and a cache of the local transforms of the bones no body drives, which relaxes toward the
// rig's reference pose while the character lies limp. A body's rotation is kept relative to its
// bone's rotation when it was built, so a bone's world rotation is that rotation times the body's.

#include "base/matrix.h"

struct anim_player;
class human_record;

// Every bone's model transform into the cache; without a pose or slot the cache is reset.
void ragdoll_store_pose(int index, anim_player* player);
// The cache back into the rig pose; the player hears of the change.
void ragdoll_restore_pose(int index, anim_player* player);
// The bone-to-body map and the local transforms of the bones without bodies.
void ragdoll_fill_pose_cache(int index, anim_player* player);
// Moves the bodies to the animated pose of the object placed at (position, orientation).
void ragdoll_match_pose(int index, const vector3& position, const matrix33& orientation, const vector3& velocity,
                        float blend, bool keep_root, bool drive);
// No effect: the acquisition already places the bodies.
void ragdoll_finish_placement(int index, const vector3& position, const matrix33& orientation, const vector3& velocity,
                              float blend, bool keep_root, bool drive);
void ragdoll_write_pose(int index, const vector3& position, const matrix33& orientation);
// Blend factor 0 shows the animation, 1 the ragdoll.
void ragdoll_blend_pose(int index, const vector3& position, const matrix33& orientation, float blend);
