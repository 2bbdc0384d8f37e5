#pragma once
// A fresh folder for one test's files (path ends in '/'), removed again when the test ends.

#include <string>

#include "tests/base/file_fixture.h"

struct scratch_dir {
  temp_folder folder;
  std::string path = folder.path + "/";

  scratch_dir() = default;
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;
};
