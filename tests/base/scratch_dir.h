#pragma once
// A fresh folder for one test's files, removed again when the test ends.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

struct scratch_dir {
  std::string path;  // ends in '/'

  scratch_dir() {
    std::string pattern = testing::TempDir() + "zvk_test_XXXXXX";
    EXPECT_NE(mkdtemp(pattern.data()), nullptr) << pattern;
    path = pattern + "/";
  }
  ~scratch_dir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;
};
