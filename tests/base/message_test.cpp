#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "base/message.h"

TEST(message_buffer, keeps_text_per_thread_and_truncates) {
  msg_set("main %d", 1);
  std::string other;
  std::thread t([&] {
    msg_set("worker");
    other = thread_scratch_text();
  });
  t.join();
  EXPECT_EQ(other, "worker");
  EXPECT_STREQ(thread_scratch_text(), "main 1");

  std::string longer(3000, 'x');
  msg_set("%s", longer.c_str());
  EXPECT_EQ(strlen(thread_scratch_text()), THREAD_MESSAGE_SIZE - 1);
}

// A reason that quotes the reason before it reads the old text whole ("npc_place: the pool is
// full", not "npc_place: npc_place: ..." or a garbled copy).
TEST(message_buffer, a_reason_may_quote_the_reason_before_it) {
  msg_set("100 \"npc\" objects is full");
  msg_set("npc_place: %s", thread_scratch_text());
  EXPECT_STREQ(thread_scratch_text(), "npc_place: 100 \"npc\" objects is full");
  msg_set("%s and %s", thread_scratch_text(), thread_scratch_text());
  EXPECT_STREQ(thread_scratch_text(),
               "npc_place: 100 \"npc\" objects is full and npc_place: 100 \"npc\" objects is full");
}

// The sanitizer build stops on a float converted to an integer it does not fit (a number from a
// table turned into milliseconds, say) instead of wrapping it.
TEST(sanitizer_build, a_float_that_does_not_fit_its_integer_stops_the_program) {
#if defined(__SANITIZE_ADDRESS__)
  volatile float huge = 1e30f;
  EXPECT_DEATH(
      {
        volatile int wrapped = static_cast<int>(huge);
        (void)wrapped;
      },
      "outside the range of representable");
#else
  GTEST_SKIP() << "not a sanitizer build";
#endif
}
