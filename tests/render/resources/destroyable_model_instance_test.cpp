// Destroyable model instances: the merged mesh through the recompile thread, the range checks of
// every chunk list, split, superseding, region queries against a brute-force box test, and the
// shared base's lifetime.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "base/message.h"
#include "base/random.h"
#include "render/core/rl_render_command.h"
#include "render/resources/object_pool.h"
#include "render/scene/kdtree.h"
#include "tests/render/destroyable_fixture.h"

namespace {

using render_test::building_mesh;
using render_test::row_of_chunks;

// The instances made from one building share a base, whose chunk_at lists chunk indices. Each
// instance owns a run of that list, with its drawn chunks in the first active_parts places; chunks
// that belong to no instance are counted in detached_count. The helpers turn run positions into
// chunk indices, because the two stop matching once chunks are hidden, split off or given back.
struct destroyables : render_test::destroyable_fixture {
  building_mesh building{20};

  // The new instance owns all the chunks in one run, and its first rebuild is already queued. The
  // caller has to release it. The checks are EXPECT because a function that returns a value cannot
  // use ASSERT.
  rl_destroyable_model_instance* make(int chunks = 20) {
    rl_destroyable_model_instance* instance = rl_destroyable_model_instance_new();
    EXPECT_NE(instance, nullptr);
    std::vector<rl_part_description> d = row_of_chunks(chunks);
    EXPECT_TRUE(rl_destroyable_model_instance_init(instance, &building.mesh, &building.map, nullptr, d.data(), chunks,
                                                   nullptr, 0));
    return instance;
  }

  // The chunks of the instance's run, in run order.
  static std::vector<int> run(const rl_destroyable_model_instance* i) {
    std::vector<int> out;
    // parts and query results are numbered from the start of the run, while chunk_at is numbered
    // across the whole base, so run_start has to be added.
    for (int p = 0; p < i->part_count; ++p) out.push_back(i->shared->chunk_at[i->run_start() + p]);
    return out;
  }
  static std::vector<int> drawn(const rl_destroyable_model_instance* i) {
    std::vector<int> out;
    for (int p = 0; p < i->active_parts; ++p) out.push_back(i->shared->chunk_at[i->run_start() + p]);
    // Hiding may reorder the run, so the drawn chunks are sorted to compare as a set.
    std::sort(out.begin(), out.end());
    return out;
  }
  // Run positions of the instance whose chunk box strictly overlaps the box.
  static std::vector<int> brute_force(const rl_destroyable_model_instance* i, const vector3& min, const vector3& max) {
    bbox16 q;
    // The query box is rounded to the same 16-bit form as the chunk boxes, so both sides of the
    // comparison round alike at the edges.
    bbox16_from_min_max(q, min, max);
    std::vector<int> out;
    // The walk goes to part_count and not active_parts, so hidden chunks are candidates too.
    // Positions come out ascending.
    for (int p = 0; p < i->part_count; ++p) {
      rl_fp_kdtree_item item;
      rl_part_box_fixed(i->mesh, i->parts[p].lod, i->part_transform(p), item);
      if (bbox16_overlap(item.box, q)) out.push_back(p);
    }
    return out;
  }
  static std::vector<int> query(rl_destroyable_model_instance* i, const vector3& min, const vector3& max) {
    rl_part_query q;
    q.box_min = min;
    q.box_max = max;
    // 64 is more than the 20 chunks of the building, so the maximum never cuts a result short.
    std::vector<int32_t> out(64);
    out.resize(size_t(i->query_parts(out.data(), 64, q)));
    std::vector<int> sorted(out.begin(), out.end());
    // The tree returns positions in its own order; sorting lines them up with brute_force.
    std::sort(sorted.begin(), sorted.end());
    return sorted;
  }
};

// Each chunk is a quad of 4 vertices and 6 indices, so 20 chunks merge to 80 vertices and 120
// indices, in one range as they share a material.
TEST_F(destroyables, the_merged_mesh_arrives_at_the_hand_off_and_hiding_every_chunk_leaves_none) {
  rl_destroyable_model_instance* building_instance = make();
  EXPECT_EQ(building_instance->merged, nullptr) << "drawn chunk by chunk until the rebuild arrives";
  hand_off();
  ASSERT_NE(building_instance->merged, nullptr);
  EXPECT_EQ(building_instance->merged->vertex_count, 80u);
  ASSERT_EQ(building_instance->merged->range_count, 1u);
  EXPECT_EQ(building_instance->merged->ranges[0].index_count, 120u);
  EXPECT_FALSE(building_instance->flags & RL_ENTITY_BATCHABLE) << "a merged instance is drawn on its own";

  std::vector<int16_t> all(20);
  for (int c = 0; c < 20; ++c) all[c] = int16_t(c);
  // The change drops the merged mesh at once, before any rebuild, because it still shows the
  // hidden chunks.
  rl_destroyable_model_instance_set_chunk_visibility(building_instance, false, all.data(), 20, false);
  EXPECT_EQ(building_instance->merged, nullptr);
  EXPECT_TRUE(building_instance->flags & RL_ENTITY_BATCHABLE) << "the saved batchable flag is back";
  hand_off();
  EXPECT_EQ(building_instance->active_parts, 0);
  EXPECT_EQ(building_instance->merged, nullptr) << "the rebuild gave up over no drawn chunk";
  building_instance->release();
}

// While the render thread draws, a merged mesh that the main thread lets go of may still be drawn:
// it is freed at the next hand-off, not at once (freeing it at once crashed the render thread).
TEST_F(destroyables, a_merged_mesh_let_go_of_while_the_render_thread_draws_lives_until_the_hand_off) {
  rl_destroyable_model_instance* building_instance = make();
  hand_off();
  // The raw pointer plays the part of what the render thread is drawing from. It is valid only
  // until the queued release runs.
  rl_destroyable_merged_mesh* drawn_now = building_instance->merged;
  ASSERT_NE(drawn_now, nullptr);
  const int queued = rl_render_commands_queued();
  // With commands deferred, the release is queued instead of carried out at once. The count is
  // compared with the one taken before, so other queued commands do not matter.
  rl_render_commands_set_deferred(true);
  const int16_t first[] = {0};
  rl_destroyable_model_instance_set_chunk_visibility(building_instance, false, first, 1, false);
  EXPECT_EQ(building_instance->merged, nullptr);
  EXPECT_EQ(rl_render_commands_queued(), queued + 1) << "the release waits for the hand-off";
  // This read has to come before rl_run_render_commands, which frees the mesh.
  EXPECT_EQ(drawn_now->vertex_count, 80u) << "what the render thread reads stays whole";
  rl_run_render_commands();
  EXPECT_EQ(rl_render_commands_queued(), queued);
  hand_off();
  building_instance->release();
}

TEST_F(destroyables, chunk_indices_outside_the_building_are_ignored_in_every_list) {
  rl_destroyable_model_instance* a = make();
  // Valid indices are 0 to 19. The list has the nearest value on each side, -1 and 20, and both
  // ends of int16_t, and it goes through every call that takes chunk indices.
  const int16_t bad[] = {-1, 20, 0x7FFF, -32768};
  rl_destroyable_model_instance_set_chunk_visibility(a, false, bad, 4, false);
  EXPECT_EQ(a->active_parts, 20);
  rl_destroyable_model_instance_remove_chunks(a, bad, 4);
  EXPECT_EQ(a->part_count, 20);
  EXPECT_EQ(a->shared->detached_count, 0);
  rl_destroyable_model_instance_add_chunks(a, bad, 4);
  EXPECT_EQ(a->part_count, 20);
  rl_destroyable_chunk_split split;
  split.move = bad;
  split.move_count = 4;
  split.hide = bad;
  split.hide_count = 4;
  rl_destroyable_model_instance* b = rl_destroyable_model_instance_split(a, split);
  // A split with nothing valid to move still makes an instance, with an empty run, which the
  // caller has to release like another.
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->part_count, 0);
  EXPECT_EQ(a->part_count, 20);
  EXPECT_EQ(a->active_parts, 20);
  // A chunk listed twice moves once.
  const int16_t twice[] = {3, 3};
  rl_destroyable_model_instance_remove_chunks(a, twice, 2);
  // The second 3 finds its chunk already detached. Counting it again would leave 18 parts and 2
  // detached chunks.
  EXPECT_EQ(a->part_count, 19);
  EXPECT_EQ(a->shared->detached_count, 1);
  b->release();
  a->release();
}

// The split has to get its new instance before it touches the base, so that a failure leaves the
// runs, the drawn chunks and the merged mesh as they were.
TEST_F(destroyables, split_with_an_empty_instance_pool_returns_null_and_changes_nothing) {
  rl_destroyable_model_instance* a = make();
  std::vector<rl_destroyable_model_instance*> taken;
  while (rl_destroyable_model_instance* i = rl_destroyable_model_instance_new()) taken.push_back(i);
  // The merged mesh has to be in place first: any change to the chunks would drop it, so the same
  // pointer afterwards shows that none was made.
  hand_off();
  const std::vector<int> before = run(a);
  rl_destroyable_merged_mesh* merged = a->merged;
  const int16_t move[] = {1, 2}, hide[] = {5};
  rl_destroyable_chunk_split split;
  split.move = move;
  split.move_count = 2;
  split.hide = hide;
  split.hide_count = 1;
  EXPECT_EQ(rl_destroyable_model_instance_split(a, split), nullptr);
  EXPECT_EQ(run(a), before);
  EXPECT_EQ(a->active_parts, 20);
  EXPECT_EQ(a->merged, merged) << "no rebuild was asked for";
  for (rl_destroyable_model_instance* i : taken) i->release();
  a->release();
}

// A request that is no longer active must not install its result, or an older state of the chunks
// could replace a newer one.
TEST_F(destroyables, a_change_supersedes_a_rebuild_that_has_not_finished) {
  rl_destroyable_model_instance* a = make();
  // A rebuild whose request was replaced gives up at its first check while a hold is up.
  mesh_recompile_hold();
  mesh_recompile_request replaced;
  replaced.active.store(0);
  // The rebuild is called directly on the test's own thread, with a request that belongs to no
  // queue.
  EXPECT_EQ(rl_destroyable_model_instance_rebuild(a, &replaced), nullptr);
  mesh_recompile_release();

  // Through the thread: the first request is passed on inactive, only the newest is installed.
  const int16_t first[] = {0, 1, 2}, second[] = {3};
  rl_destroyable_model_instance_set_chunk_visibility(a, false, first, 3, false);
  rl_destroyable_model_instance_set_chunk_visibility(a, false, second, 1, false);
  hand_off();
  ASSERT_NE(a->merged, nullptr);
  // The newest request covers both changes: 20 chunks less 0, 1, 2 and 3 leave 16, so the result
  // is not the second change alone.
  EXPECT_EQ(a->merged->vertex_count, 16u * 4u) << "sixteen chunks drawn";
  EXPECT_EQ(a->recompile_request, nullptr);
  a->release();
}

// Runs of one base lie side by side, so a chunk that changes owner can shift the others, and every
// tree and position has to follow.
TEST_F(destroyables, region_queries_after_a_split_and_a_give_back_match_a_brute_force_box_test) {
  rl_destroyable_model_instance* a = make();
  const int16_t move[] = {2, 3, 4, 5, 6, 11, 12};
  rl_destroyable_chunk_split split;
  split.move = move;
  split.move_count = 7;
  rl_destroyable_model_instance* b = rl_destroyable_model_instance_split(a, split);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->part_count, 7);
  EXPECT_EQ(a->part_count, 13);
  // The give-back on the other instance moves every run of the base.
  const int16_t give_back[] = {4, 12};
  rl_destroyable_model_instance_remove_chunks(b, give_back, 2);
  EXPECT_EQ(b->part_count, 5);
  // Chunks 4 and 12 leave b with 5 of its 7. Then a takes 12 back and has 14, which leaves chunk 4
  // as the only detached one.
  EXPECT_EQ(a->shared->detached_count, 2);
  const int16_t take_back[] = {12};
  rl_destroyable_model_instance_add_chunks(a, take_back, 1);
  EXPECT_EQ(a->part_count, 14);

  // The fixed seed makes a failing round repeat.
  random_seed(7);
  for (int round = 0; round < 60; ++round) {
    const float x = random_float_range(-2.0f, 40.0f), w = random_float_range(0.2f, 9.0f);
    // The row runs along x with 2 between chunks, the last at 38. The boxes differ only in x, and
    // some may lie past the end and have to return nothing.
    const vector3 min{x, -1, -1}, max{x + w, 1, 1};
    EXPECT_EQ(query(a, min, max), brute_force(a, min, max)) << "instance a, round " << round;
    EXPECT_EQ(query(b, min, max), brute_force(b, min, max)) << "instance b, round " << round;
  }
  std::set<int> chunks;
  for (int c : run(a)) chunks.insert(c);
  for (int c : run(b)) chunks.insert(c);
  // The set folds duplicates, so a chunk in both runs would make the sum fall short. Here it is 14
  // + 5 + 1 = 20.
  EXPECT_EQ(chunks.size() + size_t(a->shared->detached_count), 20u) << "every chunk is in exactly one area";
  b->release();
  a->release();
}

TEST_F(destroyables, a_run_of_one_answers_position_zero_and_the_filter_keeps_matching_chunks) {
  rl_destroyable_model_instance* a = make();
  const int16_t one[] = {8};
  rl_destroyable_chunk_split split;
  split.move = one;
  split.move_count = 1;
  rl_destroyable_model_instance* b = rl_destroyable_model_instance_split(a, split);
  rl_part_query far_away;
  far_away.box_min = {500, 500, 500};
  far_away.box_max = {501, 501, 501};
  int32_t out[4];
  // Chunk 8 stands at x = 16, nowhere near the box, yet its position is returned. A caller must
  // not take the answer from a run of one as proof of overlap.
  ASSERT_EQ(b->query_parts(out, 4, far_away), 1);
  EXPECT_EQ(out[0], 0);

  rl_part_query even;
  even.box_min = {-1, -1, -1};
  even.box_max = {40, 1, 1};
  even.filter_value = 1;
  // The filter is given the chunk index, while the results are run positions. That is why the
  // check below goes back through chunk_at.
  even.function = [](void*, int32_t chunk) { return int32_t(chunk % 2 == 0); };
  int32_t positions[32];
  const int32_t n = a->query_parts(positions, 32, even);
  // Ten of the chunks 0 to 19 are even, and chunk 8 now belongs to b.
  EXPECT_EQ(n, 9) << "the even chunks but the one split off";
  for (int32_t i = 0; i < n; ++i) EXPECT_EQ(a->shared->chunk_at[a->run_start() + positions[i]] % 2, 0);
  b->release();
  a->release();
}

TEST_F(destroyables, destroying_the_last_instance_releases_the_base) {
  // The free counts are taken before the first instance exists, so getting back to them at the end
  // shows that nothing leaked.
  const uint32_t bases = rl_destroyable_shared_base_pool().available();
  const uint32_t trees = rl_fp_kdtree_pool().available();
  rl_destroyable_model_instance* a = make();
  rl_destroyable_model_instance* b = rl_destroyable_model_instance_new();
  const int16_t some[] = {1, 2};
  rl_destroyable_model_instance_remove_chunks(a, some, 2);
  // A null list means every detached chunk, here the two that a has just given up.
  ASSERT_TRUE(rl_destroyable_model_instance_init_from_shared(b, a, nullptr, 0));
  EXPECT_EQ(b->part_count, 2) << "every detached chunk";
  EXPECT_EQ(a->shared->instance_count, 2);
  hand_off();
  a->release();
  EXPECT_EQ(rl_destroyable_shared_base_pool().available(), bases - 1) << "b still uses the base";
  // When a goes, its 18 chunks become detached and the base stays, because b still counts as an
  // instance. Only b's release returns the base and its trees.
  EXPECT_EQ(b->shared->detached_count, 18);
  EXPECT_EQ(drawn(b), (std::vector<int>{1, 2}));
  b->release();
  EXPECT_EQ(rl_destroyable_shared_base_pool().available(), bases);
  EXPECT_EQ(rl_fp_kdtree_pool().available(), trees);
}

// The simulation places a model while the render thread may draw it: the instance takes the last
// placement of the frame at the hand-off, and a model released first is forgotten.
TEST_F(destroyables, a_placed_model_moves_at_the_hand_off_and_a_released_one_is_forgotten) {
  rl_destroyable_model_instance* model = rl_destroyable_model_take();
  ASSERT_NE(model, nullptr);
  std::vector<rl_model_transform> records(20);
  std::vector<uint32_t> visible(20);
  for (uint32_t c = 0; c < 20; ++c) visible[c] = c;
  ASSERT_TRUE(rl_destroyable_model_init(model, &building.mesh, &building.map, records.data(), 20, visible.data(), 20));
  rl_destroyable_model_place(model, {5, 0, 0}, matrix33());
  // The second placement replaces the first, so one entry is pending and the model ends at {6, 1,
  // 0} without passing through {5, 0, 0}.
  rl_destroyable_model_place(model, {6, 1, 0}, matrix33());
  EXPECT_EQ(rl_destroyable_model_placements_pending(), 1) << "one placement a model";
  EXPECT_LT(vector3_length(model->transform.position), 1e-6f) << "not before the hand-off";
  rl_destroyable_pieces_sync_all();
  EXPECT_LT(vector3_distance(model->transform.position, {6, 1, 0}), 1e-6f);
  EXPECT_EQ(rl_destroyable_model_placements_pending(), 0);

  rl_destroyable_model_place(model, {7, 0, 0}, matrix33());
  rl_destroyable_model_release(model);
  // Release has to remove the pending entry, or the next sync would move an instance that is back
  // in its pool.
  EXPECT_EQ(rl_destroyable_model_placements_pending(), 0) << "released models are not placed";
  rl_destroyable_pieces_sync_all();
}

}  // namespace

namespace {

// A triangle as its three positions, rounded to 1/1024 so both roads compare equal.
using triangle = std::array<std::array<int, 3>, 3>;

// The two roads do their float arithmetic in a different order and can differ in the last bits.
// Whole numbers compare exactly: 1.5 becomes 1536 on both sides.
std::array<int, 3> key(const vector3& p) {
  return {int(std::lround(p.x * 1024)), int(std::lround(p.y * 1024)), int(std::lround(p.z * 1024))};
}

// What drawing chunk by chunk puts on screen: every drawn chunk's triangles through its transform.
std::multiset<triangle> chunk_by_chunk(const rl_destroyable_model_instance* i) {
  // A multiset ignores the order of the triangles but still notices one drawn twice. The corners
  // keep their order, so a flipped triangle does not match.
  std::multiset<triangle> out;
  const rl_mesh_data& d = *i->mesh->data;
  for (int p = 0; p < i->active_parts; ++p) {
    matrix43 offset;
    // A chunk's vertices are relative to its LOD centre, so the offset to that centre is applied
    // first and the part's transform after it.
    offset.position = d.lods[i->parts[p].lod].centre;
    matrix43 t;
    transform_concat(t, offset, i->part_transform(p));
    const rl_submesh& s = d.lods[i->parts[p].lod].submeshes[0];
    const uint16_t* index = reinterpret_cast<const uint16_t*>(d.index_data) + s.start_index;
    for (uint32_t k = 0; k + 2 < s.index_count; k += 3) {
      triangle tri;
      for (int c = 0; c < 3; ++c) {
        vector3 v;
        // The position is the first 12 bytes of a vertex. It is copied out because the byte buffer
        // promises no alignment for a vector3.
        std::memcpy(&v, d.vertex_data + size_t(index[k + c]) * d.vertex_stride, 12);
        tri[c] = key(vector3_to_world(v, t));
      }
      out.insert(tri);
    }
  }
  return out;
}

// The merged vertices are already in the instance's space, so no transform is applied here.
// Applying one would move them twice.
std::multiset<triangle> merged(const rl_destroyable_merge_result& m) {
  std::multiset<triangle> out;
  const uint16_t* index = reinterpret_cast<const uint16_t*>(m.indices.data());
  for (const rl_destroyable_merged_range& r : m.ranges) {
    for (uint32_t k = r.first_index; k + 2 < r.first_index + r.index_count; k += 3) {
      triangle tri;
      for (int c = 0; c < 3; ++c) {
        vector3 v;
        std::memcpy(&v, m.vertices.data() + size_t(index[k + c]) * m.stride, 12);
        tri[c] = key(v);
      }
      out.insert(tri);
    }
  }
  return out;
}

TEST_F(destroyables, the_merged_mesh_holds_the_triangles_drawn_chunk_by_chunk_before_and_after_hiding_five) {
  rl_destroyable_model_instance* a = rl_destroyable_model_instance_new();
  std::vector<rl_part_description> d = row_of_chunks(20);
  for (int c = 0; c < 20; ++c) {
    // Each chunk gets its own rotation and place, so a merge that mixes up transforms or drops the
    // LOD centre cannot pass. Chunk 7, for example, goes to {3, 1, 1.75}.
    matrix33_from_euler(d[c].orientation, 0.1f * c, 0.05f * c, -0.2f * c);
    d[c].position = {float(c % 5) * 1.5f, float(c / 5), 0.25f * c};
  }
  ASSERT_TRUE(rl_destroyable_model_instance_init(a, &building.mesh, &building.map, nullptr, d.data(), 20, nullptr, 0));
  rl_destroyable_merge_result m;
  // The merge runs here without the thread or a request, which gives the test the CPU copy of the
  // vertices and indices to read.
  ASSERT_TRUE(rl_destroyable_model_instance_merge(a, nullptr, &m));
  EXPECT_EQ(merged(m), chunk_by_chunk(a));
  EXPECT_EQ(merged(m).size(), 40u);

  const int16_t hide[] = {0, 7, 8, 13, 19};
  rl_destroyable_model_instance_set_chunk_visibility(a, false, hide, 5, false);
  hand_off();
  ASSERT_NE(a->merged, nullptr);
  EXPECT_EQ(a->merged->vertex_count, 15u * 4u);
  ASSERT_TRUE(rl_destroyable_model_instance_merge(a, nullptr, &m));
  EXPECT_EQ(merged(m), chunk_by_chunk(a));
  // The same result object is filled again. Fifteen chunks give 30 triangles, so the 40 from the
  // first merge must be gone and not added to.
  EXPECT_EQ(merged(m).size(), 30u);
  a->release();
}

}  // namespace

namespace {

// An object with nothing to build, used only to occupy a recompile request.
struct idle_object final : mesh_recompile_object {
  void* recompile(mesh_recompile_request*) override { return nullptr; }
  void recompile_apply(void*) override {}
  void recompile_superseded() override {}
  mesh_recompile_release_fn result_release() const override { return nullptr; }
};

TEST_F(destroyables, with_every_request_out_a_change_drops_the_merged_mesh_until_the_next_change) {
  rl_destroyable_model_instance* a = make();
  // The hand-off returns the request that a's creation took, so the objects below can take every
  // one there is.
  hand_off();
  ASSERT_NE(a->merged, nullptr);
  std::vector<idle_object> others(MESH_RECOMPILE_REQUESTS);
  // The hold keeps the thread from finishing the queued requests and freeing them before the
  // change below is made. The objects live in a vector that is not resized, as the queue refers to
  // them by address.
  mesh_recompile_hold();
  for (idle_object& o : others) mesh_recompile_queue(&o, true);
  ASSERT_EQ(mesh_recompile_free_requests(), 0);
  const int16_t hide[] = {4};
  rl_destroyable_model_instance_set_chunk_visibility(a, false, hide, 1, false);
  // With no request to be had, a stale merged mesh is still dropped. Drawing chunk by chunk is
  // slower but shows the right chunks.
  EXPECT_EQ(a->merged, nullptr) << "the old merged mesh no longer matches the chunks";
  EXPECT_EQ(a->recompile_request, nullptr);
  mesh_recompile_release();
  hand_off();
  // Requests are free again by now, but the missed rebuild is not retried by itself; it takes
  // another change to queue one.
  EXPECT_EQ(a->merged, nullptr) << "drawn chunk by chunk";
  EXPECT_EQ(a->active_parts, 19);
  const int16_t show[] = {4};
  rl_destroyable_model_instance_set_chunk_visibility(a, true, show, 1, false);
  hand_off();
  ASSERT_NE(a->merged, nullptr) << "the next change queues a rebuild again";
  // Chunk 4 is shown again, so all 20 chunks are merged: 20 * 4 = 80 vertices.
  EXPECT_EQ(a->merged->vertex_count, 80u);
  a->release();
}

}  // namespace
