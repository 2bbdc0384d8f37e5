#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/tools/tool_run.h"

namespace {

void put(const std::string& path, size_t size) { std::ofstream(path, std::ios::binary) << std::string(size, 'x'); }

}  // namespace

TEST(zvktool_str2, create_pairs_the_sides_and_list_shows_them) {
  scratch_dir dir;
  put(dir.path + "rock.cchk_pc", 300);
  put(dir.path + "rock.gchk_pc", 120);
  put(dir.path + "town.zvkzone_pc", 64);
  put(dir.path + "lone.gterrain_pc", 10);
  std::string out = dir.path + "pack.str2_pc";
  tool_result made = run_command(tool_str2_main, {"create", out, dir.path + "rock.gchk_pc", dir.path + "rock.cchk_pc",
                                                  dir.path + "town.zvkzone_pc", dir.path + "lone.gterrain_pc"});
  ASSERT_EQ(made.code, 0) << made.output;
  tool_result listed = run_command(tool_str2_main, {"list", out});
  ASSERT_EQ(listed.code, 0) << listed.output;
  EXPECT_EQ(listed.output,
            "3 prims\n"
            "rock.cchk_pc type 2 cpu 300 gpu 120\n"
            "town.zvkzone_pc type 3 cpu 64 gpu 0\n"
            "lone.cterrain_pc type 4 cpu 0 gpu 10\n");

  std::ofstream(out, std::ios::binary | std::ios::in) << "JUNK";
  tool_result damaged = run_command(tool_str2_main, {"list", out});
  EXPECT_EQ(damaged.code, 1);
  EXPECT_EQ(damaged.err, "zvktool str2: " + out + ": not a stream container (wrong magic)\n");  // the file named once
}

TEST(zvktool_str2, manifest_groups_files_under_containers_and_list_reads_it_back) {
  scratch_dir dir;
  std::string out = dir.path + "houses.asm_pc";
  tool_result made = run_command(
      tool_str2_main, {"manifest", out, "house_a=15", "roof.cchk_pc", "moss.cqbm_pc:wait", "house_b=31", "x.zvkvp_pc"});
  ASSERT_EQ(made.code, 0) << made.output;
  tool_result listed = run_command(tool_str2_main, {"list", out});
  ASSERT_EQ(listed.code, 0) << listed.output;
  EXPECT_EQ(listed.output,
            "2 containers\n"
            "house_a category 15 flags 0\n"
            "  roof.cchk_pc type 2\n"
            "  moss.cqbm_pc type 1 wait\n"
            "house_b category 31 flags 0\n"
            "  x.zvkvp_pc type 16\n");

  const std::vector<std::string> bad[] = {
      {"manifest", out, "roof.cchk_pc"},            // a file before any container
      {"manifest", out, "a=15", "roof.gchk_pc"},    // GPU side
      {"manifest", out, "a=x", "roof.cchk_pc"},     // category not a number
      {"manifest", out, "a/b=15", "roof.cchk_pc"},  // folder in a name
      {"manifest", out, "a=255", "roof.cchk_pc"},   // category out of range
  };
  for (const std::vector<std::string>& args : bad) {
    tool_result r = run_command(tool_str2_main, args);
    EXPECT_EQ(r.code, 1) << args[2];
  }
  std::ofstream(out, std::ios::binary | std::ios::in) << "JUNK";
  tool_result damaged = run_command(tool_str2_main, {"list", out});
  EXPECT_EQ(damaged.code, 1);
  EXPECT_EQ(damaged.err, "zvktool str2: " + out + ": not a package manifest (entry 0)\n");
}

TEST(zvktool_str2, bad_input_and_bad_arguments_say_what_is_wrong) {
  scratch_dir dir;
  put(dir.path + "notes.txt", 5);
  put(dir.path + "a.cchk_pc", 5);
  struct run_case {
    std::vector<std::string> args;
    int code;
    std::string reason;
  } cases[] = {
      {{}, 2, "expected"},
      {{"create", dir.path + "x.str2_pc"}, 2, "expected"},
      {{"list"}, 2, "expected"},
      {{"create", dir.path + "x.str2_pc", dir.path + "notes.txt"},
       1,
       "notes.txt: unknown asset kind; the known extensions are .cpeg_pc .gpeg_pc, .cqbm_pc .gqbm_pc, .cchk_pc"},
      {{"create", dir.path + "x.str2_pc", dir.path + "missing.cchk_pc"}, 2, "missing.cchk_pc: no such file"},
      {{"create", dir.path + "x.str2_pc", dir.path + "a.cchk_pc", dir.path + "a.cchk_pc"}, 1, "given twice"},
      {{"list", dir.path + "missing.str2_pc"}, 2, "missing.str2_pc: no such file"},
      {{"list", dir.path}, 2, ": is a folder"},
  };
  for (const run_case& c : cases) {
    tool_result r = run_command(tool_str2_main, c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
  }
}
