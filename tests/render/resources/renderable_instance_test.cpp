// Scene entities and renderable instances: scene membership and partitions, showing and hiding,
// world bounds, and the ring of material effects with its fade and expiry.
#include "render/resources/renderable_instance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "base/message.h"
#include "render/core/rl_frame_clock.h"
#include "render/core/rl_render_command.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_renderer_metrics.h"
#include "render/resources/object_pool.h"
#include "render/scene/decals.h"
#include "render/scene/scene.h"

namespace {

// Puts entities and instances into a scene whose one partition just counts, and checks when they
// are filed and removed, how their bounds follow a move, and what becomes of their material
// effects. The fixture makes its scene the default, which new instances join as they are
// constructed, and its hooks hand out the global decals in order. The test classes differ in their
// release: one deletes itself, one returns to a pool, and the decal counts the call. While
// commands are deferred, changes to the partition wait for rl_run_render_commands, which also ends
// the deferral, so later calls act at once.
struct counting_partition final : rl_partition_system {
  int inserts = 0, removes = 0;
  void insert(rl_scene_entity*) override { ++inserts; }
  void remove(rl_scene_entity*) override { ++removes; }
  void release() override {}
};

// Release deletes the object, so it must come from new and must not be touched afterwards.
struct test_instance final : rl_renderable_instance {
  void draw(rl_draw_context*, const rl_view*, uint32_t) override {}
  void release() override { delete this; }
};

rl_object_pool& instance_pool();

// An instance class of the pooled kind: its release gives it back to its pool.
struct pooled_instance final : rl_renderable_instance {
  void draw(rl_draw_context*, const rl_view*, uint32_t) override {}
  void release() override { instance_pool().give_back(this); }
};

// Two places are enough for the deferred test, which watches the free count go from 1 to 2 at the
// hand-off.
rl_object_pool& instance_pool() {
  static rl_object_pool pool("pooled instances", RL_POOL_MESH_INSTANCE.tag, sizeof(pooled_instance), 2, false);
  return pool;
}

// The storage is global and release just counts, so a test can still read a decal after its
// instance has released it.
struct test_decal final : rl_decal {
  int released = 0;
  void release() override { ++released; }
};

// Decals handed out by the decal maker, and the group registry's removals.
std::vector<test_decal*> g_made;
int g_group_removes = 0;
test_decal g_decals[8];
// Index of the next decal to hand out. The maker gives null once all eight are used, which limits
// a test to eight effects.
int g_next_decal = 0;

struct instances : testing::Test {
  rl_renderer renderer;
  rl_scene scene;
  counting_partition partition;

  void SetUp() override {
    renderer.metrics = rl_renderer_metrics::create();
    scene.partitions[0] = &partition;
    rl_scene_set_default(&scene);
    for (test_decal& d : g_decals) {
      // Destroying and rebuilding in place returns each field to its default, including the ring
      // links and owner left by an earlier test.
      d.~test_decal();
      new (&d) test_decal();
    }
    g_next_decal = 0;
    g_group_removes = 0;
    rl_decal_registry_reset();  // groups left by earlier cases point at decals reset above
    rl_decal_hooks_get() = {};
    rl_decal_hooks_get().make = [](const decal_request*, const vector3&, const matrix43&) -> rl_decal* {
      return g_next_decal < 8 ? &g_decals[g_next_decal++] : nullptr;
    };
    rl_decal_hooks_get().group_remove = [](rl_decal*) { ++g_group_removes; };
  }
  void TearDown() override {
    // Runs what is still queued while the scene and its partition are in place, since those
    // commands refer to them.
    rl_run_render_commands();
    scene.partitions[0] = nullptr;  // the scene releases its partitions; this one is the fixture's
    rl_scene_set_default(nullptr);
    rl_decal_hooks_get() = {};
  }

  // An effect born at 0 with the given times, with an id.
  test_decal* add_effect(rl_renderable_instance* instance, int32_t lifetime, int32_t fade, int32_t id = 0) {
    int dummy_request = 0;
    // The request must not be null, but the maker hook ignores what it points at, so any address
    // will do. A group of -1 asks for a fresh one.
    int32_t group = instance->add_material_effect(reinterpret_cast<const decal_request*>(&dummy_request), -1);
    EXPECT_GE(group, 0);
    // The hook has already moved the index on, so the decal just made is the one before it.
    test_decal* d = &g_decals[g_next_decal - 1];
    d->birth_ms = 0;
    d->lifetime_ms = lifetime;
    d->fade_ms = fade;
    d->effect_id = id;
    return d;
  }
};

TEST_F(instances, construction_joins_the_default_scene_and_destruction_leaves_it) {
  auto* instance = new test_instance;
  EXPECT_EQ(scene.entity_count, 1);
  EXPECT_EQ(partition.inserts, 1);
  EXPECT_EQ(instance->partition, &partition);
  EXPECT_EQ(instance->scene, &scene);
  EXPECT_EQ(instance->kind, RL_KIND_INSTANCE);
  EXPECT_EQ(instance->flags, 0x0140);
  EXPECT_EQ(instance->visibility_list, RL_LIST_INSTANCES);
  EXPECT_EQ(instance->visibility_slot, -1);
  EXPECT_EQ(instance->outline_colour, 255);
  EXPECT_EQ(instance->local_bounds.radius, 1.0f);
  instance->release();
  EXPECT_EQ(scene.entity_count, 0);
  EXPECT_EQ(partition.removes, 1);
}

TEST_F(instances, hiding_twice_removes_once_and_showing_inserts_once) {
  auto* instance = new test_instance;
  // Construction has already filed the instance once; zeroing leaves the count to the calls below.
  partition.inserts = 0;
  EXPECT_TRUE(instance->set_visible(false));
  EXPECT_TRUE(instance->set_visible(false));
  EXPECT_EQ(partition.removes, 1);
  EXPECT_TRUE(instance->hidden());
  EXPECT_TRUE(instance->set_visible(true));
  EXPECT_TRUE(instance->set_visible(true));
  EXPECT_EQ(partition.inserts, 1);
  EXPECT_FALSE(instance->hidden());
  // Hidden at destruction: the partition no longer holds it, so it is not removed again.
  instance->set_visible(false);
  instance->release();
  // One removal for each of the two hides. A further one from the release would mean removing an
  // entity the partition no longer holds.
  EXPECT_EQ(partition.removes, 2);
  EXPECT_EQ(scene.entity_count, 0);
}

TEST_F(instances, without_a_partition_only_the_hidden_bit_changes) {
  // Cleared before the instance is made, because an entity takes its partition when it joins the
  // scene.
  scene.partitions[0] = nullptr;
  auto* instance = new test_instance;
  uint16_t shown = instance->flags;
  EXPECT_TRUE(instance->set_visible(false));
  EXPECT_EQ(instance->flags, shown | RL_ENTITY_HIDDEN);
  rl_render_commands_set_deferred(true);
  EXPECT_TRUE(instance->set_visible(true)) << "no partition: nothing for the render thread to see";
  EXPECT_EQ(instance->flags, shown);
  rl_run_render_commands();
  instance->release();
  EXPECT_EQ(partition.inserts + partition.removes, 0);
}

// The render thread walks the partition while it draws: nothing changes it directly then.
TEST_F(instances, while_the_render_thread_draws_partition_changes_wait_for_the_hand_off) {
  auto* instance = new test_instance;
  partition.inserts = 0;
  rl_render_commands_set_deferred(true);
  msg_clear();
  // Hiding is refused rather than queued while the render thread draws, and the hidden bit stays
  // clear so that it still agrees with the partition.
  EXPECT_FALSE(instance->set_visible(false));
  EXPECT_NE(strstr(thread_scratch_text(), "hand-off"), nullptr) << thread_scratch_text();
  EXPECT_FALSE(instance->hidden());
  // A move re-files at the hand-off: out, then in again.
  instance->set_position({5, 0, 0});
  rl_scene_entity_moved(instance);
  auto* second = new test_instance;  // joins at the hand-off
  EXPECT_EQ(partition.inserts + partition.removes, 0);
  EXPECT_EQ(second->scene, &scene);
  EXPECT_EQ(rl_render_commands_queued(), 3);
  rl_run_render_commands();
  EXPECT_EQ(partition.removes, 1);
  // One insert files the moved instance again and the other files the second instance for the
  // first time.
  EXPECT_EQ(partition.inserts, 2);
  EXPECT_EQ(scene.entity_count, 2);
  EXPECT_EQ(instance->partition, &partition);
  instance->release();
  second->release();
}

// Added and removed while the render thread draws: both happen at the hand-off, in that order.
TEST_F(instances, deferred_membership_changes_run_in_order_at_the_hand_off) {
  fixed_mempool<4096> memory("rl factory", 16);
  ASSERT_TRUE(instance_pool().init(&memory));
  rl_render_commands_set_deferred(true);
  pooled_instance* instance = instance_pool().make<pooled_instance>();
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->tag, RL_POOL_MESH_INSTANCE.tag);
  instance->release();
  // One of the two places is still taken: the release has queued the give-back and not run it.
  EXPECT_EQ(instance_pool().available(), 1u);
  EXPECT_EQ(partition.inserts + partition.removes + scene.entity_count, 0);
  // The order matters: the add, then the removal, then the give-back. Were the object returned
  // first, the queued add would work on a place that no longer holds it.
  rl_run_render_commands();
  EXPECT_EQ(partition.inserts, 1);
  EXPECT_EQ(partition.removes, 1);
  EXPECT_EQ(scene.entity_count, 0);
  EXPECT_EQ(instance_pool().available(), 2u);

  struct plain_entity final : rl_scene_entity {
    void release() override {}
  } plain;
  // The hand-off above ended the deferral, so it has to be switched on again for this part.
  rl_render_commands_set_deferred(true);
  rl_scene_add_entity(&scene, &plain);
  EXPECT_EQ(plain.scene, &scene) << "the scene is stored at once";
  rl_scene_remove_entity(&scene, &plain);
  rl_run_render_commands();
  EXPECT_EQ(partition.inserts, 2);
  EXPECT_EQ(partition.removes, 2);
  EXPECT_EQ(plain.scene, nullptr);
  EXPECT_EQ(plain.partition, nullptr);
  // The pool is static and its memory is local, so it is reset before the memory goes out of
  // scope.
  instance_pool().reset();
}

// An entity hidden before its queued add runs still learns its partition, so showing it files it.
TEST_F(instances, an_instance_hidden_before_it_joins_is_filed_when_shown) {
  rl_render_commands_set_deferred(true);
  auto* instance = new test_instance;
  EXPECT_TRUE(instance->set_visible(false));  // no partition yet: only the bit
  rl_run_render_commands();
  // The queued add finds the hidden bit and leaves the entity out, but stores the partition, which
  // is what lets the later showing file it.
  EXPECT_EQ(partition.inserts, 0);
  EXPECT_EQ(instance->partition, &partition);
  EXPECT_TRUE(instance->set_visible(true));
  EXPECT_EQ(partition.inserts, 1);
  instance->release();
  EXPECT_EQ(partition.removes, 1);
}

TEST_F(instances, world_bounds_follow_a_moved_transform) {
  test_instance* instance = new test_instance;
  // The box has half extents 1, 2 and 3 about (1, 0, 0), so its radius is sqrt(1 + 4 + 9), which a
  // rotation does not change.
  bbox_to_bounding_volume({0, -2, -3}, {2, 2, 3}, instance->local_bounds);
  // Marked stable first, so the check below can show that a move takes this bit away as it sets
  // the dirty one.
  instance->set_flags(uint16_t(instance->flags | RL_ENTITY_BOUNDS_STABLE));
  matrix43 t;
  t.orientation = {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}};  // a quarter turn about up
  t.position = {10, 0, 0};
  instance->set_transform(t);
  EXPECT_EQ(instance->flags & (RL_ENTITY_BOUNDS_DIRTY | RL_ENTITY_BOUNDS_STABLE), RL_ENTITY_BOUNDS_DIRTY);
  rl_scene_entity_refresh_world_bounds(instance);
  // Local x in [0, 2] becomes world -z, local z in [-3, 3] world x around 10.
  vector3 min, max;
  bounding_volume_to_bbox(instance->world_bounds, min, max);
  // The centre (1, 0, 0) turns to (0, 0, -1) and moves to (10, 0, -1). The half extents become 3,
  // 2 and 1, which gives (7, -2, -2) to (13, 2, 0).
  EXPECT_TRUE(vector3_nearly_equal(min, {7, -2, -2}, 1e-5f));
  EXPECT_TRUE(vector3_nearly_equal(max, {13, 2, 0}, 1e-5f));
  EXPECT_NEAR(instance->world_bounds.radius, std::sqrt(14.0f), 1e-5f);
  EXPECT_EQ(instance->flags & RL_ENTITY_BOUNDS_DIRTY, 0);
  instance->release();
}

TEST_F(instances, effects_fade_over_their_last_fade_duration_and_die_at_their_lifetime) {
  struct fade_case {
    const char* what;
    int32_t lifetime, fade;
    uint32_t now;
    bool alive;
    float alpha;
  };
  // Within the fade, alpha is the time left over the fade duration: at 900 of 1000 with a fade of
  // 200 it is 100 / 200 = 0.5. An effect is dead once the elapsed time equals its lifetime, a
  // negative lifetime does not run out, and a fade of 0 must not be divided by.
  const fade_case cases[] = {
      {"elapsed equals lifetime", 1000, 200, 1000, false, 0.0f},
      {"exactly at the fade start", 1000, 200, 800, true, 1.0f},
      {"half way through the fade", 1000, 200, 900, true, 0.5f},
      {"never expires", -1, 200, 100000, true, 1.0f},
      {"no fade duration", 1000, 0, 999, true, 1.0f},
  };
  for (const fade_case& c : cases) {
    auto* instance = new test_instance;
    test_decal* effect = add_effect(instance, c.lifetime, c.fade);
    // Zeroed for each case, because releasing the previous instance also takes its surviving
    // effect out of its group.
    g_group_removes = 0;
    rl_frame_time_set(c.now);
    instance->on_visible(nullptr);
    EXPECT_EQ(instance->effect_count(), c.alive ? 1 : 0) << c.what;
    EXPECT_EQ(effect->released, c.alive ? 0 : 1) << c.what;
    EXPECT_EQ(g_group_removes, c.alive ? 0 : 1) << c.what;
    if (c.alive) {
      EXPECT_FLOAT_EQ(effect->alpha, c.alpha) << c.what;
    }
    instance->release();
  }
}

TEST_F(instances, ageing_walks_the_whole_ring_when_the_head_dies) {
  auto* instance = new test_instance;
  test_decal* a = add_effect(instance, 100, 0);
  test_decal* b = add_effect(instance, 5000, 0);
  test_decal* c = add_effect(instance, 100, 0);
  rl_frame_time_set(500);
  // At 500 both effects with a lifetime of 100 are dead, the head among them. A walk that used the
  // dead head as its end mark, or stopped on losing it, would miss the third.
  instance->on_visible(nullptr);
  EXPECT_EQ(a->released + b->released + c->released, 2);
  EXPECT_EQ(instance->effects, b);
  // An effect alone in the ring links to itself, not to null.
  EXPECT_EQ(b->effect_next, b);
  instance->release();
}

TEST_F(instances, moving_effects_by_id) {
  auto* source = new test_instance;
  auto* target = new test_instance;
  test_decal* e[3] = {add_effect(source, -1, 0, 7), add_effect(source, -1, 0, 8), add_effect(source, -1, 0, 7)};

  source->move_material_effects(target, 99);
  EXPECT_EQ(source->effect_count(), 3) << "an id no effect carries moves nothing";
  source->move_material_effects(target, 7);
  EXPECT_EQ(source->effect_count(), 1);
  EXPECT_EQ(target->effects, e[0]);
  EXPECT_EQ(e[0]->effect_next, e[2]);
  EXPECT_EQ(e[2]->owner, target);
  // An id of -1 moves the whole ring, whatever ids the effects carry.
  source->move_material_effects(target, -1);
  EXPECT_EQ(source->effects, nullptr);
  EXPECT_EQ(target->effect_count(), 3);
  // The target already held the two effects with id 7, so the one with id 8 joins behind them and
  // the ring reads e[0], e[2], e[1].
  EXPECT_EQ(e[2]->effect_next, e[1]) << "appended in ring order at the tail";
  EXPECT_EQ(e[1]->owner, target);
  // By now the source has no effects, and with nothing to move the null target has to do no harm.
  source->move_material_effects(nullptr, -1);
  source->release();
  target->release();
}

TEST_F(instances, destroying_an_instance_releases_its_three_effects_and_leaves_their_groups) {
  auto* instance = new test_instance;
  test_decal* e[3] = {add_effect(instance, -1, 0), add_effect(instance, -1, 0), add_effect(instance, -1, 0)};
  EXPECT_NE(e[0]->group_id, e[1]->group_id) << "each -1 takes a fresh group";
  instance->release();
  for (test_decal* d : e) {
    EXPECT_EQ(d->released, 1);
    // The decals outlive the instance, so their owner and ring links must be cleared, or they
    // would point at deleted memory.
    EXPECT_EQ(d->owner, nullptr);
    EXPECT_EQ(d->effect_next, nullptr);
  }
  EXPECT_EQ(g_group_removes, 3);
}

TEST_F(instances, an_effect_without_a_decal_raises_overflow_and_changes_nothing) {
  auto* instance = new test_instance;
  // The maker hook still has decals to give, so it is the null request that brings the -1. The
  // metrics record it as an overflow of projectors.
  EXPECT_EQ(instance->add_material_effect(nullptr, 5), -1);
  EXPECT_EQ(renderer.metrics->overflow & RL_OVERFLOW_PROJECTORS, RL_OVERFLOW_PROJECTORS);
  EXPECT_EQ(instance->effects, nullptr);
  int request = 0;
  // A group given by the caller is kept and returned, unlike -1, which takes a fresh one.
  EXPECT_EQ(instance->add_material_effect(reinterpret_cast<const decal_request*>(&request), 5), 5);
  EXPECT_EQ(instance->effect_count(), 1);
  // Removing leaves the effect unreleased; clearing empties the ring.
  add_effect(instance, -1, 0);
  instance->remove_material_effect(&g_decals[0]);
  EXPECT_EQ(g_decals[0].owner, nullptr);
  EXPECT_EQ(g_decals[0].released, 0);
  instance->clear_material_effects();
  EXPECT_EQ(instance->effects, nullptr);
  // Clearing unlinks the effects without releasing them, as removal does; destroying the instance
  // does release those it still holds.
  EXPECT_EQ(g_decals[1].released, 0);
  instance->release();
}

TEST_F(instances, effects_sort_by_material_then_group) {
  auto* instance = new test_instance;
  const uint32_t materials[4] = {0x20005, 3, 0x20005, 3};
  const int32_t groups[4] = {9, 4, 2, 1};
  for (int i = 0; i < 4; ++i) {
    test_decal* d = add_effect(instance, -1, 0);
    d->material_handle = materials[i];
    d->group_id = groups[i];
  }
  // The caller supplies the array, and the return value says how many entries were filled.
  rl_decal* sorted[RL_MAX_SORTED_EFFECTS];
  ASSERT_EQ(instance->sort_effects(sorted), 4);
  // Material 3 comes first with groups 1 and 4, then 0x20005 with groups 2 and 9, which are the
  // decals 3, 1, 2 and 0.
  const rl_decal* expected[4] = {&g_decals[3], &g_decals[1], &g_decals[2], &g_decals[0]};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(sorted[i], expected[i]) << i;
  instance->clear_material_effects();
  instance->release();
}

TEST_F(instances, display_state_is_taken_over_with_the_hidden_state) {
  auto* source = new test_instance;
  auto* copy = new test_instance;
  source->opacity = 0.25f;
  source->material_variant = 3;
  source->list_selector = 2;
  source->sort_key = 17;
  source->set_flags(uint16_t(source->flags | RL_ENTITY_BATCHABLE));
  source->set_visible(false);
  // Taken after the source was hidden, so the one further removal below belongs to the copy.
  int removes = partition.removes;
  EXPECT_TRUE(copy->copy_display_state(*source));
  // The hidden state has to pass through the partition. Copying the flag bits alone would leave
  // the copy marked hidden but still filed.
  EXPECT_EQ(partition.removes, removes + 1);
  EXPECT_EQ(copy->flags, source->flags);
  EXPECT_EQ(copy->opacity, 0.25f);
  EXPECT_EQ(copy->material_variant, 3);
  EXPECT_EQ(copy->list_selector, 2u);
  EXPECT_EQ(copy->sort_key, 17);
  source->release();
  copy->release();
}

}  // namespace
