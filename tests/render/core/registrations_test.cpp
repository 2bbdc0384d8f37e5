// What the renderer registers before the entry point, checked as the running program finds it: the
// console commands and switches, the factory's classes with their capacities and ids and the block
// they are carved from, the renderer's class list, the profiling pool managers, the fixed-capacity
// tables of their owners and the particle engine's types.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/display_settings.h"
#include "base/command_line.h"
#include "base/console.h"
#include "base/message.h"
#include "effects/particle_types.h"
#include "effects/vfx/expressions.h"
#include "effects/vfx/vfx_class_registry.h"
#include "render/core/registrations.h"
#include "render/core/rl_state_manager.h"
#include "render/device/rl_gfx_device.h"
#include "render/resources/material.h"
#include "render/resources/object_pool.h"
#include "render/scene/decals.h"
#include "render/scene/kdtree.h"
#include "render/scene/quadtree.h"
#include "render/shadows/shadow_system.h"

namespace {

// ---- console commands and switches ----

TEST(registrations, the_shadow_commands_set_or_toggle_their_flags_from_their_start_values) {
  // The flags are static and shared by the whole program, so the test asserts their start values
  // first. The commands then take drop shadows from on to off to on and stabilisation from off to
  // on to off, which leaves both as they were.
  ASSERT_TRUE(rl_shadow_system::m_drop_shadow_enabled) << "drop shadows start on";
  ASSERT_FALSE(rl_shadow_system::m_shadow_map_uniform_stabilize) << "stabilisation starts off";
  ASSERT_TRUE(console_execute("Rl_drop_shadow_enabled"));
  EXPECT_FALSE(rl_shadow_system::m_drop_shadow_enabled) << "no argument toggles it off";
  // An argument sets the flag to that value; without one the command inverts the flag.
  ASSERT_TRUE(console_execute("Rl_shadow_map_stabilize 1"));
  EXPECT_TRUE(rl_shadow_system::m_shadow_map_uniform_stabilize);
  ASSERT_TRUE(console_execute("Rl_shadow_map_stabilize"));
  EXPECT_FALSE(rl_shadow_system::m_shadow_map_uniform_stabilize) << "again without an argument: off";
  ASSERT_TRUE(console_execute("Rl_drop_shadow_enabled 1"));
  EXPECT_TRUE(rl_shadow_system::m_drop_shadow_enabled);

  // The help command answers through the thread's scratch text, so the answer has to be read
  // before another call can overwrite it.
  ASSERT_TRUE(console_execute("help Rl_shadow_map_stabilize"));
  EXPECT_STREQ(
      thread_scratch_text(),
      "Usage: Rl_shadow_map_stabilize [bool]\nSets/toggles rl_shadow_system::m_shadow_map_uniform_stabilize.\n");
  EXPECT_STREQ(console_find("Rl_drop_shadow_enabled")->help, "Toggles rl_shadow_system::m_drop_shadow_enabled");
  EXPECT_STREQ(console_find("Rl_shadow_map_stabilize")->help,
               "Toggles rl_shadow_system::m_shadow_map_uniform_stabilize");
}

TEST(registrations, commands_and_switches_are_registered_once_and_a_second_command_of_a_name_is_refused) {
  // Both refusals must leave the count alone; the second name differs from the registered one in
  // case only.
  const int commands = console_command_count();
  EXPECT_EQ(console_command_create("Rl_drop_shadow_enabled", "again", 0, [] {}), nullptr);
  EXPECT_EQ(console_command_create("rl_shadow_map_STABILIZE", "again", 0, [] {}), nullptr) << "names in any case";
  EXPECT_EQ(console_command_count(), commands);

  ASSERT_TRUE(display_switches_register());
  ASSERT_TRUE(display_switches_register()) << "a second registration finds them";
  for (const char* name : {"-nod3d9", "-nod3d10", "-display"}) {
    const command_line_option* option = command_line_option_find(name);
    ASSERT_NE(option, nullptr) << name;
    EXPECT_EQ(option->takes_argument, std::strcmp(name, "-display") == 0) << name;
    // Creating a switch under a taken name gives null, so the second registration above can
    // succeed only by accepting the switches that are already there.
    EXPECT_EQ(command_line_option_create(name, false), nullptr) << name << " is registered once";
  }
}

// ---- the object factory's classes ----

TEST(registrations, every_factory_class_is_registered_with_its_capacity_and_id) {
  ASSERT_NE(rl_factory_registry_get(), nullptr);
  for (const rl_factory_class_entry& entry : RL_FACTORY_CLASSES) {
    const rl_factory_class_desc* d = rl_factory_class_find(entry.name);
    ASSERT_NE(d, nullptr) << entry.name;
    // The descriptor keeps the class id of the table entry as its debug_tag, which is also what a
    // lookup by id goes by.
    EXPECT_EQ(d->debug_tag, entry.class_id) << entry.name;
    EXPECT_GT(d->record_size, 0) << entry.name;
    // The render world raises some capacities before the pools are built; the quadtree's sectors
    // and the kd-trees are described at their render-world sizes from the start, and the state
    // managers' pool holds one for each drawing context the renderer can bind.
    uint32_t world = entry.capacity;
    // world starts as the table's capacity, so a class found in neither list below must match the
    // table exactly. For the others either size passes, whether or not the capacities have been
    // raised by the time the test runs.
    for (const rl_pool_class& family : RL_POOL_FAMILY)
      if (std::strcmp(family.name, entry.name) == 0) world = family.render_world_capacity;
    // The third field, the class id, is not read from this small table. Its lookup comes after the
    // one over the families, so its capacity wins if a name is in both.
    const rl_factory_class_entry own_sizes[] = {{"rl_quadtree_sector", RL_QUADTREE_SECTOR_CAPACITY, 0},
                                                {"rl_fp_kdtree", RL_FP_KDTREE_CAPACITY, 0},
                                                {"rl_state_manager", RL_STATE_MANAGER_CAPACITY, 0}};
    for (const rl_factory_class_entry& own : own_sizes)
      if (std::strcmp(own.name, entry.name) == 0) world = own.capacity;
    // The meshes and material maps keep the render world's counts in their own pools.
    EXPECT_TRUE(uint32_t(d->capacity) == entry.capacity || uint32_t(d->capacity) == world)
        << entry.name << " holds " << d->capacity;
  }
}

TEST(registrations, both_classes_of_the_shared_id_are_registered_and_the_id_finds_the_first) {
  const rl_factory_class_desc* clone_pool = rl_factory_class_find("rl_clone_mesh_pool");
  const rl_factory_class_desc* batched = rl_factory_class_find("rl_batched_pass");
  ASSERT_NE(clone_pool, nullptr);
  ASSERT_NE(batched, nullptr);
  EXPECT_NE(clone_pool, batched);
  // Two classes carry one id, so a lookup by id can reach only one of them; the other has to be
  // found by name.
  EXPECT_EQ(clone_pool->debug_tag, RL_SHARED_CLASS_ID);
  EXPECT_EQ(batched->debug_tag, RL_SHARED_CLASS_ID);
  // The first of the id in the registry's ring order.
  const rl_factory_registry* registry = rl_factory_registry_get();
  const rl_factory_class_desc* first = nullptr;
  const rl_factory_class_desc* d = registry->first;
  // The descriptors form a ring without a null end, so the walk is bounded by the registry's
  // count. It stops at the first match, and first stays null if no class has the id.
  for (int32_t n = 0; n < registry->count && first == nullptr; ++n, d = d->next)
    if (d->debug_tag == RL_SHARED_CLASS_ID) first = d;
  EXPECT_EQ(rl_factory_class_find_id(RL_SHARED_CLASS_ID), first);
  EXPECT_EQ(rl_factory_class_find_id(0x28BA6A06u), rl_factory_class_find("rl_compiled_render_group"));
  EXPECT_EQ(rl_factory_class_find_id(0x12345678u), nullptr);
}

TEST(registrations, the_factory_block_is_object_size_plus_20_times_capacity_over_the_carved_classes) {
  EXPECT_EQ(rl_factory_pool_size(), rl_factory_class_block_size());
  const rl_factory_class_desc* groups = rl_factory_class_find("rl_compiled_render_group");
  ASSERT_NE(groups, nullptr);
  ASSERT_NE(groups->pool_setup, nullptr) << "compiled groups are carved from the block";
  // The compiled groups alone take (record_size + 20) * 1024 bytes, which makes this a lower
  // bound: records of 100 bytes would need at least 122,880. The widening to 64 bits comes before
  // the multiplication so that the product cannot wrap at 32 bits.
  EXPECT_GE(rl_factory_pool_size(), (uint64_t(groups->record_size) + 20) * 1024);
}

TEST(registrations, the_renderer_class_list_names_23_classes_in_order) {
  // The array takes its length from the constant, so a name too many does not compile, while a
  // name too few leaves a null at the end that fails against any real name below.
  const char* const names[RL_RENDERER_CLASS_COUNT] = {"rl_renderer",
                                                      "rl_camera",
                                                      "rl_draw",
                                                      "rl_primitive_renderer",
                                                      "rl_primitive_renderer_state",
                                                      "rl_scene",
                                                      "rl_shadow_system",
                                                      "rl_material",
                                                      "rl_particle_renderer",
                                                      "rl_scene_renderer",
                                                      "rl_quadtree",
                                                      "rl_terrain_renderer",
                                                      "rl_star_field",
                                                      "rl_meteor_shower",
                                                      "rl_shader_library_state",
                                                      "rl_dyn_texture",
                                                      "rl_renderer_metrics",
                                                      "rl_clb_projector",
                                                      "rl_visibility_manager",
                                                      "rl_outline_compositor",
                                                      "rl_hdr_compositor",
                                                      "rl_compositor",
                                                      "rl_metrics"};
  const rl_renderer_class_record* list = rl_renderer_class_list();
  for (int32_t i = 0; i < RL_RENDERER_CLASS_COUNT; ++i) {
    EXPECT_STREQ(list[i].name, names[i]);
    // The lookup must return the record's own address in the list, so if two records shared a
    // name, one of them would fail here.
    EXPECT_EQ(rl_renderer_class_find(names[i]), &list[i]);
  }
  EXPECT_EQ(rl_renderer_class_find("rl_shadow_system")->instance_size, sizeof(rl_shadow_system));
}

TEST(registrations, the_profiling_pool_managers_hand_out_one_mebibyte_each) {
  for (virtual_mempool_manager* manager : {&rl_perfmon_pool_manager(), &rl_gpu_profile_pool_manager()}) {
    EXPECT_EQ(manager->budget_left(), RL_PROFILE_POOL_BUDGET);
    // One byte over the budget is refused and costs nothing, since the whole budget can still be
    // acquired next. Releasing the pool gives it all back, so the manager ends as it began.
    EXPECT_EQ(manager->acquire_pool("too big", RL_PROFILE_POOL_BUDGET + 1), nullptr);
    virtual_mempool* pool = manager->acquire_pool("profile", RL_PROFILE_POOL_BUDGET);
    ASSERT_NE(pool, nullptr);
    manager->release_pool(pool);
    EXPECT_EQ(manager->budget_left(), RL_PROFILE_POOL_BUDGET);
  }
}

TEST(registrations, the_hash_tables_have_the_capacities_their_owners_build) {
  // Position matters: owner i is compared with RL_HASH_TABLES[i], so the order here has to follow
  // that table. Its entry 4 is checked apart.
  const uint32_t owners[] = {uint32_t(RL_DECAL_REGISTRY_SIZE), uint32_t(RL_MATERIAL_KEY_TABLE_SIZE),
                             uint32_t(VFX_EXPRESSION_TABLE_SIZE), uint32_t(VFX_VARIABLES_MAX)};
  for (size_t i = 0; i < std::size(owners); ++i) EXPECT_EQ(RL_HASH_TABLES[i].capacity, owners[i]) << i;
  EXPECT_EQ(RL_HASH_TABLES[4].capacity, RL_INPUT_LAYOUT_TABLE_SIZE);
}

TEST(registrations, the_start_up_settings_start_at_1280_by_720_at_16_by_9) {
  rl_display_settings settings;
  // Wrong values are put in first, so the checks prove that the initialiser overwrites these
  // fields and does not just leave the defaults standing.
  settings.width = 1;
  settings.aspect = 1.0f;
  display_settings_init(&settings);
  EXPECT_EQ(settings.width, 1280u);
  EXPECT_EQ(settings.height, 720u);
  EXPECT_FLOAT_EQ(settings.aspect, 1.7777778f);
}

// ---- the particle engine's types ----

TEST(registrations, the_eleven_emitter_and_filter_types_share_the_factory_classes_ids) {
  EXPECT_EQ(vfx_class_count(), VFX_PARTICLE_TYPE_COUNT);
  for (uint32_t id : VFX_PARTICLE_TYPE_IDS) {
    const vfx_class_desc* type = vfx_class_find(id);
    ASSERT_NE(type, nullptr) << std::hex << id;
    // The check goes in a circle: from the id to the particle type, by its name to the factory's
    // table entry, and from there back to the same id.
    const rl_factory_class_entry* entry = rl_factory_class_entry_find(type->name);
    ASSERT_NE(entry, nullptr) << type->name;
    EXPECT_EQ(entry->class_id, id) << type->name;
    // Comparing the two booleans for inequality is an exclusive or: a type creates either emitters
    // or filters, and having both or neither fails.
    EXPECT_NE((type->create_emitter != nullptr), (type->create_filter != nullptr)) << type->name;
  }
  for (int32_t i = 0; i < VFX_FACTORY_CLASS_COUNT; ++i) {
    const rl_factory_class_desc* d = vfx_factory_class(i);
    // The lookup must give this very descriptor, so no other registered class may answer to its
    // name.
    EXPECT_EQ(rl_factory_class_find(d->name), d);
    EXPECT_EQ(d->pool_setup, nullptr) << d->name << ": its objects are the engine's own pool's";
  }
}

}  // namespace
