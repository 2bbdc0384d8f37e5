#pragma once
// Small fixture files written by the tests themselves into the test's temporary folder.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

// Writes `content` to a file named `name` in the temporary folder; returns its path.
inline std::string write_test_file(const std::string& name, const std::string& content) {
  std::string path = testing::TempDir() + name;
  FILE* file = fopen(path.c_str(), "wb");
  if (file) {
    fwrite(content.data(), 1, content.size(), file);
    fclose(file);
  }
  return path;
}

// Runs the test body inside the temporary folder, for readers that take bare file names.
struct scoped_temp_cwd {
  char saved[4096] = {};
  scoped_temp_cwd() {
    if (!getcwd(saved, sizeof saved)) saved[0] = 0;
    if (chdir(testing::TempDir().c_str()) != 0) ADD_FAILURE() << "cannot enter " << testing::TempDir();
  }
  ~scoped_temp_cwd() {
    if (saved[0] && chdir(saved) != 0) ADD_FAILURE() << "cannot return to " << saved;
  }
};
