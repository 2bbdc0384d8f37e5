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
