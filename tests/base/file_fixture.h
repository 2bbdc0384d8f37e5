#pragma once
// A scratch folder for file-layer tests, removed at the end of the test.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

struct temp_folder {
  std::string path;

  temp_folder() {
    char pattern[] = "/tmp/zvk_test_XXXXXX";
    const char* made = mkdtemp(pattern);
    path = made ? made : "/tmp";
  }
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
