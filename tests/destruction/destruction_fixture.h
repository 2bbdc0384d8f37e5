/*
 * Supplies a fixture that joins the destruction modules through hooks answered by the running
 * test. Setup clears module state, installs hooks that reach the test through current(), and
 * records how many impulses and stimuli are in use; teardown unhooks, clears and compares with
 * those counts. Handles are resolved through one table, which the building helper fills directly
 * and the fracture hook fills through make_part. Movers stay owned by the fixture until teardown,
 * so a test can still inspect objects that have been marked destroyed.
 */
#pragma once
// Destruction pass tests: buildings (zvk_movers) made from grid chunks and known by handle to the
// handlers through a small table; new building movers made by the fracture pass join the table;
// destroyed objects are only marked. Every module's hooks and pools are reset around each test.

#include <map>
#include <memory>
#include <vector>

#include "app/match_state.h"
#include "base/clock.h"
#include "base/random.h"
#include "characters/stimuli.h"
#include "destruction/building_stimuli.h"
#include "destruction/debris_budget.h"
#include "destruction/destroyed_volumes.h"
#include "destruction/destruction_queue.h"
#include "destruction/fracture.h"
#include "destruction/request_handlers.h"
#include "destruction/zvk_mover.h"
#include "tests/destruction/destroyable_fixture.h"
#include "world/camera_position.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"

class destruction_test : public destroyable_test {
 public:
  // The order matters: the base fixture comes first, current() is set before any hook can ask for
  // it, and each hook table is reset before it is filled, since a later reset would drop the
  // entries.
  void SetUp() override {
    destroyable_test::SetUp();
    current() = this;
    g_multi_match = multi_match_state{};
    random_seed(7);
    game_clock_reset();
    camera_set_world_position({0.0f, 0.0f, -20.0f});
    zvk_mover_hooks_reset();
    // Only sets the flag; the memory belongs to the movers list, so deleting here would free it
    // twice.
    zvk_mover_hooks_get().delete_object = [](object* o) { o->flags_a |= OBJECT_A_BEING_DESTROYED; };
    destruction_handler_hooks_reset();
    fracture_hooks_reset();
    debris_budget_hooks_reset();
    building_stimuli_hooks_reset();
    building_stimuli_hooks_get().damage_raise = npc_sound_info_building_damage_raise;  // the stimulus queue
    building_stimuli_hooks_get().collapse_raise = npc_sound_info_building_collapse_raise;
    building_stimuli_hooks_get().stress_raise = npc_sound_info_stress_raise;
    building_stimuli_hooks_get().sound_clear = npc_sound_info_queue_clear;
    building_stimuli_reset();
    destruction_queue_reset();
    piece_impulse_reset();
    debris_budget_reset();
    fracture_reset();
    npc_sound_info_queue_clear();
    destruction_set_keep_fragments(true);
    destroyable_shape_hooks_get().object_from_handle = [](object_handle handle) { return current()->find(handle); };
    destruction_handler_hooks& h = destruction_handler_hooks_get();
    h.resolve = [](object_handle handle) { return current()->find(handle); };
    h.destroy_object = [](object* o) { current()->destroyed.push_back(o), o->flags_a |= OBJECT_A_BEING_DESTROYED; };
    // The info number is an index into the test's explosions list. With two entries, 0 and 1
    // succeed, while -1 and 2 return false and leave the output untouched.
    h.explosion = [](int info, explosion_params* out) {
      if (info < 0 || info >= static_cast<int>(current()->explosions.size())) return false;
      *out = current()->explosions[info];
      return true;
    };
    fracture_hooks& f = fracture_hooks_get();
    f.create_building = [](zvk_mover* b, zvk_destroyable_shape* shape, int mtype) {
      return current()->make_part(b, shape, mtype);
    };
    // Fracture shares the handlers' functions, so objects destroyed by either end up in the same
    // list and handles resolve the same way.
    f.destroy_object = h.destroy_object;
    f.resolve = h.resolve;
    destruction_queue_hooks q;
    q.resolve = h.resolve;
    // The cast is unchecked, so an object that reaches these counters must be a zvk_mover. One
    // without a shape reports -1, which keeps it apart from a count of zero.
    q.piece_count = [](object* o) {
      auto* b = static_cast<zvk_mover*>(o);
      return b->shape ? static_cast<int>(b->shape->base->piece_count) : -1;
    };
    q.link_count = [](object* o) {
      auto* b = static_cast<zvk_mover*>(o);
      return b->shape ? static_cast<int>(b->shape->base->link_count) : -1;
    };
    destruction_handlers_install(&q);
    destruction_queue_hooks_install(&q);
    destruction_queue_install();  // the shape's work ring feeds the active-mover queue
    // Baselines come last, after the resets, so teardown measures only what the test itself left
    // behind.
    impulses = piece_impulse_count();
    sounds = npc_sound_info_pool_used();
  }

  void TearDown() override {
    for (int k = 0; k < DESTRUCTION_KIND_COUNT; ++k) destruction_handler_set(k, nullptr);
    destruction_queue_hooks_install(nullptr);
    destruction_queue_reset();
    fracture_reset();
    destroyed_volumes_clear();
    destroyable_shape_hooks_get().mover_queued = nullptr;
    // Checked after the queue and fracture resets, so records they still held aren't counted as
    // leaks.
    EXPECT_EQ(piece_impulse_count(), impulses) << "impulse records left";
    npc_sound_info_queue_clear();
    // The queue has just been cleared, so an excess here means entries taken from the pool that
    // the queue no longer held.
    EXPECT_EQ(npc_sound_info_pool_used(), static_cast<size_t>(sounds)) << "stimuli left";
    // The table holds plain pointers into the movers, so it is emptied first. Hooks and current()
    // remain until the movers are gone; a hook called during their destruction still finds the
    // test, and a lookup gives null.
    objects.clear();
    movers.clear();
    destruction_handler_hooks_reset();
    fracture_hooks_reset();
    debris_budget_hooks_reset();
    zvk_mover_hooks_reset();
    g_multi_match = multi_match_state{};
    current() = nullptr;
    destroyable_test::TearDown();
  }

  // A function-local static lets the header hold the pointer without a separate definition. It is
  // null outside a running test.
  static destruction_test*& current() {
    static destruction_test* test = nullptr;
    return test;
  }

  // Unknown handles give null. Destroyed objects are still found, because marking them doesn't
  // remove them from the table.
  object* find(object_handle h) {
    auto it = objects.find(h);
    return it == objects.end() ? nullptr : it->second;
  }

  // Handles count up from 0x1000 and aren't reused within a test. The table doesn't take
  // ownership, and enlisting an object twice would leave its old handle resolving too.
  object_handle enlist(object* o) {
    o->handle = next_handle++;
    objects[o->handle] = o;
    return o->handle;
  }

  // A building of the loaded chunk `chunk` at `at`, streamed in.
  zvk_mover* building(const char* chunk, uint32_t shape_key, vector3 at = {0, 0, 0}, int mtype = 0) {
    // Each building gets the same uid, 0x100, so the shape key is what tells two of them apart.
    // Failures are recorded but don't stop the helper, so the result is never null.
    prop_block block;
    prop_block_set_transform(&block, pk_op, at, matrix33());
    prop_block_add_string(chunk, &block, pk_chunk_name);
    uint32_t uid = 0x100;
    prop_block_set_value(&block, pk_uid.hash, &uid, sizeof uid);
    prop_block_set_value(&block, pk_shape_uid.hash, &shape_key, sizeof shape_key);
    prop_block_set_value(&block, pk_mtype.hash, &mtype, sizeof mtype);
    movers.push_back(std::make_unique<zvk_mover>());
    zvk_mover* m = movers.back().get();
    m->type = 2;
    m->subtype = 1;
    EXPECT_TRUE(m->serialize_prop_block(&block, true)) << thread_scratch_text();
    EXPECT_TRUE(m->stream_in_out(true)) << thread_scratch_text();
    enlist(m);
    return m;
  }

  // The fracture pass's new building mover over `shape` (it takes the shape; released on failure).
  zvk_mover* make_part(zvk_mover* b, zvk_destroyable_shape* shape, int mtype) {
    // Lets a test make the fracture pass fail. The shape was handed over with the call, so it is
    // released here even though no mover was made.
    if (refuse_parts) {
      destroyable_shape_release(shape);
      return nullptr;
    }
    prop_block block;
    // The part takes over its parent's transform, chunk and object key, but the key of its own
    // shape.
    prop_block_set_transform(&block, pk_op, b->position, b->orientation);
    prop_block_add_string(b->chunk_name, &block, pk_chunk_name);
    prop_block_set_value(&block, pk_uid.hash, &b->object_key, sizeof b->object_key);
    prop_block_set_value(&block, pk_shape_uid.hash, &shape->key, sizeof shape->key);
    uint32_t flags = MOVER_DEBRIS;
    prop_block_set_value(&block, pk_flags.hash, &flags, sizeof flags);
    movers.push_back(std::make_unique<zvk_mover>());
    zvk_mover* m = movers.back().get();
    m->type = 2;
    m->subtype = 1;
    if (!m->serialize_prop_block(&block, true)) {
      destroyable_shape_release(shape);
      return nullptr;
    }
    m->mtype = mtype;
    // Set between reading the properties and streaming in, so streaming starts with the given
    // shape in place. A mover that fails either call stays in the movers list without a handle, so
    // find() won't return it.
    m->shape = shape;
    if (!m->stream_in_out(true)) return nullptr;
    enlist(m);
    parts.push_back(m);
    return m;
  }

  // Loosens (anchors) the pieces of the bottom layer, as the anchor collection does.
  static void anchor_bottom(zvk_mover* b) {
    // Boxes come from the base data, so the height is relative to the building wherever it stands.
    // The small margin takes a bottom at 0 and leaves out a layer starting at 1.
    for (uint32_t i = 0; i < b->shape->base->piece_count; ++i)
      if (b->shape->base->pieces[i].box_min.y < 0.01f) destroyable_shape_loosen_piece(b, i, b->shape);
  }

  // Pieces owned by the building, by new parts, and waiting for removal: together every piece.
  struct piece_tally {
    uint32_t building = 0, parts = 0, carried = 0, removed = 0, other = 0;
  };
  // Each piece is counted once, in the first case that fits, so the five counts add up to the
  // piece count. A piece that has both an owner handle and a pending removal counts as carried.
  // The building must have a shape.
  piece_tally tally(zvk_mover* b) {
    piece_tally t;
    const zvk_destroyable_shape* s = b->shape;
    for (uint32_t i = 0; i < s->base->piece_count; ++i) {
      const destroyable_piece_state& p = s->state->pieces[i];
      // Ownership by this shape is tested first, because the next case accepts any owner shape and
      // would count the building's pieces as parts.
      if (destroyable_shape_owns(s, i)) {
        ++t.building;
      } else if ((p.flags & PIECE_STATE_OWNER_SHAPE) && p.owner_shape) {
        ++t.parts;
      } else if (p.flags & PIECE_STATE_OWNER_HANDLE) {
        ++t.carried;
      } else if (p.flags & PIECE_STATE_PENDING_REMOVAL) {
        ++t.removed;
      } else {
        ++t.other;
      }
    }
    return t;
  }

  std::map<object_handle, object*> objects;
  std::vector<std::unique_ptr<zvk_mover>> movers;
  std::vector<zvk_mover*> parts;
  // One entry for each call of the destroy hook, so an object destroyed twice appears twice.
  std::vector<object*> destroyed;
  std::vector<explosion_params> explosions;
  bool refuse_parts = false;
  object_handle next_handle = 0x1000;
  int impulses = 0;
  int sounds = 0;
};
