// "camera_shake.xtbl": the shakes read as the camera reads them, then each one found by name,
// started, evaluated over its graph and walked in table order.
#include <string>

#include "camera/camera_controller.h"
#include "camera/camera_shake.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

void seeds(fuzz_seed_list& out) { out.push_back(fuzz_source_file("content/camera_shake.xtbl")); }

void run(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  camera_record_clear();
  camera_shake_table_clear();
  camera_shake_read_text(text.c_str(), "fuzz");
  int walked = 0;
  for (const camera_shake* r = camera_shake_next_record(nullptr); r && walked <= CAMERA_SHAKE_CAPACITY;
       r = camera_shake_next_record(r), ++walked) {
    camera_shake_start(camera_shake_find(r->name), 100.0f);
    for (int frame = 0; frame < 4; ++frame) camera_shake_evaluate(0.25f);
    camera_shake_stop_all();
  }
  camera_shake_table_clear();
  camera_record_clear();
}

}  // namespace

ZVK_FUZZ_TARGET(camera_shake, seeds, run, nullptr);
