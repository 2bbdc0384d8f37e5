/*
 * Every test built on this fixture gets its own scratch directory, and derived tests use its
 * helpers to read back or damage the files stored there.
 */
#pragma once
// Points the local online service at a fresh folder for one test and puts it back afterwards.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/online.h"
#include "tests/base/scratch_dir.h"

class online_folder_test : public testing::Test {
 protected:
  void SetUp() override { online_set_folder(dir_.path.c_str()); }
  void TearDown() override {
    // A hook left by a test would otherwise reach the writes of the next one.
    online_set_write_hook(nullptr);
    online_set_folder(nullptr);
  }

  // Joins without a separator, so dir_.path has to end in one.
  std::string path(const char* name) const { return dir_.path + name; }

  std::vector<uint8_t> file_bytes(const char* name) const {
    std::error_code error;
    uintmax_t size = std::filesystem::file_size(path(name), error);
    // A file whose size cannot be read gives an empty vector, the same as an empty file.
    std::vector<uint8_t> bytes(error ? 0 : size);
    std::ifstream in(path(name), std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
  }

  void put_file(const char* name, const std::vector<uint8_t>& bytes) const {
    std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  scratch_dir dir_;
};
