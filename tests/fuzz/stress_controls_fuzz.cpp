// "zvk_stress_controls.xtbl": the text read as the game reads it, then its entries looked up.
#include <string>

#include "base/message.h"
#include "base/xtbl.h"
#include "destruction/stress.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

void run(const uint8_t* data, size_t size) {
  debug_set_sink([](const char*) {});
  const std::string text(reinterpret_cast<const char*>(data), size);
  xml_node* table = xtbl_open_text(text.c_str());
  // Text that does not parse leaves table null, and the reader is still called with it, so its
  // null path runs too.
  stress_controls_read(table);
  if (table) xtbl_close(table);
  // The table is already closed here, so an entry still pointing into its nodes would be caught by
  // these lookups.
  stress_control_find("Default");
  const stress_control* current = stress_control_current();
  (void)current->objects_per_frame;
  stress_controls_read(nullptr);
  debug_set_sink(nullptr);
}

void seeds(fuzz_seed_list& out) {
  out.push_back(fuzz_source_file("content/zvk_stress_controls.xtbl"));
  // A row with no name and a negative count, the two cases a well-formed table would not show.
  const std::string unnamed =
      "<root><Table><Stress_Control><Objects_Per_Frame>-3</Objects_Per_Frame>"
      "</Stress_Control></Table></root>";
  out.push_back(fuzz_input(unnamed.begin(), unnamed.end()));
}

}  // namespace

ZVK_FUZZ_TARGET(stress_controls, seeds, run, nullptr);
