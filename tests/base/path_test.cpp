/*
 * Checks the path helpers on fixed strings: splitting and replacing extensions, refusing unsafe
 * names, making lookup keys, matching patterns and creating folders below the home setting. Both
 * slash kinds count as separators throughout. Helpers that write into a buffer return false when
 * the result does not fit.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/path.h"
#include "file_fixture.h"

TEST(path, extension_and_filename_helpers) {
  struct row {
    const char* path;
    const char* extension;
    const char* filename;
    const char* stripped;
  };
  const row rows[] = {
      {"anims\\walk.anim", ".anim", "walk.anim", "anims\\walk"},
      {"a.b/c", "", "c", "a.b/c"},  // the dot is in a folder name
      {"name", "", "name", "name"},
      {"x.tar.gz", ".gz", "x.tar.gz", "x.tar"},
      {"dir\\", "", "", "dir\\"},
  };
  char buffer[64];
  for (const row& r : rows) {
    EXPECT_STREQ(path_get_extension(r.path), r.extension) << r.path;
    EXPECT_STREQ(path_get_filename(r.path), r.filename) << r.path;
    EXPECT_TRUE(path_strip_extension(buffer, sizeof buffer, r.path));
    EXPECT_STREQ(buffer, r.stripped) << r.path;
  }
  EXPECT_FALSE(path_strip_extension(buffer, 4, "abcdef.x"));
  // Four bytes hold three characters and the terminator: the cut text is still terminated although
  // the call failed.
  EXPECT_STREQ(buffer, "abc");
}

TEST(path, set_extension_replaces_keeps_and_bounds) {
  char buffer[16];
  EXPECT_TRUE(path_set_extension(buffer, sizeof buffer, "walk.rig", "anim", false));
  EXPECT_STREQ(buffer, "walk.anim");
  EXPECT_TRUE(path_set_extension(buffer, sizeof buffer, "walk", ".anim", false));
  EXPECT_STREQ(buffer, "walk.anim");
  // With the last argument true, an extension already present is kept.
  EXPECT_TRUE(path_set_extension(buffer, sizeof buffer, "walk.rig", "anim", true));
  EXPECT_STREQ(buffer, "walk.rig");
  // The name alone has 16 characters, which leaves no room even for its terminator.
  EXPECT_FALSE(path_set_extension(buffer, sizeof buffer, "a_long_name_here", "anim", false));
  EXPECT_FALSE(path_set_extension(buffer, 9, "walk", "anim", false));  // needs 10 with the terminator
}

TEST(path, safety_keys_patterns_and_platforms) {
  for (const char* bad : {"", "..\\x", "a/../b", "/etc/passwd", "\\x", "c:\\x", "a//b", "a\\", ".\\a", "a/.."}) {
    EXPECT_FALSE(path_is_safe_relative(bad)) << bad;
  }
  // Dots are refused only when they make up a whole component, as in ".." or "."; inside a longer
  // name they are fine.
  for (const char* good : {"a", "a\\b.txt", "A/B/c..d", "...x"}) EXPECT_TRUE(path_is_safe_relative(good)) << good;

  char a[32], b[32];
  path_make_key(a, sizeof a, "Dir/Sub\\File.TXT");
  path_make_key(b, sizeof b, "dir\\sub/file.txt");
  EXPECT_STREQ(a, b);
  EXPECT_FALSE(path_make_key(a, 4, "toolong"));

  EXPECT_TRUE(path_match_pattern("Walk.ANIM", "*.anim"));
  EXPECT_TRUE(path_match_pattern("a\\b.x", "a/*"));
  EXPECT_TRUE(path_match_pattern("abcabd", "*ab*d"));
  // A pattern has to match up to the end of the name, so .anim in the middle is not enough.
  EXPECT_FALSE(path_match_pattern("walk.anim.bak", "*.anim"));
  EXPECT_FALSE(path_match_pattern("x", "x?"));

  EXPECT_EQ(platform_index_by_name("PC"), 0);
  EXPECT_EQ(platform_index_by_name("xbox2"), 4);
  EXPECT_EQ(platform_index_by_name("wii"), -1);
}

TEST(path, documents_folders_are_created_under_the_home_setting) {
  temp_folder home;
  const char* old = getenv("ZVK_HOME");
  // Copied before the setenv call, which may invalidate the pointer that getenv returned.
  std::string saved = old ? old : "";
  setenv("ZVK_HOME", home.path.c_str(), 1);
  EXPECT_TRUE(documents_path_create_folders("<CSIDL_PERSONAL>\\Saves\\Slot1\\"));
  EXPECT_TRUE(std::filesystem::is_directory(home.path + "/Saves/Slot1"));
  home.put("file", "x");
  // A plain file stands where a folder is needed, so creation must fail.
  EXPECT_FALSE(documents_path_create_folders("<CSIDL_PERSONAL>\\file\\below"));
  // A variable that was not set before is removed again, not left as an empty string.
  if (old)
    setenv("ZVK_HOME", saved.c_str(), 1);
  else
    unsetenv("ZVK_HOME");
}
