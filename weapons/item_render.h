#pragma once
// What an item hands the renderer: the mesh instance of its row's Mesh, a second one for its
// pickup mesh, and for rows with a character mesh a character instance (the item's animation
// controller with a player and a skin of the rig its container registered). They are made at
// stream-in and released at stream-out; once a frame a moved item copies its placement, level of
// detail, fade, hidden state and clip height into them. Animated items pose through animation
// jobs: the post-update pass queues them and the backpacks' pass waits for them.

#include <cstdint>

class item;
struct vector3;

// The level of detail of a normalised camera distance: 0 up to 10 m, 1 up to 30, 2 up to 50,
// else 3.
int32_t item_lod_for_distance(float distance);
// The camera distance of the item normalised to a 45-degree field of view, measured at most once a
// frame.
float item_view_distance(item* it);
// The clip height of an item hanging from a character: none (100000) unless the clip fraction is
// above 1e-4, else bottom + 0.3 + (top - 0.3 - (bottom + 0.3)) x fraction of the holder's box.
float item_clip_height(float fraction, float box_bottom, float box_top);

// Stream-in: the instances the row asks for (none without the renderer or the meshes). A character
// instance whose rig is not registered yet is made without a skin and takes it at a later update.
void item_render_create(item* it);
// Stream-out and removal: every instance goes.
void item_render_release(item* it);
// Whether the item is drawn: not hidden, and not held by a far rider or in a seated rider's hand
// the seat keeps out of sight.
bool item_render_shown(const item* it);
// The per-frame render update of a moved item.
void item_render_update(item* it);
// The item's highlight onto its instances now (set_highlight and clear_highlight).
void item_render_highlight(item* it);
// The post-update pass's pose of one item: false for an item that is off screen (outside the view
// by its render radius, or held by a character not drawn) or has no skinned player; otherwise its
// animation job is queued and the item is marked for its render update.
bool item_queue_pose(item* it, float frame_time);
// Items posed and skipped off screen since start-up (tests and the exit line).
struct item_pose_counts {
  int64_t posed = 0;
  int64_t skipped = 0;
};
const item_pose_counts& item_pose_counts_get();
