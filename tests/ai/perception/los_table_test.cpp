// The object-pair line-of-sight table: one request per unordered pair, promotion, the cached
// result's staleness, and the rays a frame.
#include "ai/perception/los_table.h"

#include <gtest/gtest.h>

#include "ai/reactions/stimulus_reactions.h"
#include "characters/ai_services.h"
#include "tests/ai/awareness_fixture.h"

namespace los_table_cases {
namespace {

using awareness_testing::advance_ms;
using awareness_testing::awareness_test;

// Follows one pair from two requests through the frame's processing to the cached result, then
// checks that a cancelled request leaves no record behind.
TEST_F(awareness_test, two_characters_asking_about_each_other_share_one_request_and_one_ray) {
  npc* a = thinker();
  npc* b = thinker({0.0f, 0.0f, 10.0f}, "ally");
  ASSERT_TRUE(ai_los_request(a->handle, b->handle, AI_LOS_LOW));
  ASSERT_TRUE(ai_los_request(b->handle, a->handle, AI_LOS_HIGH));
  ai_los_request_record r;
  ASSERT_TRUE(ai_los_request_find(b->handle, a->handle, &r));
  EXPECT_EQ(ai_los_requests_used(), 1);
  // Each side of the pair has its own bit in wants, so 1 and 2 together give 3, whichever order
  // the handles were passed in.
  EXPECT_EQ(r.wants, 3);
  EXPECT_EQ(r.priority, AI_LOS_HIGH) << "raised to the higher priority";
  ai_sight_reactions_seen() = ai_sight_reaction_log{};
  // The ray counter keeps running, so the test compares it with a value taken just before the
  // frame.
  const int64_t rays = ai_los_rays_cast();
  EXPECT_EQ(ai_los_frame_process(), 1);
  EXPECT_EQ(ai_los_rays_cast(), rays + 1);
  EXPECT_EQ(ai_sight_reactions_seen().calls, 2) << "each asker gets its reaction";
  // Processing takes the request out of the table; what remains is the cached result read below.
  EXPECT_EQ(ai_los_requests_used(), 0);
  ai_los_result result;
  ASSERT_TRUE(ai_los_result_find(a->handle, b->handle, &result));
  EXPECT_TRUE(result.flags & 1) << "no physics world: nothing in the way";
  vector3 where;
  ASSERT_TRUE(ai_los_result_position(b->handle, a->handle, &where));
  // The result is shared by the pair but the position is not: the first handle names the character
  // whose place is wanted, here b.
  EXPECT_FLOAT_EQ(where.z, b->position.z);
  // Cancelling the only bit frees a request.
  ASSERT_TRUE(ai_los_request(a->handle, b->handle, AI_LOS_HIGH));
  // Only a asked this time, so clearing its bit leaves nobody waiting and the record goes. The
  // second cancel finds nothing and returns false.
  EXPECT_TRUE(ai_los_cancel(a->handle, b->handle));
  EXPECT_EQ(ai_los_requests_used(), 0);
  EXPECT_FALSE(ai_los_cancel(a->handle, b->handle));
}

// Plain numbers serve as handles, since asking, promoting and finding work on the table without
// looking up a character. The wait is 1999 ms at the first check and 2000 ms at the second.
TEST_F(awareness_test, a_low_priority_request_waiting_two_seconds_moves_up) {
  ASSERT_TRUE(ai_los_request(0x10, 0x20, AI_LOS_LOW));
  advance_ms(1999);
  ai_los_requests_promote();
  ai_los_request_record r;
  ASSERT_TRUE(ai_los_request_find(0x10, 0x20, &r));
  EXPECT_EQ(r.priority, AI_LOS_LOW);
  advance_ms(1);
  ai_los_requests_promote();
  ASSERT_TRUE(ai_los_request_find(0x20, 0x10, &r));
  EXPECT_EQ(r.priority, AI_LOS_HIGH);
  // Asked again at low priority, it stays high.
  ASSERT_TRUE(ai_los_request(0x20, 0x10, AI_LOS_LOW));
  ASSERT_TRUE(ai_los_request_find(0x20, 0x10, &r));
  EXPECT_EQ(r.priority, AI_LOS_HIGH);
  // The repeated request came from the other side of the pair, so it added the second bit to the
  // same record.
  EXPECT_EQ(r.wants, 3);
}

TEST_F(awareness_test, a_cached_result_lasts_while_both_keep_their_place_and_stance) {
  npc* a = thinker();
  npc* b = thinker({0.0f, 0.0f, 10.0f}, "ally");
  struct row {
    const char* name;
    void (*change)(npc* b);
    bool kept;
  };
  const row rows[] = {
      {"a 1.9 m step", [](npc* h) { h->position.x += 1.9f; }, true},
      {"a 2.1 m step", [](npc* h) { h->position.x += 2.1f; }, false},
      {"a crouch", [](npc* h) { h->posture = 1; }, false},
      {"into cover", [](npc* h) { h->movement_state = HUMAN_ACTION_STATE_COVER; }, false},
  };
  // Every row starts from a fresh result and changes only b. The two steps lie on either side of a
  // 2 m limit, while a change of posture or movement state drops the result without any step.
  for (const row& r : rows) {
    const vector3 start = b->position;
    ai_los_request(a->handle, b->handle, AI_LOS_HIGH);
    ASSERT_EQ(ai_los_frame_process(), 1) << r.name;
    const int movement = b->movement_state;
    r.change(b);
    // Well under the 3000 ms lifetime, so a result that goes missing here was dropped for the
    // change and not for its age.
    advance_ms(500);
    ai_los_results_age();
    EXPECT_EQ(ai_los_result_find(a->handle, b->handle, nullptr), r.kept) << r.name;
    // Undoes the change and empties the tables, so that no row inherits a moved character or an
    // old result.
    b->position = start;
    b->posture = 0;
    b->movement_state = movement;
    ai_los_tables_clear();
  }
  ai_los_request(a->handle, b->handle, AI_LOS_HIGH);
  ai_los_frame_process();
  // Six steps of 500 ms make exactly 3000 ms, which is still kept; the seventh, at 3500 ms, goes
  // over the limit.
  for (int i = 0; i < 6; ++i) {
    advance_ms(500);
    ai_los_results_age();
  }
  EXPECT_TRUE(ai_los_result_find(a->handle, b->handle, nullptr)) << "3000 ms";
  advance_ms(500);
  ai_los_results_age();
  EXPECT_FALSE(ai_los_result_find(a->handle, b->handle, nullptr)) << "older than 3000 ms";
}

TEST_F(awareness_test, the_rays_a_frame_follow_the_queue_length_between_three_and_eight) {
  struct row {
    int queued;
    int processed;
  };
  // The long queue stops at 8, ten requests get the minimum of 3, forty fall between with 5, and
  // two can give no more than 2.
  for (const row& r : {row{400, 8}, row{10, 3}, row{40, 5}, row{2, 2}}) {
    // The two handle ranges do not overlap for these counts, so each request is a new pair and
    // takes its own record. The priority alternates between 0 and 1.
    for (int i = 0; i < r.queued; ++i) ASSERT_TRUE(ai_los_request(0x1000 + i, 0x9000 + i, i % 2));
    EXPECT_EQ(ai_los_frame_process(), r.processed) << r.queued;
    EXPECT_EQ(ai_los_requests_used(), r.queued - r.processed);
    ai_los_tables_clear();
  }
  for (int i = 0; i < AI_LOS_REQUESTS; ++i) ASSERT_TRUE(ai_los_request(0x1000 + i, 0x9000 + i, AI_LOS_LOW));
  // A new pair is refused when every record is taken; the caller gets false.
  EXPECT_FALSE(ai_los_request(0x5000, 0x6000, AI_LOS_LOW)) << "full";
}

// The filter answers true for an object that blocks the ray and false for one the ray passes
// through.
TEST_F(awareness_test, the_ray_filter_passes_humans_items_turrets_and_the_two_vehicles) {
  npc* a = thinker();
  npc* b = thinker({0.0f, 0.0f, 10.0f}, "ally");
  npc* other = make_npc({5.0f, 0.0f, 0.0f});
  ai_los_ray_context context{{ai_los_ignore_set(a), ai_los_ignore_set(b)}};
  EXPECT_FALSE(ai_los_ray_filter(other, &context)) << "a human";
  EXPECT_FALSE(ai_los_ray_filter(nullptr, &context)) << "no object";
  // Only the type field is changed to make this human count as a zone object, and it is put back
  // at the end, before the fixture tears the character down.
  object* zone_like = other;
  const uint8_t type = zone_like->type;
  zone_like->type = OBJECT_TYPE_ZONE;
  EXPECT_TRUE(ai_los_ray_filter(zone_like, &context)) << "the zone object's terrain blocks";
  // The same object that blocked a moment ago now passes, so the vehicle test outranks the zone
  // test.
  context.sides[1].vehicle = zone_like;
  EXPECT_FALSE(ai_los_ray_filter(zone_like, &context)) << "the vehicle of either side";
  zone_like->type = type;
}

// Sensing takes two passes: the first only files a request, the frame's processing answers it, and
// the second reads the cached answer and writes the facts from which the target is chosen.
TEST_F(awareness_test, a_hostile_in_view_is_located_once_the_pair_table_answers) {
  ai_reaction_listeners_fill(&character_ai_services_get());
  npc* n = thinker();                                  // Korid, facing +z
  npc* enemy = make_npc({0.0f, 0.0f, 15.0f}, "ally");  // VIZ, in view
  enemy->human_flags[1] |= HUMAN_F1_ACTIVE;
  ai_sense_characters(aw(n));
  EXPECT_EQ(ai_awareness_count(aw(n), AI_AW_ENEMY_LOCATION), 0) << "the line is asked for, not known yet";
  ai_los_request_record r;
  ASSERT_TRUE(ai_los_request_find(n->handle, enemy->handle, &r));
  EXPECT_EQ(ai_los_frame_process(), 1);
  ai_sense_characters(aw(n));
  EXPECT_NE(ai_awareness_find_entry(aw(n), enemy->handle, AI_AW_ENEMY_EXISTS), nullptr);
  EXPECT_NE(ai_awareness_find_entry(aw(n), enemy->handle, AI_AW_ENEMY_LOCATION), nullptr);
  ai_select_target(aw(n));
  EXPECT_EQ(n->status.target, enemy->handle);
  ai_awareness_forget_combat(aw(n));
  // Installs an empty set of reactions, so that later tests do not run with the ones used here.
  ai_sight_reactions_install({});
}

}  // namespace
}  // namespace los_table_cases
