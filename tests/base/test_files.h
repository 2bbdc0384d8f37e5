#pragma once
// Small fixture files written by the tests themselves, into a folder of this test process's own
// (tests of several builds may run side by side).

#include <gtest/gtest.h>

#include "base/cfile.h"
#include "tests/base/file_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// The process's own fixture folder, made on first use (ends with '/'), removed at exit.
inline const std::string& test_folder() {
  static const temp_folder folder;
  static const std::string path = folder.path + "/";
  return path;
}

// Writes `content` to a file named `name` in the fixture folder; returns its path.
inline std::string write_test_file(const std::string& name, const std::string& content) {
  std::string path = test_folder() + name;
  FILE* file = fopen(path.c_str(), "wb");
  if (file) {
    fwrite(content.data(), 1, content.size(), file);
    fclose(file);
  }
  return path;
}

// Runs the test body inside the fixture folder, for readers that take bare file names.
struct scoped_temp_cwd {
  char saved[4096] = {};
  // Relative table names are looked up in the data folder, so it is the test folder too.
  scoped_temp_cwd() {
    if (!getcwd(saved, sizeof saved)) saved[0] = 0;
    if (chdir(test_folder().c_str()) != 0) ADD_FAILURE() << "cannot enter " << test_folder();
    cf_init(test_folder().c_str());
  }
  ~scoped_temp_cwd() {
    cf_shutdown();
    if (saved[0] && chdir(saved) != 0) ADD_FAILURE() << "cannot return to " << saved;
  }
};
