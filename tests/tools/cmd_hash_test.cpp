#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

#include "base/hash.h"
#include "tests/build_paths.h"

namespace {

struct tool_result {
  int code = -1;
  std::string out;
};

// Runs `zvktool hash ARGS` and collects its standard output and exit code.
tool_result run_hash(const std::string& args) {
  tool_result r;
  std::string cmd = build_paths::tool_path() + " hash " + args + " 2>/dev/null";
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return r;
  char chunk[256];
  size_t n;
  while ((n = fread(chunk, 1, sizeof(chunk), pipe)) > 0) r.out.append(chunk, n);
  int status = pclose(pipe);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace

TEST(zvktool_hash, prints_each_kind_in_decimal) {
  struct {
    const char* args;
    uint32_t expected;
  } cases[] = {
      {"name_crc 123456789", 771566984u},
      {"name_crc 123456789 0", 771566984u},
      {"name_crc HELLO_world", name_crc("hello_world")},
      {"name_crc abc 0xdeadbeef", 3136967664u},
      {"name_crc '' 1234", 1234u},
      {"crc_string 'Hello World'", 563085498u},
      {"crc_string abc 3735928559", 3136967664u},
      {"stri_hash OBJECT", 2746108079u},
      {"string_hash Chunk_Name 352", 35u},
      {"uint_hash 12345 7280", 3372u},
      {"uint_hash 0xffffffff 7280", 538u},
      {"hash_uint 12345 9216", 1568u},
      {"uint64_hash 0x123456789abcdef0 7280", 2570u},
  };
  for (const auto& c : cases) {
    tool_result r = run_hash(c.args);
    EXPECT_EQ(r.code, 0) << c.args;
    EXPECT_EQ(r.out, std::to_string(c.expected) + "\n") << c.args;
  }
}

TEST(zvktool_hash, bad_arguments_exit_2_with_nothing_printed) {
  const char* bad[] = {
      "",                          // no kind
      "name_crc",                  // no text
      "no_such_kind abc",          // unknown kind
      "name_crc abc 1 2",          // too many
      "name_crc abc 4294967296",   // seed out of range
      "string_hash abc 0",         // empty table
      "uint_hash 12x 7280",        // not a number
      "uint64_hash 18446744073709551616 10",  // key out of range
  };
  for (const char* args : bad) {
    tool_result r = run_hash(args);
    EXPECT_EQ(r.code, 2) << args;
    EXPECT_EQ(r.out, "") << args;
  }
}
