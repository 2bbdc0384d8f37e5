// A refused or failing zvktool run leaves no file at its outputs: each output is written beside
// its target under a temporary name and renamed only when whole.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/tools/tool_run.h"
#include "tools/png_image.h"

namespace {

constexpr const char* DEMO_TTF = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::set<std::string> folder_names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) names.insert(entry.path().string());
  return names;
}

// Runs the tool with file writes limited to `limit` bytes (a disk that fills up); 0: no limit.
int run_with_write_limit(std::vector<std::string> args, rlim_t limit) {
  if (limit == 0) return run_tool(args).code;
  args.insert(args.begin(), "zvktool");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = {limit, saved.rlim_max};
  sighandler_t old = signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  int code = zvktool_run(static_cast<int>(argv.size()), argv.data());
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, old);
  return code;
}

TEST(zvktool_outputs, a_refused_or_failing_run_leaves_no_output) {
  scratch_dir dir;
  const std::string& d = dir.path;
  rgba_image image;
  image.width = image.height = 64;
  for (uint32_t i = 0; i < 64 * 64; ++i) image.pixels.insert(image.pixels.end(), {uint8_t(i), uint8_t(i >> 4), 7, 255});
  ASSERT_TRUE(png_write((d + "crate.png").c_str(), image));
  image.pixels[3] = 100;  // translucent: not exact in R5G6B5
  ASSERT_TRUE(png_write((d + "glass.png").c_str(), image));
  std::filesystem::create_directories(d + "src");
  std::filesystem::create_directories(d + "twice");
  std::ofstream(d + "src/big.bin", std::ios::binary) << std::string(50000, 'b');
  std::ofstream(d + "twice/Same.txt") << "1";
  std::ofstream(d + "twice/same.txt") << "2";
  std::ofstream(d + "rock.cchk_pc", std::ios::binary) << std::string(50000, 'r');
  std::ofstream(d + "notes.txt") << "n";

  struct {
    std::vector<std::string> args;
    std::vector<std::string> outputs;
    rlim_t write_limit;
  } cases[] = {
      {{"pack", "create", d + "a.qpf_pc", d + "twice"}, {"a.qpf_pc"}, 0},  // two names that differ only in case
      {{"pack", "create", d + "a.qpf_pc", d + "src"}, {"a.qpf_pc"}, 4096},
      {{"peg", "create", d + "p.cpeg_pc", d + "p.gpeg_pc", d + "crate.png", d + "notes.txt"},
       {"p.cpeg_pc", "p.gpeg_pc"},
       0},
      {{"peg", "create", "--format", "403", d + "p.cpeg_pc", d + "p.gpeg_pc", d + "glass.png"},
       {"p.cpeg_pc", "p.gpeg_pc"},
       0},
      {{"peg", "create", d + "p.cpeg_pc", d + "p.gpeg_pc", d + "crate.png"}, {"p.cpeg_pc", "p.gpeg_pc"}, 4096},
      {{"font", "create", d + "f", d + "notes.txt", "16"}, {"f.font_pc", "f.cpeg_pc", "f.gpeg_pc"}, 0},
      {{"font", "create", d + "f", DEMO_TTF, "16"}, {"f.font_pc", "f.cpeg_pc", "f.gpeg_pc"}, 4096},
      {{"str2", "create", d + "s.str2_pc", d + "rock.cchk_pc", d + "notes.txt"}, {"s.str2_pc"}, 0},
      {{"str2", "create", d + "s.str2_pc", d + "rock.cchk_pc"}, {"s.str2_pc"}, 4096},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back() + (c.write_limit ? " (disk full)" : ""));
    std::set<std::string> before = folder_names(d);
    EXPECT_EQ(run_with_write_limit(c.args, c.write_limit), 1);
    for (const std::string& output : c.outputs) EXPECT_FALSE(std::filesystem::exists(d + output)) << output;
    EXPECT_EQ(folder_names(d), before);  // no temporary file is left behind either
  }
  // The same runs without the limit write every output.
  for (int i : {1, 4, 6, 8}) {
    EXPECT_EQ(run_with_write_limit(cases[i].args, 0), 0) << cases[i].args[0];
    for (const std::string& output : cases[i].outputs) EXPECT_TRUE(std::filesystem::exists(d + output)) << output;
  }
}

// An output that exists as a pipe (or a link to one) is refused, whether named on the command line
// or made from another output's name, and stays what it was: renaming over it would replace it.
TEST(zvktool_outputs, an_output_that_is_not_a_regular_file_is_refused_and_left_in_place) {
  scratch_dir dir;
  const std::string& d = dir.path;
  std::ofstream(d + "rock.cchk_pc", std::ios::binary) << std::string(100, 'r');
  ASSERT_EQ(mkfifo((d + "pipe").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((d + "f.cpeg_pc").c_str(), 0600), 0);
  ASSERT_EQ(symlink((d + "pipe").c_str(), (d + "link").c_str()), 0);
  struct {
    std::vector<std::string> args;
    std::string refused;
  } cases[] = {
      {{"str2", "create", d + "pipe", d + "rock.cchk_pc"}, d + "pipe"},
      {{"str2", "create", d + "link", d + "rock.cchk_pc"}, d + "link"},
      {{"font", "create", d + "f", DEMO_TTF, "16"}, d + "f.cpeg_pc"},  // the texture named after the font
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refused);
    const std::set<std::string> before = folder_names(d);
    const tool_result r = run_tool(c.args);
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.err.find(c.refused + ": is not a regular file"), std::string::npos) << r.err;
    EXPECT_EQ(folder_names(d), before);
    EXPECT_TRUE(std::filesystem::is_fifo(c.refused)) << "replaced";
  }
}

}  // namespace
