// The mover base's shared services: script points, detonation, hits and explosions, the event
// queues, the building-type lists, tags and the building mover's group and glass queries. The
// buildings stand in the effects' test world, where the effects of their script points are real
// effect objects attached to them. What needs the zone's streaming (the event pass, explosion
// requests, nearest lookups, reference points) is tested with the zone buildings
// (tests/world/building_zone_test.cpp).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/message.h"
#include "destruction/building_attachments.h"
#include "destruction/building_render_model.h"
#include "destruction/destruction_manager.h"
#include "destruction/destruction_queue.h"
#include "destruction/explosion_requests.h"
#include "destruction/material_effect_requests.h"
#include "destruction/zvk_mover.h"
#include "effects/effect_tables.h"
#include "effects/object_effect.h"
#include "game/effects_wiring.h"
#include "physics/rigid_body.h"
#include "script/script_events.h"
#include "services/activity_services.h"
#include "services/script_services.h"
#include "tests/destruction/destroyable_fixture.h"
#include "tests/effects/effect_fixture.h"
#include "tests/script_event_watch.h"
#include "world/districts.h"
#include "world/explosion_info.h"
#include "world/gameplay_properties.h"
#include "world/level/impact_effects.h"
#include "world/level_object_state.h"
#include "world/level_objects.h"
#include "world/materials.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/script_event_ids.h"
#include "world/world.h"

namespace {

// A general mover (subtype 0) that counts its hits.
class counting_mover : public object_mover {
 public:
  counting_mover() {
    type = OBJECT_TYPE_MOVER;
    subtype = 0;
  }
  const char* get_class_name() override { return "counting_mover"; }
  void release() override {}
  // The mask keeps any kind inside the eight counters, so kind 9 would count as 1. Returning true
  // tells the caller that the hit was taken, whatever the damage.
  bool take_hit(object_handle, float damage, const vector3*, const vector3*, object_handle, int kind, int) override {
    ++hits[kind & 7];
    last_damage = damage;
    return true;
  }
  float get_damage_percent() override { return 0.25f; }
  int hits[8] = {};
  float last_damage = 0.0f;
};

// Slot numbers in the order of their release, filled by the hook that SetUp installs. That hook
// records and does nothing else, so a case can still read the script point's record after the
// point has ended; building_attachment_release() would take the record out of its slot.
std::vector<int> g_released_attachments;

// Effect rows "row_0" ... "row_12", each of one visual: script points name them by index.
constexpr int EFFECT_ROWS = 13;
std::string numbered_effect_rows() {
  std::string rows;
  for (int i = 0; i < EFFECT_ROWS; ++i) rows += effect_row("row_" + std::to_string(i), "<visual>plain</visual>");
  return rows;
}

// The effect of the row that the host carries (attached to it), null when it carries none.
object_effect* hosted_effect(object* host, int row) {
  for (object* child = host->first_child; child; child = child->next_sibling) {
    object_effect* e = object_effect_from_object(child);
    if (e && e->row == effect_info_from_index(row)) return e;
  }
  return nullptr;
}

class object_mover_test : public effect_world_over<destroyable_test> {
 protected:
  void SetUp() override {
    effect_world_over::SetUp();
    // A fatal failure in the base SetUp leaves just that function, so it has to be asked for here
    // before anything builds on a half-made world.
    if (HasFatalFailure()) return;
    // The game's effect objects behind the world's effect hooks (an earlier case may have reset them).
    ASSERT_TRUE(effects_wiring_install_hooks()) << thread_scratch_text();
    ASSERT_TRUE(tables("", visual("plain"), numbered_effect_rows())) << thread_scratch_text();
    zvk_mover_hooks_reset();
    object_mover_hooks_reset();
    activity_services_reset();
    zvk_mover_hooks_get().delete_object = [](object*) {};
    zvk_mover_hooks_get().attachment_release = [](zvk_mover*, int index) { g_released_attachments.push_back(index); };
    g_released_attachments.clear();
    level_object_states_refill();
    script_point_updates_install();
    game_clock_reset();
    script_services_get().raise_event = script_raise_event;  // the scripts' recording stand-in
    script_services_get().raise_event_value = script_raise_event_value;
    script_events_clear();
    explosion_discard_requests();
    destruction_queue_reset();
    // The free and used counts are taken last, after the refill, so TearDown compares against a
    // full pool and reports what the case itself left behind.
    states_ = level_object_states_free_count();
    points_ = script_point_states_used();
  }
  // Tears down in dependency order. Buildings leave the world and their deletions run, then the
  // movers outside the world give back their shapes and states, then the event pass empties the
  // queue, and the pool counts are compared after that. The hooks are reset once no mover is left
  // to call them.
  void TearDown() override {
    for (zvk_mover* m : buildings_) object_destroy(m, w_, false);
    buildings_.clear();
    world_run_pending(w_, PENDING_DELETE);
    for (auto& m : movers_) {
      // A shape without the streamed-in state is streamed out too, so a stream-in that stopped
      // part way does not keep its shape.
      if (m->is_streamed_in() || m->shape) m->stream_in_out(false);
      m->detach_all();
    }
    movers_.clear();
    object_mover_events_pass();
    EXPECT_EQ(object_mover_events_pending(), 0);
    EXPECT_EQ(level_object_states_free_count(), states_) << "level-object states left behind";
    EXPECT_EQ(script_point_states_used(), points_) << "script points left behind";
    building_type_lists_clear();
    explosion_discard_requests();
    destruction_queue_reset();
    zvk_mover_hooks_reset();
    object_mover_hooks_reset();
    activity_services_reset();
    script_services_reset();
    effect_world_over::TearDown();
  }

  // A building of the loaded chunk "bldg" (instance 0x100) at the zone's point, in the world and
  // streamed in, with the level-object record `info`.
  zvk_mover* building(const level_object_info* info, uint32_t shape_key, prop_block block = {}) {
    prop_block_add_string("bldg", &block, pk_chunk_name);
    const uint32_t key = 0x100;
    prop_block_set_value(&block, pk_uid.hash, &key, sizeof key);
    prop_block_set_value(&block, pk_shape_uid.hash, &shape_key, sizeof shape_key);
    EXPECT_TRUE(prop_block_set_transform(&block, pk_op, ZONE_POINT, matrix33()));
    object* obj = object_create_with_handle(w_, object_type_id("zvk_mover"), zone_handle_alloc(zone_), 0);
    EXPECT_NE(obj, nullptr) << thread_scratch_text();
    if (!obj) return nullptr;
    zvk_mover* m = static_cast<zvk_mover*>(obj);
    // Listed before it is added to the world, so TearDown destroys it even when the adding fails.
    buildings_.push_back(m);
    EXPECT_TRUE(object_add_to_world(w_, m, &block)) << thread_scratch_text();
    if (info) {
      // The state the mover already holds goes back to the pool before the new one is taken;
      // otherwise the free count in TearDown would be one short.
      level_object_state_free(m->level_state);
      m->level_state = level_object_state_alloc(info);
    }
    // Adding to the world may have streamed the building in already. In that case it was streamed
    // in without `info`, which matters to a case that relies on what the stream-in does with the
    // script points.
    if (!m->shape) {
      EXPECT_TRUE(m->stream_in_out(true)) << thread_scratch_text();
    }
    return m;
  }

  static void advance_ms(int64_t ms) { game_clock_advance(ms * 1000, ms * 1000); }

  std::vector<zvk_mover*> buildings_;               // in the world
  std::vector<std::unique_ptr<zvk_mover>> movers_;  // made by a case, outside the world
  int states_ = 0;
  int points_ = 0;
};

TEST_F(object_mover_test, a_bullet_reaches_only_the_first_script_point_of_the_hit_piece) {
  ASSERT_NE(load_grid("bldg", 3, 1, 1), nullptr);
  script_point_effect guarded, open;
  guarded.hitpoints = open.hitpoints = 100;
  guarded.flags = SCRIPT_POINT_NO_BULLET_DAMAGE;
  level_object_info info;
  info.name = "test";
  info.script_points[0] = &guarded;
  info.script_points[1] = &open;
  info.script_points[2] = &open;
  zvk_mover* m = building(&info, 601);
  ASSERT_NE(m->level_state, nullptr);
  // The arguments after the mover are the slot, the tag (-1 for none) and the piece. Slots 0 and 1
  // share piece 1, slot 2 sits alone on piece 2, and slot 3 has no definition in the record.
  ASSERT_TRUE(script_point_attach(m, 0, -1, 1));
  ASSERT_TRUE(script_point_attach(m, 1, -1, 1));
  ASSERT_TRUE(script_point_attach(m, 2, -1, 2));
  EXPECT_FALSE(script_point_attach(m, 3, -1, 0)) << "no definition";

  // The search stops at slot 0, the first point of piece 1, and that one refuses bullets. Slot 1
  // would accept them but is not tried, so both keep 100.
  EXPECT_FALSE(script_point_damage(m, 30.0f, HIT_KIND_BULLET, 1, OBJECT_HANDLE_NONE, false));
  EXPECT_EQ(m->level_state->script_points[0]->values[SP_HITPOINTS], 100);
  EXPECT_EQ(m->level_state->script_points[1]->values[SP_HITPOINTS], 100) << "a later point of the piece";
  // Other kinds are not filtered; the damage is truncated.
  EXPECT_TRUE(script_point_damage(m, 30.7f, HIT_KIND_MELEE, 1, OBJECT_HANDLE_NONE, false));
  EXPECT_EQ(m->level_state->script_points[0]->values[SP_HITPOINTS], 70);
  EXPECT_TRUE(script_point_damage(m, 30.0f, HIT_KIND_BULLET, 2, OBJECT_HANDLE_NONE, false));
  EXPECT_EQ(m->level_state->script_points[2]->values[SP_HITPOINTS], 70);
  EXPECT_FALSE(script_point_damage(m, 30.0f, HIT_KIND_BULLET, -1, OBJECT_HANDLE_NONE, false)) << "no piece";
  EXPECT_FALSE(script_point_damage(m, 30.0f, HIT_KIND_BULLET, 0, OBJECT_HANDLE_NONE, false)) << "no point there";
  EXPECT_EQ(script_point_by_piece(m, 2), 2);
  EXPECT_EQ(script_point_by_piece(m, 0), -1);
}

TEST_F(object_mover_test, the_prefix_phase_waits_its_delay_then_ends_with_the_death_effect) {
  chunk_desc d = grid(2, 1, 1);
  chunk_tag_desc top;
  // The one tag of the chunk, so it has index 0, and it stands 2 m above the mover's origin. The
  // prefix and the death effect are both expected there.
  top.name = "top";
  top.transform.position = {0, 2, 0};
  d.tags.push_back(top);
  ASSERT_TRUE(load("bldg", write(d)));
  script_point_effect def;
  def.hitpoints = 10;
  def.prefix_effect = 7;
  def.death_effect = 9;
  def.prefix_delay_min = 2.0f;
  def.prefix_delay_max = 1.0f;  // not larger: exactly the minimum
  def.prefix_hitpoints = 5;
  level_object_info info;
  info.name = "test";
  info.script_points[0] = &def;
  zvk_mover* m = building(&info, 602);
  ASSERT_TRUE(script_point_attach(m, 0, 0, 0));
  // 12 points against 10 use the point up. Instead of ending it enters the prefix phase with the 5
  // hitpoints set aside for that phase, and effect row 7 starts.
  ASSERT_TRUE(script_point_damage(m, 12.0f, HIT_KIND_BULLET, 0, OBJECT_HANDLE_NONE, false));
  const script_point_state* sp = m->level_state->script_points[0];
  EXPECT_EQ(sp->values[SP_STATE], SCRIPT_POINT_PREFIX);
  EXPECT_EQ(sp->values[SP_HITPOINTS], 5);
  const object_effect* prefix = hosted_effect(m, 7);
  ASSERT_NE(prefix, nullptr) << thread_scratch_text();
  EXPECT_EQ(static_cast<object_handle>(sp->values[SP_EFFECT]), prefix->handle) << "the running effect";
  EXPECT_EQ(prefix->host_tag, 0);
  EXPECT_FLOAT_EQ(prefix->position.y, m->position.y + 2.0f) << "at the point's tag";
  EXPECT_EQ(effect_object_count(), 1);
  script_point_start_prefix(m, 0);
  EXPECT_EQ(effect_object_count(), 1) << "a running prefix phase does not start again";

  // The delay of 2.0 s is 2000 ms. At 1999 ms nothing may have happened, and one more millisecond
  // ends the phase, which pins the boundary exactly. A stop level of -1 means the effect has not
  // been told to stop.
  advance_ms(1999);
  script_point_states_update();
  EXPECT_TRUE(g_released_attachments.empty());
  EXPECT_EQ(prefix->stop_level, -1);
  advance_ms(1);
  script_point_states_update();
  const object_effect* death = hosted_effect(m, 9);
  ASSERT_NE(death, nullptr) << "the death effect";
  EXPECT_FALSE(death->looping);
  EXPECT_EQ(death->host_tag, 0);
  EXPECT_EQ(prefix->stop_level, 1) << "the prefix effect stops";
  // The slot of the running effect is cleared although the prefix effect object still exists and
  // is winding down, so nothing later stops it a second time through the point.
  EXPECT_EQ(sp->values[SP_EFFECT], -1);
  EXPECT_EQ(g_released_attachments, std::vector<int>{0});
}

TEST_F(object_mover_test, a_death_explosion_without_a_free_request_ends_the_spent_point_at_once) {
  ASSERT_NE(load_grid("bldg", 2, 1, 1), nullptr);
  // The fourth value is the radius and the fifth the damage at the centre; the third holds the
  // explosion's flags.
  const explosion_info blast{"blast", 0, 0, 5.0f, 100.0f, 1000.0f};
  script_point_effect def;
  def.hitpoints = 1;
  def.death_effect = 4;
  def.death_explosion = &blast;
  level_object_info info;
  info.name = "test";
  info.script_points[0] = &def;
  zvk_mover* m = building(&info, 603);
  ASSERT_TRUE(script_point_attach(m, 0, -1, 1));

  // With a free request: queued, the point spent, nothing ended.
  script_point_start_prefix(m, 0);
  advance_ms(1);
  script_point_update(m, 0);
  ASSERT_EQ(explosion_requests_waiting(), 1);
  EXPECT_EQ(explosion_request_at(0)->info, &blast);
  EXPECT_EQ(explosion_request_at(0)->source, m->handle);
  EXPECT_EQ(m->level_state->script_points[0]->values[SP_STATE], SCRIPT_POINT_SPENT);
  EXPECT_TRUE(g_released_attachments.empty());
  EXPECT_EQ(effect_object_count(), 0) << "the death effect waits for the explosion";

  // Every request taken: the spent point ends at once.
  while (explosion_create(&blast, nullptr, nullptr, {}, nullptr, -1, false, matrix33())) {
  }
  // The spent point is put back to running by hand so that the same record can go through its end
  // once more, this time with no request to be had.
  m->level_state->script_points[0]->values[SP_STATE] = SCRIPT_POINT_RUNNING;
  script_point_start_prefix(m, 0);
  advance_ms(1);
  script_point_update(m, 0);
  EXPECT_NE(hosted_effect(m, 4), nullptr) << "the death effect";
  EXPECT_EQ(effect_object_count(), 1);
  EXPECT_EQ(g_released_attachments, std::vector<int>{0});
}

TEST_F(object_mover_test, a_lost_piece_starts_its_script_point_and_explosions_reach_points_near_them) {
  ASSERT_NE(load_grid("bldg", 3, 1, 1), nullptr);
  const explosion_info blast{"blast", 0, 0, 2.0f, 100.0f, 0.0f};
  script_point_effect def;
  def.hitpoints = 1000;
  // Five seconds are long enough to keep the point in its prefix phase after the piece is lost;
  // with no delay the update could carry it further before the state is read.
  def.prefix_delay_min = 5.0f;
  level_object_info info;
  info.name = "test";
  info.script_points[0] = &def;
  info.script_points[1] = &def;
  zvk_mover* m = building(&info, 604);
  ASSERT_TRUE(script_point_attach(m, 0, -1, 0));
  ASSERT_TRUE(script_point_attach(m, 1, -1, 2));
  // No tags: both points sit at the mover's position; the explosion 1 m away gives 50.
  EXPECT_TRUE(script_point_explosion_damage(m, &blast, m->position + vector3{1, 0, 0}, OBJECT_HANDLE_NONE));
  EXPECT_EQ(m->level_state->script_points[0]->values[SP_HITPOINTS], 950);
  EXPECT_EQ(m->level_state->script_points[1]->values[SP_HITPOINTS], 950);
  EXPECT_FALSE(script_point_explosion_damage(m, &blast, m->position + vector3{3, 0, 0}, OBJECT_HANDLE_NONE));

  // Piece 2 carries slot 1. Its loss starts that point's prefix phase even though 950 hitpoints
  // are left, while slot 0 on piece 0 keeps running.
  destroyable_shape_set_piece(m->shape, 2, false);
  script_point_states_update();
  EXPECT_EQ(m->level_state->script_points[0]->values[SP_STATE], SCRIPT_POINT_RUNNING);
  EXPECT_EQ(m->level_state->script_points[1]->values[SP_STATE], SCRIPT_POINT_PREFIX);
}

TEST_F(object_mover_test, detonation_schedules_removal_and_queues_both_events_once) {
  counting_mover m;
  // The mover is not in the world, so it gets a handle by hand.
  m.handle = 0x42;
  object_mover_detonate(&m);
  EXPECT_TRUE(m.mover_flags & MOVER_REMOVAL_PENDING);
  // The clock has not moved since the detonation, so the whole removal time is still left.
  EXPECT_EQ(timestamp_time_left(m.removal_timer), MOVER_DETONATE_REMOVAL_MS);
  EXPECT_EQ(object_mover_events_pending(), 2);
  EXPECT_FALSE(object_mover_queue_damage_event(&m)) << "once until processed";
  object_mover_detonate(&m);
  EXPECT_EQ(object_mover_events_pending(), 2) << "a pending removal is not detonated again";

  // Removal raises what is pending at once (the per-frame pass finds movers by handle in the world).
  object_mover_remove(&m);
  // The removal empties the queue and clears both queued flags. Two events were raised and the
  // last one is the destruction, so the damage event goes out first.
  EXPECT_EQ(object_mover_events_pending(), 0);
  EXPECT_EQ(script_event_count(), 2);
  EXPECT_EQ(script_last_event(), SCRIPT_EVENT_BUILDING_DESTROYED);
  EXPECT_FALSE(m.mover_flags & (MOVER_DAMAGE_EVENT_QUEUED | MOVER_DESTRUCTION_EVENT_QUEUED));

  // A debris piece raises no events; a live mover with a death explosion of its own is left alone.
  counting_mover debris;
  debris.mover_flags = MOVER_DEBRIS;
  EXPECT_FALSE(object_mover_queue_damage_event(&debris));
  level_object_info exploding;
  // This flag alone makes detonation leave the mover as it is. The removal afterwards is still
  // needed, because it returns the level-object state that TearDown counts.
  exploding.flags = LEVEL_OBJECT_HAS_DEATH_EXPLOSION;
  counting_mover alive;
  alive.level_state = level_object_state_alloc(&exploding);
  object_mover_detonate(&alive);
  EXPECT_FALSE(alive.mover_flags & MOVER_REMOVAL_PENDING);
  object_mover_remove(&alive);
  EXPECT_EQ(alive.level_state, nullptr);
}

TEST_F(object_mover_test, removal_raises_pending_events_and_leaves_the_building_type_lists) {
  ASSERT_NE(load_grid("bldg", 2, 1, 1), nullptr);
  prop_block block;
  // Bits 1 and 2 of the word stand for lists 1 and 2, so each of the two buildings enters both
  // lists and list 0 stays empty.
  const uint32_t types = 0x2 | 0x4;
  prop_block_set_value(&block, pk_building_type_internal.hash, &types, sizeof types);
  zvk_mover* near = building(nullptr, 605, std::move(block));
  prop_block other;
  prop_block_set_value(&other, pk_building_type_internal.hash, &types, sizeof types);
  zvk_mover* far = building(nullptr, 606, std::move(other));
  far->position = {100, 0, 0};
  EXPECT_EQ(building_type_list_count(1), 2);
  EXPECT_EQ(building_type_list_count(2), 2);
  EXPECT_EQ(building_type_list_count(0), 0);

  // The damage share travels with the event, so it is set before the event is queued and read back
  // as the event's value.
  near->damage_percent = 0.5f;
  script_events_clear();
  ASSERT_TRUE(object_mover_queue_damage_event(near));
  ASSERT_TRUE(object_mover_queue_damage_event(far));
  // Streaming out and detaching is the removal here. It raises the waiting event of this mover and
  // takes it out of both lists; the other mover's event stays queued and its list entries remain.
  near->stream_in_out(false);
  near->detach_all();
  EXPECT_EQ(script_event_count(), 1) << "only the removed mover's event is raised";
  EXPECT_EQ(script_last_event(), SCRIPT_EVENT_BUILDING_DAMAGED);
  EXPECT_FLOAT_EQ(script_last_event_value(), 0.5f);
  EXPECT_EQ(object_mover_events_pending(), 1);
  EXPECT_EQ(building_type_list_count(1), 1);
  EXPECT_EQ(building_type_list_count(2), 1);
}

TEST_F(object_mover_test, the_building_type_pool_refuses_past_128_slots) {
  // The slots are shared by all the lists, and the entries are dealt out over the bits in turn.
  // Handles start at 1, so none of them is 0.
  for (int i = 0; i < BUILDING_TYPE_SLOTS; ++i) ASSERT_TRUE(building_type_list_add(i % BUILDING_TYPE_BITS, i + 1));
  EXPECT_FALSE(building_type_list_add(0, 999));
  EXPECT_FALSE(building_type_list_add(BUILDING_TYPE_BITS, 1)) << "no such bit";
  // Handle 1 went into list 0 in the first round of the loop, so this frees a real slot, and the
  // entry refused above now fits.
  building_type_list_remove(0, 1);
  EXPECT_TRUE(building_type_list_add(0, 999));
}

TEST_F(object_mover_test, hits_and_explosions_reach_take_hit_and_detonate_general_movers) {
  counting_mover m;
  const explosion_info plain{"plain", 0, 0, 5.0f, 40.0f, 0.0f};
  const explosion_info detonating{"det", 0, EXPLOSION_DETONATES, 5.0f, 40.0f, 0.0f};
  EXPECT_TRUE(object_mover_hit_by_projectile(&m, OBJECT_HANDLE_NONE, 12.0f, m.position, {1, 0, 0}, -1, 0, {}));
  EXPECT_EQ(m.hits[HIT_KIND_BULLET], 1);
  EXPECT_FALSE(m.mover_flags & MOVER_REMOVAL_PENDING);
  // The weapon kind is the one argument that differs from the shot above, so it alone causes the
  // detonation.
  object_mover_hit_by_projectile(&m, OBJECT_HANDLE_NONE, 12.0f, m.position, {1, 0, 0}, -1, WEAPON_KIND_EXPLOSIVE, {});
  EXPECT_TRUE(m.mover_flags & MOVER_REMOVAL_PENDING) << "an explosive projectile detonates a general mover";

  counting_mover n;
  // A plain explosion counts as a hit and raises its script event but schedules no removal. The
  // same call with the detonating flag does schedule one.
  object_mover_apply_explosion(&n, OBJECT_HANDLE_NONE, &plain, n.position, {0, 1, 0});
  EXPECT_EQ(n.hits[HIT_KIND_EXPLOSION], 1);
  EXPECT_FALSE(n.mover_flags & MOVER_REMOVAL_PENDING);
  EXPECT_EQ(script_last_event(), SCRIPT_EVENT_BUILDING_DAMAGED_BY_EXPLOSION);
  object_mover_apply_explosion(&n, OBJECT_HANDLE_NONE, &detonating, n.position, {0, 1, 0});
  EXPECT_TRUE(n.mover_flags & MOVER_REMOVAL_PENDING);
  // Both movers live on the stack. Removing them raises their queued events now, while they still
  // exist, and leaves nothing for the pass in TearDown to look up.
  object_mover_remove(&m);
  object_mover_remove(&n);
}

TEST_F(object_mover_test, tags_are_found_without_case_and_placed_on_the_building) {
  chunk_desc d = grid(2, 1, 1);
  chunk_tag_desc tag;
  tag.name = "Door";
  tag.parent = "front";
  tag.transform.position = {1, 0, 0};
  d.tags.push_back(tag);
  ASSERT_TRUE(load("bldg", write(d)));
  zvk_mover* m = building(nullptr, 608);
  EXPECT_EQ(m->find_tag("door"), 0);
  EXPECT_EQ(m->find_tag("window"), -1);
  // Turned a quarter about y: the tag's local x lies along the building's -z.
  matrix33 turn;
  turn.right = {0, 0, -1};
  turn.forward = {1, 0, 0};
  m->set_transform({10, 0, 0}, turn, false);
  EXPECT_TRUE(m->mover_flags & MOVER_TRANSFORM_SET);
  EXPECT_TRUE(m->zvk_flags & ZVK_TRANSFORM_SET);
  vector3 at;
  matrix33 o;
  // The tag's offset (1, 0, 0) turns into (0, 0, -1), and with the building at x 10 that gives
  // (10, 0, -1). The tag has no turn of its own, so its right axis is the building's.
  m->get_tag_transform(0, &at, &o, nullptr, nullptr);
  EXPECT_NEAR(at.x, 10.0f, 1e-5f);
  EXPECT_NEAR(at.z, -1.0f, 1e-5f);
  EXPECT_NEAR(o.right.z, -1.0f, 1e-5f);
  vector3 offset;
  // The chunk has one tag, so index 1 is past the end and is refused.
  EXPECT_FALSE(m->get_tag_local_transform(1, &offset, nullptr));
  float lost = 0.0f;
  EXPECT_FALSE(tag_parent_group_lost_fraction(m, 0, &lost)) << "no group \"front_parent\"";
}

// The machines name a group in full ("<tag>_parent"): its lost fraction, or 0 for a name without
// that ending, with nothing before it, of a group the building lacks, or too long to be a tag.
TEST_F(object_mover_test, a_group_named_in_full_gives_its_lost_fraction_and_any_other_name_none) {
  chunk_desc d = grid(4, 1, 1);
  d.destroyables[0].groups[0].name = "roof_parent";
  ASSERT_TRUE(load("bldg", write(d)));
  zvk_mover* m = building(nullptr, 610);
  ASSERT_NE(m, nullptr);
  // One of the group's four pieces is gone, which gives 1/4 = 0.25 for the full name. The other
  // names must give 0 and not fail, including the null pointer and the name of 137 characters.
  destroyable_shape_set_piece(m->shape, 1, false);
  const std::string too_long = std::string(130, 'r') + "_parent";
  const struct {
    const char* group;
    float lost;
  } cases[] = {{"roof_parent", 0.25f}, {"roof", 0.0f},           {"_parent", 0.0f},
               {"wall_parent", 0.0f},  {too_long.c_str(), 0.0f}, {nullptr, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.group ? c.group : "(null)");
    EXPECT_FLOAT_EQ(full_name_group_lost_fraction(m, c.group), c.lost);
  }
}

TEST_F(object_mover_test, group_fractions_glass_ring_and_motion) {
  chunk_desc d = grid(4, 1, 1);
  d.destroyables[0].groups[0].name = "roof_parent";
  ASSERT_TRUE(load("bldg", write(d)));
  zvk_mover* m = building(nullptr, 609);
  float lost = -1.0f;
  destroyable_shape_set_piece(m->shape, 1, false);
  // This query takes the tag's name and adds "_parent" itself, so "roof" finds the group here,
  // while full_name_group_lost_fraction() gives 0 for the same word. A group that does not exist
  // returns false instead of a fraction.
  ASSERT_TRUE(parent_group_lost_fraction(m, "roof", &lost));
  EXPECT_FLOAT_EQ(lost, 0.25f);
  EXPECT_FALSE(parent_group_lost_fraction(m, "wall", &lost));
  EXPECT_FALSE(piece_shatters(m, 0));
  // The pieces are numbered 0 to 3, so 4 is one past the end and must be answered without reading
  // it.
  EXPECT_FALSE(piece_shatters(m, 4));
  EXPECT_EQ(m->get_hit_material(0, 2, BODY_NONE), m->shape->base->pieces[2].material_id);
  EXPECT_EQ(m->get_hit_material_2(0, 2, BODY_NONE), material_effect_index(m->shape->base->pieces[2].material_id));
  // Static because the hook's lambda captures nothing and so cannot reach an ordinary local. The
  // separate assignment resets it when the case is run again in one process.
  static int queued = 0;
  queued = 0;
  zvk_mover_hooks_get().render_work_queue = [](zvk_mover*) { ++queued; };
  m->request_model_rebuild();
  m->request_piece_update();
  // Each request calls the hook once, and the two flags add up on the mover, so the second request
  // does not overwrite the first.
  EXPECT_EQ(queued, 2);
  EXPECT_EQ(m->mover_flags & (MOVER_MODEL_FROM_DONOR | MOVER_PIECE_UPDATE),
            MOVER_MODEL_FROM_DONOR | MOVER_PIECE_UPDATE);
  EXPECT_EQ(m->get_render_model(), m->render_model);

  // The ring links these local records, so they must be taken out before the array goes out of
  // scope; the stream-out below releases the three of them and clears the ring.
  glass_record glass[3];
  for (glass_record& g : glass) glass_ring_add(m, &g);
  EXPECT_EQ(glass_ring_count(m), 3);
  EXPECT_EQ(glass[2].mover, m->handle);
  static int released = 0;
  released = 0;
  zvk_mover_hooks_get().glass_release = [](glass_record*) { ++released; };

  EXPECT_EQ(physkit_body_get_motion_type(m->body), 7);
  // The motion type is kept twice, on the mover and on its physics body, and both must change
  // together.
  zvk_mover_set_motion(m, 1, false);
  EXPECT_EQ(m->mtype, 1);
  EXPECT_EQ(physkit_body_get_motion_type(m->body), 1);
  ASSERT_TRUE(m->stream_in_out(false));
  EXPECT_EQ(released, 3);
  EXPECT_EQ(m->glass_ring, nullptr);
}

TEST_F(object_mover_test, a_chunk_of_other_content_drops_the_saved_anchors) {
  ASSERT_NE(load_grid("bldg", 3, 1, 1), nullptr);
  prop_block block;
  const uint16_t anchors[] = {1};
  // The record is added with room for the buffer first and the anchors are copied into it
  // afterwards, so the size given here must match the copy.
  prop_record* r = prop_block_add(&block, pk_world_anchors, sizeof anchors, PROP_TYPE_BUFFER);
  ASSERT_NE(r, nullptr);
  std::memcpy(prop_record_value(r), anchors, sizeof anchors);
  // Flipping one bit gives a stamp that is sure to differ from the chunk's. The saved anchors name
  // pieces by number, so against other content the number 1 may mean another piece, and the list
  // is dropped.
  const uint32_t stale = chunk_find_by_name("bldg")->content_stamp ^ 1;
  prop_block_set_value(&block, pk_dest_checksum.hash, &stale, sizeof stale);
  zvk_mover* m = building(nullptr, 610, std::move(block));
  EXPECT_FALSE(m->mover_flags & MOVER_WORLD_ANCHORS);
  EXPECT_EQ(m->shape->state->pieces[1].flags & PIECE_ANCHORED, 0u);
  EXPECT_EQ(m->content_stamp, chunk_find_by_name("bldg")->content_stamp) << "stamped again by the stream-in";
}

}  // namespace

namespace {

TEST_F(object_mover_test, chunk_flag_words_set_the_building_flags) {
  ASSERT_NE(load_grid("bldg", 2, 1, 1), nullptr);
  prop_block block;
  prop_block_add_string("invulnerable mining regrow_on_stream building", &block, pk_chunk_flags);
  // A saved flag word of zero is supplied as well, so the bits expected below come from the
  // chunk's words and the stream-in and not from saved state.
  const uint32_t kept = 0;
  prop_block_set_value(&block, pk_flags.hash, &kept, sizeof kept);
  zvk_mover* m = building(nullptr, 611, std::move(block));
  // The stream-in arms the out-of-view settle of a chunk that regrows on stream.
  EXPECT_EQ(m->zvk_flags, ZVK_UNTOUCHED | 0x8u | 0x20000u | 0x1000000u | ZVK_SETTLE_CHECK);
  EXPECT_TRUE(m->mover_flags & MOVER_REGROW_ON_STREAM);
  // Six bits go in and six come out, mostly at other positions, so the word is translated bit by
  // bit and not copied.
  EXPECT_EQ(zvk_flags_from_chunk_flags(0x10 | 0x200 | 0x400 | 0x1000 | 0x8000 | 0x80),
            0x4u | 0x8000u | 0x10000u | 0x40000u | 0x800000u | 0x200000u);
}

}  // namespace

namespace {

// The amounts reported to the district, made negative when a message goes with them. An unwanted
// message would thus show as -15 and fail the comparison with 15.
std::vector<float> g_control_lost;

TEST_F(object_mover_test, a_destroyed_team_one_mover_is_credited_once_and_costs_its_district_control) {
  activity_services_get().district_control_lose = [](uint32_t, float amount, bool with_message) {
    g_control_lost.push_back(with_message ? -amount : amount);
  };
  g_control_lost.clear();
  gameplay_properties medium;
  medium.importance = IMPORTANCE_MEDIUM;
  counting_mover m;
  // The handle is the key under which the mover is credited, so the second call finds it in the
  // set and reports no further loss.
  m.handle = 0x777;
  m.team = 1;
  m.mover_props = &medium;
  m.control = object_mover_control_value(object_mover_control_mode(&m), 3.0f);
  EXPECT_EQ(m.control, 15.0f);
  // The set belongs to the main world, which outlives the case, so it is emptied before use and
  // again at the end.
  world_main().credited_movers.clear();
  object_mover_destroyed_bookkeeping(&m);
  object_mover_destroyed_bookkeeping(&m);
  EXPECT_EQ(g_control_lost, std::vector<float>{15.0f}) << "mode 2: no message, once";
  EXPECT_TRUE(world_main().credited_movers.contains(0x777));
  // Credited already: the district checks give a mode-2 mover control 1.
  object_mover_district_checks(&m);
  EXPECT_EQ(m.control, 1.0f);
  // A liberated district frees a team-1 mover.
  activity_services_get().district_liberated = [](uint32_t district) { return district == 0x99; };
  // Puts the mover in a district with the id that the hook calls liberated. The checks then clear
  // its team and its control, replacing the value 1 left by the checks before.
  district_stand_in_add(0x99, "liberated", true);
  object_mover_district_checks(&m);
  district_stand_in_clear();
  EXPECT_EQ(m.team, -1);
  EXPECT_EQ(m.control, 0.0f);
  world_main().credited_movers.clear();
}

}  // namespace

namespace {

TEST_F(object_mover_test, a_damaged_occupied_building_remembers_the_play_time_it_streamed_out_at) {
  ASSERT_NE(load_grid("bldg", 2, 1, 1), nullptr);
  zvk_mover_hooks_get().player_play_time = [] { return 4242; };
  zvk_mover* untouched = building(nullptr, 612);
  untouched->team = 1;
  zvk_mover* damaged = building(nullptr, 613);
  damaged->team = 1;
  // Clearing this bit is the one difference between the two buildings, so it decides which of them
  // stores the play time at stream-out.
  damaged->zvk_flags &= ~ZVK_UNTOUCHED;
  for (zvk_mover* m : {untouched, damaged}) ASSERT_TRUE(m->stream_in_out(false));
  EXPECT_EQ(untouched->stream_out_play_time, 0);
  EXPECT_EQ(damaged->stream_out_play_time, 4242);
  // Written while streamed in: the current play time, or 1 for a dead player.
  damaged->stream_out_play_time = 0;
  zvk_mover_hooks_get().player_dead = [] { return true; };
  prop_block block;
  ASSERT_TRUE(damaged->serialize_prop_block(&block, false));
  int32_t written = 0;
  ASSERT_TRUE(prop_block_get_value(pk_stream_out_play_time.hash, &block, &written, sizeof written));
  EXPECT_EQ(written, 1);
  prop_block plain;
  ASSERT_TRUE(untouched->serialize_prop_block(&plain, false));
  // For an untouched building the property is left out altogether, not written as 0.
  EXPECT_EQ(prop_block_find(&plain, pk_stream_out_play_time.hash), nullptr);
}

}  // namespace

namespace {

TEST_F(object_mover_test, a_building_saved_in_a_stress_ring_is_queued_again_at_stream_in) {
  ASSERT_NE(load_grid("bldg", 2, 1, 1), nullptr);
  static int queued = 0;
  queued = 0;
  // Every building is reported as waiting in the stress ring, which makes the write add the mark
  // to the flags it saves while the live mover's own flags stay unmarked.
  zvk_mover_hooks_get().stress_in_ring = [](zvk_mover*) { return true; };
  zvk_mover_hooks_get().stress_queue = [](zvk_mover*) { ++queued; };
  zvk_mover* m = building(nullptr, 614);
  ASSERT_TRUE(m->stream_in_out(false));
  prop_block block;
  ASSERT_TRUE(m->serialize_prop_block(&block, false));
  EXPECT_FALSE(m->zvk_flags & ZVK_STRESS_QUEUED) << "only the written word carries the mark";
  // The copy is read straight from the block and stays outside the world. The fixture owns it
  // through movers_, so TearDown streams it out and detaches it before it is destroyed.
  movers_.push_back(std::make_unique<zvk_mover>());
  zvk_mover* again = movers_.back().get();
  ASSERT_TRUE(again->serialize_prop_block(&block, true)) << thread_scratch_text();
  EXPECT_TRUE(again->zvk_flags & ZVK_STRESS_QUEUED);
  again->shape_key = 615;
  ASSERT_TRUE(again->stream_in_out(true)) << thread_scratch_text();
  // The stream-in hands the building to the stress queue once and clears the mark, so a later
  // stream-in would not queue it again on the strength of the old save.
  EXPECT_EQ(queued, 1);
  EXPECT_FALSE(again->zvk_flags & ZVK_STRESS_QUEUED);
}

}  // namespace

namespace {

// The time of day as the case sets it; the hook reads it on each call, so a change takes effect at
// the next update.
bool g_night = false;

TEST_F(object_mover_test, a_night_only_point_runs_its_custom_effect_by_night) {
  ASSERT_NE(load_grid("bldg", 2, 1, 1), nullptr);
  object_mover_hooks_get().is_night = [] { return g_night; };
  script_point_effect def;
  def.hitpoints = 10;
  def.custom_effect = 12;
  def.flags = SCRIPT_POINT_NIGHT_ONLY;
  level_object_info info;
  info.name = "test";
  info.script_points[0] = &def;
  zvk_mover* m = building(&info, 616);
  ASSERT_TRUE(script_point_attach(m, 0, 2, 0));
  g_night = false;
  script_point_update(m, 0);
  EXPECT_EQ(effect_object_count(), 0);
  g_night = true;
  // Two updates by night must not start two effects: the second one finds the running effect in
  // the point's record and leaves it alone.
  script_point_update(m, 0);
  script_point_update(m, 0);
  EXPECT_EQ(effect_object_count(), 1) << "one running effect";
  const object_effect* custom = hosted_effect(m, 12);
  ASSERT_NE(custom, nullptr) << thread_scratch_text();
  EXPECT_TRUE(custom->looping);
  EXPECT_EQ(custom->host_tag, 2);
  EXPECT_FALSE(custom->has_flag_a(OBJECT_A_REMOVE_ON_STREAM_OUT)) << "it outlives a stream-out";
  g_night = false;
  // By day the update tells the effect to stop and clears its slot in the record, so the next
  // night can start a new one. The effect object is still there and shows stop level 1.
  script_point_update(m, 0);
  EXPECT_EQ(custom->stop_level, 1) << "stopped by day";
  EXPECT_EQ(m->level_state->script_points[0]->values[SP_EFFECT], -1);
}

}  // namespace

namespace {

// A chunk name that does not fit the mover refuses the object (with a reason for the creation
// warning); it is never dropped, which would leave a building without its chunk.
TEST_F(object_mover_test, an_over_long_chunk_name_refuses_the_mover) {
  // The first length is the smallest that does not fit, since 63 characters and the ending zero
  // fill the buffer. 255 and 256 lie on either side of what one byte can count, so a length cut to
  // a byte would show in the message.
  for (size_t length : {MOVER_CHUNK_NAME_SIZE, size_t{255}, size_t{256}, size_t{300}, size_t{4000}}) {
    prop_block block;
    const std::string name(length, 'c');
    ASSERT_NE(prop_block_add_string(name.c_str(), &block, pk_chunk_name), nullptr);
    zvk_mover m;
    m.handle = 0x902;
    msg_clear();
    EXPECT_FALSE(m.serialize_prop_block(&block, true)) << length;
    EXPECT_EQ(m.level_state, nullptr) << length;
    // The refused name leaves no shortened copy behind, which could otherwise match a different
    // chunk.
    EXPECT_STREQ(m.chunk_name, "") << length;
    EXPECT_NE(std::string(thread_scratch_text()).find(std::to_string(length) + " characters, at most 63"),
              std::string::npos)
        << thread_scratch_text();
  }
}

TEST_F(object_mover_test, a_refused_property_read_leaves_no_list_entry_or_state) {
  prop_block block;
  // Valid on its own and would enter the mover in list 1. The missing chunk refuses the whole
  // read, so the entry must not remain, or the list would keep the handle of a mover that was not
  // made.
  const uint32_t types = 0x2;
  prop_block_set_value(&block, pk_building_type_internal.hash, &types, sizeof types);
  prop_block_add_string("no_such_chunk", &block, pk_chunk_name);
  zvk_mover m;
  m.handle = 0x901;
  EXPECT_FALSE(m.serialize_prop_block(&block, true));
  EXPECT_NE(std::string(thread_scratch_text()).find("no_such_chunk.zvkchunkx"), std::string::npos)
      << thread_scratch_text();
  EXPECT_EQ(building_type_list_count(1), 0);
  EXPECT_EQ(m.level_state, nullptr);
}

}  // namespace

namespace {

TEST_F(object_mover_test, impact_overrides_come_from_the_hit_piece_point_else_the_mover) {
  ASSERT_NE(load_grid("bldg", 3, 1, 1), nullptr);
  // The two tables hold different effects, so the number returned tells which one was used: 22 for
  // the script point, 11 for the mover. The -1 in the second place is an entry without an
  // override.
  int32_t own[] = {11, -1}, point_table[64];
  for (int32_t& e : point_table) e = 22;
  script_point_effect def;
  def.hitpoints = 10;
  def.bullet_overrides = point_table;
  level_object_info info;
  info.name = "test";
  info.bullet_overrides = own;
  info.bullet_override_count = 2;
  info.script_points[0] = &def;
  zvk_mover* m = building(&info, 617);
  ASSERT_TRUE(script_point_attach(m, 0, 4, 1));
  const auto choose = object_mover_impact_override;
  // Two bullet groups match the two entries of the mover's own table.
  materials_main().bullet_group_count = 2;  // the fixture puts the tables back
  const impact_override on_point = choose(m, 1, 0);
  EXPECT_TRUE(on_point.at_script_point);
  EXPECT_EQ(on_point.tag, 4);
  EXPECT_EQ(on_point.effect, 22);
  // Piece 2 carries no point, so the choice falls back to the mover's table, and group 0 gives its
  // first entry, 11. With piece -1 no point is looked for and the mover's table answers as well.
  const impact_override elsewhere = choose(m, 2, 0);
  EXPECT_FALSE(elsewhere.at_script_point) << "no point on that piece: the mover's own table";
  EXPECT_TRUE(elsewhere.has_table);
  EXPECT_EQ(elsewhere.effect, 11);
  EXPECT_EQ(choose(m, -1, 1).effect, -1);
  EXPECT_EQ(choose(m, -1, 9).effect, -1) << "a group past the table";
  counting_mover plain;
  EXPECT_FALSE(choose(&plain, -1, 0).has_table) << "no level-object state";
}

// A material effect request asks the mover's record for its own effect by kind: melee (7) takes the
// melee override of the group, impact, slide and scrape the collision effect; the record's
// "Min_impact_energy" is the mover's impact threshold.
TEST_F(object_mover_test, the_level_object_record_gives_the_material_effects_and_threshold) {
  ASSERT_NE(load_grid("bldg", 3, 1, 1), nullptr);
  int32_t melee[] = {31, 32};
  level_object_info info;
  info.name = "test";
  info.collision_impact_effect = 40;
  info.min_impact_energy = 250.0f;
  info.melee_overrides = melee;
  info.melee_override_count = 2;
  zvk_mover* m = building(&info, 618);
  ASSERT_NE(m, nullptr);
  // The index matters for melee alone: 0 and 1 pick from the two overrides, while 2 and -1 fall
  // outside and give -1. The three collision kinds share effect 40, and the last two kinds have no
  // effect of the mover's own.
  const struct {
    int kind, index;
    int32_t effect;
  } cases[] = {
      {EFFECT_EVENT_MELEE, 0, 31},     {EFFECT_EVENT_MELEE, 1, 32},          {EFFECT_EVENT_MELEE, 2, -1},
      {EFFECT_EVENT_MELEE, -1, -1},    {MATERIAL_EFFECT_IMPACT, 0, 40},      {MATERIAL_EFFECT_SLIDE, 0, 40},
      {MATERIAL_EFFECT_SCRAPE, 0, 40}, {MATERIAL_EFFECT_SOFT_IMPACT, 0, -1}, {MATERIAL_EFFECT_EXPLOSION, 0, -1}};
  for (const auto& c : cases)
    EXPECT_EQ(object_mover_own_effect(m, c.kind, c.index), c.effect) << "kind " << c.kind << " index " << c.index;
  EXPECT_FLOAT_EQ(object_mover_impact_threshold(m), 250.0f);
  counting_mover plain;
  EXPECT_EQ(object_mover_own_effect(&plain, MATERIAL_EFFECT_IMPACT, 0), -1) << "no level-object record";
  EXPECT_FLOAT_EQ(object_mover_impact_threshold(&plain), -1.0f);
  // Through the requests: a threshold reached plays the smallest size, one missed none.
  material_effect_hooks_get().object_impact_threshold = object_mover_impact_threshold;
  // The plain mover answers -1, meaning no threshold, so the question passes to the other object.
  // 250 just reaches its threshold and gives size 0; 249 in the next check stays below it and
  // gives -1.
  EXPECT_EQ(material_effect_mover_threshold(&plain, m, 250.0f), 0) << "the second object answers for the first";
  EXPECT_EQ(material_effect_mover_threshold(m, &plain, 249.0f), -1);
  material_effect_hooks_reset();
}

}  // namespace

namespace {

// A building of two layers of two boxes whose upper layer is the group "lamp_parent" of its tag
// "lamp": the lamp's script points are carried by the group's first piece (piece 2).
class parent_tag_test : public object_mover_test {
 protected:
  void SetUp() override {
    object_mover_test::SetUp();
    if (HasFatalFailure()) return;
    // The queue and the attach hook must be in place before a building is made, because the
    // attaching happens during the stream-in.
    destruction_queue_install();  // the queue asks the buildings for their pieces
    zvk_mover_hooks_get().parent_tags_attach = building_parent_tags_attach;
    chunk_desc d = grid(2, 2, 1);
    // Two pieces lie in each layer, so the second group holds pieces 2 and 3, and piece 2 is its
    // first.
    d.destroyables[0].groups[1].name = "lamp_parent";
    chunk_tag_desc lamp;
    lamp.name = "lamp";
    lamp.transform.position = {0.5f, 1.5f, 0.0f};
    d.tags.push_back(lamp);
    ASSERT_TRUE(load("bldg", write(d)));
    glow_.name[0] = 0;
    std::snprintf(glow_.name, sizeof glow_.name, "lamp");
    glow_.hitpoints = 10;
    glow_.custom_effect = 3;
    glow_.death_effect = 9;
    // Copied once the first definition is complete, so the two share tag, hitpoints and effects
    // and differ in the night flag alone. A field added to glow_ after this line would not reach
    // the copy.
    night_ = glow_;
    night_.flags = SCRIPT_POINT_NIGHT_ONLY;
    std::snprintf(nowhere_.name, sizeof nowhere_.name, "chimney");
    nowhere_.custom_effect = 4;
    info_.name = "lamp_building";
    info_.script_points[0] = &glow_;
    info_.script_points[1] = &nowhere_;
    info_.script_points[2] = &night_;
  }

  // The building streamed in with the lamp's level object (again when the world streamed it in
  // before it had its state).
  zvk_mover* lamp_building() {
    zvk_mover* m = building(&info_, 640);
    // building() sets the level object after adding the mover to the world. If the world streamed
    // it in at once, the attaching ran without these script points, so the building is streamed
    // out and in again.
    if (m && !m->level_state->script_points[0]) {
      m->stream_in_out(false);
      EXPECT_TRUE(m->stream_in_out(true)) << thread_scratch_text();
    }
    return m;
  }

  void TearDown() override {
    // The queue is disconnected before the base class destroys the buildings, so their destruction
    // does not reach a queue that is about to be reset.
    destruction_queue_hooks_install(nullptr);
    destroyable_shape_hooks_get().mover_queued = nullptr;
    object_mover_test::TearDown();
  }

  script_point_effect glow_, night_, nowhere_;
  level_object_info info_;
};

TEST_F(parent_tag_test, the_stream_in_attaches_each_point_whose_tag_has_a_whole_parent_group) {
  zvk_mover* m = lamp_building();
  ASSERT_NE(m, nullptr);
  const int tag = m->find_tag("lamp");
  ASSERT_GE(tag, 0);
  EXPECT_EQ(building_tag_piece(m, tag), 2);
  const script_point_state* glow = m->level_state->script_points[0];
  ASSERT_NE(glow, nullptr) << "the lamp's point is attached";
  EXPECT_EQ(glow->values[SP_TAG], tag);
  EXPECT_EQ(glow->values[SP_PIECE], 2) << "carried by the parent group's first piece";
  EXPECT_EQ(glow->values[SP_HITPOINTS], 10);
  EXPECT_TRUE(m->shape->state->pieces[2].flags & PIECE_MARK_ATTACHMENT);
  const object_effect* effect = hosted_effect(m, 3);
  ASSERT_NE(effect, nullptr) << "its custom effect starts at the tag";
  EXPECT_EQ(effect->host_tag, tag);
  EXPECT_TRUE(effect->looping);
  EXPECT_EQ(static_cast<object_handle>(glow->values[SP_EFFECT]), effect->handle);
  EXPECT_EQ(m->level_state->script_points[1], nullptr) << "the chunk has no tag \"chimney\"";
  const script_point_state* night = m->level_state->script_points[2];
  ASSERT_NE(night, nullptr);
  // No hook reports night in this case, so the point is attached and waits; it keeps its record
  // although it has no effect yet.
  EXPECT_EQ(night->values[SP_EFFECT], -1) << "a night-only point starts no effect by day";
}

TEST_F(parent_tag_test, a_released_attachment_stops_its_effects_and_breaks_its_piece_away) {
  zvk_mover* m = lamp_building();
  ASSERT_NE(m, nullptr);
  const object_effect* glow = hosted_effect(m, 3);
  ASSERT_NE(glow, nullptr);
  // Counted before the release, so the case does not depend on an empty queue; the same number is
  // then the index of the new request.
  const int requests = destruction_queue_count();
  building_attachment_release(m, 0);
  EXPECT_EQ(m->level_state->script_points[0], nullptr) << "the record went back";
  EXPECT_EQ(glow->stop_level, 1) << "the effect attached at the piece stops";
  EXPECT_FALSE(m->shape->state->pieces[2].flags & PIECE_MARK_ATTACHMENT);
  ASSERT_EQ(destruction_queue_count(), requests + 1) << "a sub-piece request";
  const destruction_request* r = destruction_queue_at(requests);
  EXPECT_EQ(r->kind, DESTRUCTION_SUB_PIECES);
  EXPECT_EQ(r->target, m->handle);
  EXPECT_NE(m->level_state->script_points[2], nullptr) << "the other slot keeps its record";
  // The first release emptied the slot, so a repeat is harmless: it neither stops an effect nor
  // asks for the piece to break away again.
  building_attachment_release(m, 0);
  EXPECT_EQ(destruction_queue_count(), requests + 1) << "an empty slot releases nothing";
}

// The end of a point plays its death effect after the release, so the release does not stop it.
TEST_F(parent_tag_test, an_ended_point_plays_its_death_effect_after_the_release) {
  // Replaces the recording hook of the base fixture with the real release, which stops effects
  // attached at the piece. If the death effect were started before that release, it would be
  // stopped along with the glow and show stop level 1.
  zvk_mover_hooks_get().attachment_release = building_attachment_release;
  zvk_mover* m = lamp_building();
  ASSERT_NE(m, nullptr);
  script_point_end(m, 0);
  EXPECT_EQ(m->level_state->script_points[0], nullptr);
  const object_effect* death = hosted_effect(m, 9);
  ASSERT_NE(death, nullptr) << "the death effect";
  EXPECT_EQ(death->stop_level, -1) << "still playing";
  EXPECT_FALSE(death->looping);
}

}  // namespace
