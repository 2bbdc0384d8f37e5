/*
 * Calls the hash command directly with tables of arguments and checks its exit code and both
 * streams: a good call prints one decimal number and a newline, a bad one prints only a reason on
 * stderr and exits with 2.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/tool_run.h"

namespace {

// 0xdeadbeef and 3735928559 are the same seed, so name_crc and crc_string must agree on "abc". An
// empty string gives the seed back, as 1234 shows.
TEST(zvktool_hash, prints_each_kind_in_decimal) {
  struct {
    std::vector<std::string> args;
    uint32_t expected;
  } cases[] = {
      {{"name_crc", "123456789"}, 771566984u},          {{"name_crc", "123456789", "0"}, 771566984u},
      {{"name_crc", "HELLO_world"}, 2629377917u},  // the same as "hello_world"
      {{"name_crc", "abc", "0xdeadbeef"}, 3136967664u}, {{"name_crc", "", "1234"}, 1234u},
      {{"crc_string", "Hello World"}, 563085498u},      {{"crc_string", "abc", "3735928559"}, 3136967664u},
      {{"stri_hash", "OBJECT"}, 2746108079u},           {{"string_hash", "Chunk_Name", "352"}, 35u},
      {{"uint_hash", "12345", "7280"}, 3372u},          {{"uint_hash", "0xffffffff", "7280"}, 538u},
      {{"hash_uint", "12345", "9216"}, 1568u},          {{"uint64_hash", "0x123456789abcdef0", "7280"}, 2570u},
  };
  for (const auto& c : cases) {
    tool_result r = run_command(tool_hash_main, c.args);
    // The message reads args[1], so every row here needs at least two arguments. The table of bad
    // calls has shorter rows and prints stderr instead.
    EXPECT_EQ(r.code, 0) << c.args[1];
    EXPECT_EQ(r.out, std::to_string(c.expected) + "\n") << c.args[1];
  }
}

// The big numbers are the first that don't fit: 4294967296 is 2^32 for a 32-bit seed, and
// 18446744073709551616 is 2^64 for a 64-bit key.
TEST(zvktool_hash, bad_arguments_exit_2_and_say_why) {
  struct {
    std::vector<std::string> args;
    const char* reason;
  } cases[] = {
      {{}, "expected"},
      {{"name_crc"}, "expected"},
      {{"no_such_kind", "abc"}, "unknown KIND"},
      {{"name_crc", "abc", "1", "2"}, "expected"},
      {{"name_crc", "abc", "4294967296"}, "SEED"},
      {{"string_hash", "abc", "0"}, "N must be"},
      {{"uint_hash", "12x", "7280"}, "KEY must be"},
      {{"uint64_hash", "18446744073709551616", "10"}, "KEY must be"},
  };
  for (const auto& c : cases) {
    tool_result r = run_command(tool_hash_main, c.args);
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
  }
}

}  // namespace
