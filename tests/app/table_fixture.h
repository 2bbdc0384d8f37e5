#pragma once
// Small tables written by the tests into a fresh data folder that the file layer reads.

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/content.h"
#include "base/cfile.h"
#include "base/packfile.h"
#include "tests/base/scratch_dir.h"

namespace table_test {

inline std::string table_text(const std::string& records) { return "<root><Table>" + records + "</Table></root>"; }

inline std::string tweak_text(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string records;
  for (const auto& [name, value] : entries)
    records += "<Tweak_Table_Entry><Name>" + name + "</Name><Value>" + value + "</Value></Tweak_Table_Entry>";
  return table_text(records);
}

// `items` records; item i is "ITEM_i" with Easy = scale, Medium = 2 scale, Hard = 3 scale,
// Insane = 4 scale (plus i / 100 so items differ).
inline std::string difficulty_text(int items, float scale) {
  std::string records;
  for (int i = 0; i < items; ++i) {
    char record[512];
    float d = static_cast<float>(i) / 100.0f;
    snprintf(record, sizeof(record),
             "<Difficulty><Name>ITEM_%d</Name><Easy>%g</Easy><Medium>%g</Medium><Hard>%g</Hard><Insane>%g</Insane>"
             "</Difficulty>",
             i, scale + d, 2 * scale + d, 3 * scale + d, 4 * scale + d);
    records += record;
  }
  return table_text(records);
}

// `rows` upgrades "upgrade_i", each with level 0 (free) and level 1 (`cost`, Value 1).
inline std::string upgrades_text(int rows, int cost, const std::string& extra_level_1 = "") {
  std::string records;
  for (int i = 0; i < rows; ++i) {
    records += "<Upgrade><Name>upgrade_" + std::to_string(i) + "</Name><Type>ability</Type><Levels>" +
               "<Level><Cost>0</Cost></Level><Level><Cost>" + std::to_string(cost) + "</Cost><Value>1</Value>" +
               (i == 0 ? extra_level_1 : "") + "</Level></Levels></Upgrade>";
  }
  return table_text(records);
}

// A scratch folder that the file layer searches; everything mounted is dropped at the end.
struct table_folder : scratch_dir {
  table_folder() { cf_init(path.c_str()); }
  ~table_folder() {
    content_packages_unmount();
    content_reset();
    packfile_shutdown();
    cf_shutdown();
  }
  std::string write(const std::string& name, const std::string& text) const {
    std::string file = path + name;
    FILE* out = fopen(file.c_str(), "wb");
    EXPECT_NE(out, nullptr) << file;
    if (out) {
      fwrite(text.data(), 1, text.size(), out);
      fclose(out);
    }
    return file;
  }
};

}  // namespace table_test
