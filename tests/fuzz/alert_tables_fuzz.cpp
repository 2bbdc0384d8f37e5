// "alert_level.xtbl" and "alert_value.xtbl": the text read as each table, then the level walk
// from every level over the bands it gave (it must settle) and every kind's gain looked up.
#include <string>

#include "ai/campaign/alert_events.h"
#include "ai/campaign/alert_level.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

void run(const uint8_t* data, size_t size) {
  debug_set_sink([](const char*) {});
  const std::string text(reinterpret_cast<const char*>(data), size);
  alert_level_reset_tables();
  alert_value_reset_tables();
  if (xml_node* table = xtbl_open_text(text.c_str())) {
    alert_level_table_read(table, "fuzz");
    alert_value_table_read(table, "fuzz");
    xtbl_close(table);
  }
  int levels = 0;
  for (int from = 0; from < ALERT_LEVEL_COUNT; ++from)
    for (int to = 0; to < ALERT_LEVEL_COUNT; ++to) levels += alert_level_walk(from, alert_level_info_get(to).max);
  float gain = 0.0f;
  for (int kind : {ALERT_KIND_HUMAN, ALERT_KIND_STRUCTURE, ALERT_KIND_VEHICLE})
    if (const alert_value_info* info = alert_value_info_of(kind)) gain += alert_gain_of_fraction(*info, 3, 0.5f);
  (void)levels;
  (void)gain;
  alert_level_reset_tables();
  alert_value_reset_tables();
  debug_set_sink(nullptr);
}

void seeds(fuzz_seed_list& out) {
  out.push_back(fuzz_source_file("content/alert_level.xtbl"));
  out.push_back(fuzz_source_file("content/alert_value.xtbl"));
  // Overlapping bands (refused) and a table cut short inside a level.
  out.push_back(fuzz_bytes(
      "<root><Table><GameStateData><SolidYellowMin>100</SolidYellowMin><SolidYellowMax>350</SolidYellowMax>"
      "<SolidOrangeMin>300</SolidOrangeMin><SolidOrangeMax>400</SolidOrangeMax></GameStateData></Table></root>"));
  out.push_back(
      fuzz_bytes("<root><Table><GameStateData><SolidYellowMin>x</SolidYellowMin><DecayRateGreen>-4"
                 "</DecayRateGreen></GameStateData><alert_values><Name>vehicle</Name>"
                 "<importance_mul_low>-1</importance_mul_low></alert_values></Table></root>"));
}

}  // namespace

ZVK_FUZZ_TARGET(alert_tables, seeds, run, nullptr);
