#pragma once
// A building's render model: one item per piece and one per piece group of its chunk's mesh,
// following its shape as pieces are destroyed or break away. Destroyed pieces fade out where they
// were, blasts and crumbling shake pieces out of place for a moment, shakes settle them back, and
// every change reaches the model in the frame it happens through the pending render pass. The
// blast, crumble and shake records that the request handlers leave are taken here.

#include <cstdint>

#include "base/matrix.h"
#include "world/object_handle.h"

class zvk_mover;
struct rl_destroyable_model_instance;
struct zvk_destroyable_shape;

// mover_flags of the pending render work.
constexpr uint32_t MOVER_RENDER_PIECE_CHANGES = 0x40;
constexpr uint32_t MOVER_RENDER_FROM_DONOR = 0x80;
// Piece marks kept in the shape's piece states.
constexpr uint32_t PIECE_MARK_FADER = 0x10000;
constexpr uint32_t PIECE_MARK_DISPLACED = 0x20000;
constexpr uint32_t PIECE_MARK_DETACHED = 0x2000;
constexpr uint32_t PIECE_MARK_DESTROYED = 0x4000;
constexpr uint32_t PIECE_MARK_ATTACHMENT = 0x400000;
constexpr uint32_t PIECE_MARK_COLLECTED = 0x10000000;
constexpr uint32_t PIECE_MARK_CHANGE_RING = 0x40000000;
constexpr uint32_t PIECE_MARK_NO_DEBRIS_EFFECT = 0x80000000u;
// Group marks.
constexpr uint8_t GROUP_MARK_ONE_ITEM = 0x02;
constexpr uint8_t GROUP_MARK_CHANGED = 0x10;
constexpr uint8_t GROUP_MARK_THROUGH_ITEM = 0x20;

constexpr int BUILDING_BLAST_RECORDS = 20;
constexpr int BUILDING_CRUMBLE_SEEDS = 256;
constexpr int BUILDING_SHAKE_RECORDS = 32;
constexpr int BUILDING_PENDING_RENDER = 256;
constexpr int BUILDING_SHAKE_BATCH = 256;
constexpr int BUILDING_CRUMBLE_QUEUE = 128;
constexpr int BUILDING_CRUMBLE_MAX_DEPTH = 3;

// The falloff of a blast: 1 inside the inner distance and half the radius beyond it, down to 0 at
// the radius.
float building_blast_factor(float distance, float inner, float radius);
// A crumbling piece's factor: links lost against its chunk links, weighted by its depth from the
// seed (1 at the seed).
float building_crumble_factor(int intact_links, int chunk_links, int depth);

// The records the request handlers and the damage state leave for the mover's next update (the
// mover joins the frame's moved objects, whose pass runs it); false when the mover already has a
// blast or the pool is full. `explosion_id` is the explosion
// definition's id (255 none), whose radius replaces the record's.
bool building_blast_add(zvk_mover* mover, const vector3& local_centre, float radius, float inner, bool second_kind,
                        uint8_t explosion_id);
bool building_crumble_seed_add(zvk_mover* mover, uint16_t piece);
bool building_shake_add(zvk_mover* mover, const vector3& local_centre, float radius);
// Records held (tests).
int building_blast_count();
int building_crumble_seed_count();
int building_shake_count();

// The model from the chunk's mesh and the shape's pieces (full, or sharing the family root's
// model); the mover's render model. False on failure.
bool building_model_build(zvk_mover* mover, bool full);
void building_model_release(zvk_mover* mover);
rl_destroyable_model_instance* building_model_of(const zvk_mover* mover);

// Asks for render work (MOVER_RENDER_PIECE_CHANGES or MOVER_RENDER_FROM_DONOR) in this frame's
// pending render pass.
void building_render_request(zvk_mover* mover, uint32_t bits);
// The mover's own request (its render-work hook): the work its flags already name is queued once.
void building_render_queue(zvk_mover* mover);
// The frame's render work over the movers that asked for it.
void pending_render_pass();
// The shape's change ring reaches the model: destroyed pieces are hidden and fade out, detached
// ones are hidden, and so are pieces that now belong to other movers of the family.
void building_piece_changes(zvk_mover* mover);
void building_group_reshow(uint32_t group, zvk_mover* mover);
// The first two steps of the mover's update; each frees the records it took.
void building_shake_pass(zvk_mover* mover);
void building_shake_ring_pass(zvk_mover* mover);
// The mover's update (its render-model update hook): the two shake steps, then the model takes
// the building's transform.
void building_mover_update(zvk_mover* mover);
// The completion callback of every fader made for a piece of a building.
void piece_fader_done(object_handle mover, int32_t piece);

// How movers are found by handle (default: the main world); tests name their own.
struct building_render_hooks {
  zvk_mover* (*mover_from_handle)(object_handle handle);
};
building_render_hooks& building_render_hooks_get();
void building_render_hooks_reset();

// Fills the render-model hooks of the building (build, release, transform, render-work queue,
// decals), the shape's piece-refresh hook, and starts the faders. Called once at start-up.
void building_render_model_install();
// Level unload: every record freed, the pending ring emptied.
void building_render_model_clear();
