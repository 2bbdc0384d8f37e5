#pragma once
// A scratch folder for tests that touch files, removed at the end of the test. The one place
// the tests make temporary folders.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

struct temp_folder {
  std::string path;

  temp_folder() {
    std::string pattern = testing::TempDir() + "zvk_test_XXXXXX";
    if (mkdtemp(pattern.data())) {
      path = pattern;
    } else {
      ADD_FAILURE() << "cannot make " << pattern;
      path = testing::TempDir() + "zvk_test_unmade";
    }
  }
  temp_folder(const temp_folder&) = delete;
  temp_folder& operator=(const temp_folder&) = delete;
  ~temp_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }

  // Writes `text` at `relative` ('/' separators), creating its folders.
  std::string put(const std::string& relative, const std::string& text) const {
    std::filesystem::path full = std::filesystem::path(path) / relative;
    std::error_code ignored;
    std::filesystem::create_directories(full.parent_path(), ignored);
    std::ofstream(full, std::ios::binary) << text;
    return full.string();
  }

  std::string get(const std::string& relative) const {
    std::ifstream in(std::filesystem::path(path) / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};
