#pragma once
// The audio library's tests: each case stands over the library started by the harness.

#include "tests/audio/audiolib_harness.h"

class audiolib_test : public testing::Test, public audiolib_harness {
 protected:
  void SetUp() override { harness_start(); }
  void TearDown() override { harness_stop(); }
};
