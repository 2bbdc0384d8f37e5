/*
 * Feeds table_reader small table texts and checks the keywords, strings and error texts it yields.
 * The reader moves through the text as calls succeed, so the order of calls in a test matters and
 * each check depends on where the previous one stopped. Failures leave their message in
 * thread_scratch_text, which has to be read before another call replaces it.
 */
#include "base/table_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/mempool_virtual.h"
#include "base/message.h"
#include "tests/base/test_files.h"

namespace {

struct table_reader_fixture : testing::Test {
  // Declared before the reader so that it is destroyed after it: members go in reverse order, and
  // the reader was given the pool's address.
  virtual_mempool pool;
  table_reader reader;
  void SetUp() override {
    ASSERT_TRUE(pool.create("corx temp", 4096));
    reader.set_temp_pool(&pool);
  }
};

TEST(table_reader, open_needs_a_pool_that_holds_the_whole_file) {
  std::string path = write_test_file("menu.tbl", std::string(200, ' '));
  table_reader reader;
  EXPECT_EQ(reader.open(path.c_str()), -1);
  EXPECT_EQ(std::string(thread_scratch_text()),
            "Parse cannot open file " + path + ": Corx temp mempool was not assigned");
  // The file has 200 bytes and this pool 100, so opening fails on size this time.
  virtual_mempool small;
  ASSERT_TRUE(small.create("small", 100));
  reader.set_temp_pool(&small);
  EXPECT_EQ(reader.open(path.c_str()), -1);
  EXPECT_EQ(std::string(thread_scratch_text()),
            "Parse cannot open file " + path + ": Corx temp mempool not large enough");
  EXPECT_EQ(reader.open("/no/such/menu.tbl"), -1);
  EXPECT_FALSE(reader.is_open());
}

TEST_F(table_reader_fixture, reads_keywords_and_strings_across_comments_and_gives_the_text_back) {
  std::string path = write_test_file("debug_menu.tbl",
                                     "// developer menus\n"
                                     "$Menu: \"Levels\" /* the first\n menu */\n"
                                     "\t$item:\"Reload\"   \"reload here\"\r\n"
                                     "$ITEM: \"More\" $Goto: \"Other\"\n");
  size_t before = pool.used();
  ASSERT_EQ(reader.open(path.c_str()), 0);
  char text[32];
  // A keyword that does not match leaves the position alone, so $Menu: is still found next,
  // whatever its letter case.
  EXPECT_FALSE(reader.next_token("$Item:"));
  EXPECT_TRUE(reader.next_token("$menu:"));
  EXPECT_TRUE(reader.quoted_string(text, sizeof text));
  EXPECT_STREQ(text, "Levels");
  EXPECT_TRUE(reader.next_token("$Item:"));
  EXPECT_TRUE(reader.quoted_string(text, sizeof text));
  EXPECT_STREQ(text, "Reload");
  // The item's second string is still unread, and next_token does not skip over it to reach a
  // later keyword.
  EXPECT_FALSE(reader.next_token("$Goto:"));
  EXPECT_TRUE(reader.quoted_string(text, sizeof text));
  EXPECT_STREQ(text, "reload here");
  EXPECT_TRUE(reader.next_token("$Item:"));
  EXPECT_TRUE(reader.quoted_string(text, sizeof text));
  EXPECT_TRUE(reader.next_token("$Goto:"));
  EXPECT_TRUE(reader.quoted_string(text, sizeof text));
  EXPECT_STREQ(text, "Other");
  EXPECT_FALSE(reader.next_token("$Menu:"));
  EXPECT_TRUE(reader.at_end());
  reader.close();
  // Closing returns the pool to its earlier fill level, and the closed reader then matches
  // nothing.
  EXPECT_EQ(pool.used(), before);
  EXPECT_FALSE(reader.next_token("$Menu:"));
}

TEST_F(table_reader_fixture, reports_bad_strings) {
  ASSERT_EQ(reader.open_text("name \"open\n\"0123456789\" /* unclosed"), 0);
  char text[8] = "keep";
  // The text starts with a bare word, so the call fails without moving or touching the buffer.
  EXPECT_FALSE(reader.quoted_string(text, sizeof text));
  EXPECT_STREQ(thread_scratch_text(), "(text) (line 1): expected a string near \"name \"open\"");
  EXPECT_STREQ(text, "keep");
  EXPECT_TRUE(reader.next_token("name"));
  EXPECT_FALSE(reader.quoted_string(text, sizeof text));
  EXPECT_STREQ(thread_scratch_text(), "(text) (line 1): expected a string terminator near \"\"open\"");
  EXPECT_FALSE(reader.quoted_string(text, sizeof text));
  EXPECT_STREQ(thread_scratch_text(), "Not enough storage provided (8)\nfor parsed C string (len=10)");
  // Ten characters do not fit in 8 bytes: the call fails, yet the first 7 and a terminator are
  // stored and the whole string is passed over.
  EXPECT_STREQ(text, "0123456");
  // An unclosed comment runs to the end of the text.
  EXPECT_TRUE(reader.at_end());
  EXPECT_FALSE(reader.quoted_string(text, sizeof text));
  EXPECT_STREQ(thread_scratch_text(), "(text) (line 2): expected a string near \"\"");
}

}  // namespace
