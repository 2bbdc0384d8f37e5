#pragma once
// Animation table fixtures: small tables written into the test's own folder, and the tables
// emptied around each test.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/message.h"
#include "characters/anim/anim_files_table.h"
#include "characters/anim/anim_tables.h"
#include "tests/base/test_files.h"

// Writes `records` inside "<root><Table>...</Table></root>" as the file `name`.
inline void write_anim_table(const std::string& name, const std::string& records) {
  write_test_file(name, "<root><Table>" + records + "</Table></root>");
}

// One "Anim_file" record of the file table; `extra` goes inside the record.
inline std::string anim_file_record(const std::string& path, const std::string& extra = "") {
  return "<Anim_file><Animation><Filename>" + path + "</Filename></Animation><Triggers/>" + extra + "</Anim_file>";
}

inline std::string anim_files_table(const std::string& records) {
  return "<Files><Anim_files>" + records + "</Anim_files></Files>";
}

// An "Animation"/"Filename" field.
inline std::string anim_field(const std::string& path) {
  return "<Animation><Filename>" + path + "</Filename></Animation>";
}

// Every test starts in its own folder with empty tables.
class anim_tables_test : public testing::Test {
 protected:
  void SetUp() override {
    remove_tables();
    anim_set_tables_clear();
    anim_ext_clear();
    anim_tables_init();
    for (const char* name :
         {"anim_groups.xtbl", "anim_transitions.xtbl", "anim_set_filenames.xtbl", "anim_blend_trees.xtbl"})
      write_anim_table(name, "");
    write_anim_table("anim_files.xtbl", anim_files_table(""));
    msg_clear();
  }
  // Removes every table of the test's folder.
  static void remove_tables() {
    for (const auto& entry : std::filesystem::directory_iterator(test_folder())) std::filesystem::remove(entry.path());
  }
  void TearDown() override {
    anim_set_tables_clear();
    anim_ext_clear();
  }
  scoped_temp_cwd in_folder_;
};
