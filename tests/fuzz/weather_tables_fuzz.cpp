// "weather.xtbl", "glass.xtbl" and "glares.xtbl": three texts in one input, each read by the game's
// reader, then every row looked at.
#include <string>

#include "base/xtbl.h"
#include "effects/ambient_weather.h"
#include "effects/glares.h"
#include "effects/glass.h"
#include "effects/weather.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

// Each of the three texts goes to the reader its position picks: 0 weather, 1 glass, 2 glares. The
// readers fill tables shared by the whole process, which the loops in run then go through by
// index. Wind, dust and glare state is reset before the reads and again after the loops, so the
// rows are looked at while they still stand.
void read_part(const fuzz_input& part, int which) {
  const std::string text(part.begin(), part.end());
  xml_node* table = xtbl_open_text(text.c_str());
  if (!table) return;
  if (which == 0) weather_table_read(table, "weather.xtbl");
  if (which == 1) glass_table_read(table, "glass.xtbl");
  if (which == 2) glare_table_read(table, "glares.xtbl");
  xtbl_close(table);
}

void run(const uint8_t* data, size_t size) {
  wind_reset();
  dust_settings_reset();
  glare_table_reset();
  const std::vector<fuzz_input> parts = fuzz_split(data, size, 3);
  // The second bound covers a split that gives fewer than three parts.
  for (int i = 0; i < 3 && i < static_cast<int>(parts.size()); ++i) read_part(parts[i], i);
  float colour[4];
  for (int i = 0; i < glass_info_count(); ++i) glass_piece_color(&glass_info_from_index(i)->bitmap, 1, colour);
  // The sum has no use as a number; it makes the loops read a field of every glare and wind range.
  float sum = 0.0f;
  for (int i = 0; i < glare_info_count(); ++i) sum += glare_info_from_index(i)->max_radius;
  for (int i = 0; i < wind_ranges().range_count; ++i) sum += wind_ranges().ranges[i].max_speed;
  (void)sum;
  wind_reset();
  dust_settings_reset();
  glare_table_reset();
}

void seeds(fuzz_seed_list& out) {
  out.push_back(fuzz_join({fuzz_source_file("content/weather.xtbl"), fuzz_source_file("content/glass.xtbl"),
                           fuzz_source_file("content/glares.xtbl")}));
}

}  // namespace

ZVK_FUZZ_TARGET(weather_tables, seeds, run, nullptr);
