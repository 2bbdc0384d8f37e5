// The rationing queue: grants in bucket order within the frame's budget, waiting entries served
// before later newcomers of lower priority, ageing out, the full pool, and the path-request queue.
#include "ai/navigation/ai_queue.h"

#include <gtest/gtest.h>

#include <vector>

namespace ai_queue_cases {
namespace {

class ai_queue_test : public ::testing::Test {
 protected:
  void SetUp() override { ai_queue_init(&q_, AI_REPLAN_BUCKETS, AI_REPLAN_BUDGET); }
  ai_request_queue q_;
};

TEST_F(ai_queue_test, of_twelve_asking_in_one_frame_the_eight_first_in_bucket_order_are_granted) {
  // Twelve characters decide: priorities 1 and 2 alternate, then every one asks for its grant.
  for (object_handle h = 1; h <= 12; ++h) ASSERT_TRUE(ai_queue_request(&q_, h, h % 2 ? 1 : 2));
  std::vector<object_handle> granted;
  for (object_handle h = 1; h <= 12; ++h)
    if (ai_queue_grant(&q_, h)) granted.push_back(h);
  // Bucket 2 first (the six even handles), then the first two of bucket 1.
  EXPECT_EQ(granted, (std::vector<object_handle>{1, 2, 3, 4, 6, 8, 10, 12}));
  EXPECT_EQ(ai_queue_size(&q_), 4);
  // Next frame: the four waiting keep their places ahead of eight newcomers of lower priority,
  // even when the newcomers ask first.
  ai_queue_age(&q_);
  for (object_handle h : {5, 7, 9, 11}) ASSERT_TRUE(ai_queue_request(&q_, h, 1));
  for (object_handle h = 100; h < 108; ++h) ASSERT_TRUE(ai_queue_request(&q_, h, 0));
  EXPECT_EQ(ai_queue_position(&q_, 100), 4);
  int newcomers = 0;
  for (object_handle h = 100; h < 108; ++h) newcomers += ai_queue_grant(&q_, h) ? 1 : 0;
  for (object_handle h : {5, 7, 9, 11}) EXPECT_TRUE(ai_queue_grant(&q_, h)) << h;
  EXPECT_EQ(newcomers, 4);
  EXPECT_EQ(q_.granted, AI_REPLAN_BUDGET);
}

TEST_F(ai_queue_test, a_higher_priority_moves_an_entry_and_a_lower_one_keeps_its_place) {
  ai_queue_request(&q_, 1, 1);
  ai_queue_request(&q_, 2, 1);
  ai_queue_request(&q_, 1, 0);  // lower: stays in bucket 1, ahead of 2
  EXPECT_EQ(ai_queue_bucket_of(&q_, 1), 1);
  EXPECT_EQ(ai_queue_position(&q_, 1), 0);
  ai_queue_request(&q_, 2, 4);
  EXPECT_EQ(ai_queue_bucket_of(&q_, 2), 4);
  EXPECT_EQ(ai_queue_position(&q_, 2), 0);
  EXPECT_EQ(ai_queue_position(&q_, 1), 1);
  EXPECT_FALSE(ai_queue_request(&q_, 3, 5));  // outside the buckets
  EXPECT_FALSE(ai_queue_request(&q_, 3, -1));
  EXPECT_EQ(ai_queue_size(&q_), 2);
}

TEST_F(ai_queue_test, an_entry_not_renewed_for_three_frames_is_removed) {
  ai_queue_request(&q_, 1, 2);
  ai_queue_request(&q_, 2, 2);
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_EQ(ai_queue_bucket_of(&q_, 1), 2) << frame;
    ai_queue_request(&q_, 2, 2);  // renewed every frame
    ai_queue_age(&q_);
  }
  EXPECT_EQ(ai_queue_bucket_of(&q_, 1), -1);
  EXPECT_EQ(ai_queue_bucket_of(&q_, 2), 2);
}

TEST_F(ai_queue_test, a_full_queue_records_nothing_more_and_a_refused_newcomer_joins_the_lowest_bucket) {
  for (object_handle h = 0; h < AI_QUEUE_POOL_SIZE; ++h) ASSERT_TRUE(ai_queue_request(&q_, h, 3));
  EXPECT_FALSE(ai_queue_request(&q_, 1000, 4));
  EXPECT_FALSE(ai_queue_grant(&q_, 1000));
  EXPECT_EQ(ai_queue_size(&q_), AI_QUEUE_POOL_SIZE);
  EXPECT_EQ(ai_queue_bucket_of(&q_, 1000), -1);
  ai_queue_clear(&q_);
  for (object_handle h = 0; h < AI_REPLAN_BUDGET; ++h) ai_queue_request(&q_, h, 3);
  EXPECT_FALSE(ai_queue_grant(&q_, 1000));  // eight wait: refused, queued at bucket 0
  EXPECT_EQ(ai_queue_bucket_of(&q_, 1000), 0);
}

TEST_F(ai_queue_test, the_path_request_queue_grants_one_a_frame) {
  ai_request_queue paths;
  ai_queue_init(&paths, AI_PATH_REQUEST_BUCKETS, AI_PATH_REQUEST_BUDGET);
  EXPECT_TRUE(ai_queue_grant(&paths, 1));
  EXPECT_FALSE(ai_queue_grant(&paths, 2));
  EXPECT_FALSE(ai_queue_request(&paths, 3, 3));
  ai_queue_age(&paths);
  EXPECT_TRUE(ai_queue_grant(&paths, 2));
  EXPECT_EQ(ai_queue_size(&paths), 0);
}

}  // namespace
}  // namespace ai_queue_cases
