// "aim_drift.xtbl", "weapon_firing_patterns.xtbl" and "weapons.xtbl": the first byte chooses the
// table, the rest is read as the game reads it (aim drift: fresh, package and reload; patterns:
// base and package, then every query; weapons: base, package, the multiplayer pass and its undoing,
// then the look-ups).
#include <memory>
#include <string>

#include "app/table_check.h"
#include "base/message.h"
#include "base/xtbl.h"
#include "tests/fuzz/fuzz_target.h"
#include "weapons/aim_drift.h"
#include "weapons/firing_patterns.h"
#include "weapons/weapon_table.h"

namespace {

// The first byte of an input, taken modulo KIND_COUNT, picks one of three table readers, and the
// rest is parsed once as text. Each reader function makes its own table on the heap and reads that
// one parse into it several times, so later reads work over rows left by earlier ones. The rows
// are then looked up by their own names, and the parse is closed after the table is gone.
enum table_kind : uint8_t { AIM_DRIFT = 0, FIRING_PATTERNS = 1, WEAPONS = 2, KIND_COUNT = 3 };

// The table is not cleared between the three kinds of load, so the package and reload reads find
// the rows of the fresh one.
void run_aim_drift(const xml_node* parsed) {
  auto table = std::make_unique<aim_drift_table>();
  for (aim_drift_load_kind kind : {AIM_DRIFT_FRESH, AIM_DRIFT_PACKAGE, AIM_DRIFT_RELOAD}) {
    table_problems problems{"aim drift table", "fuzz"};
    aim_drift_read(*table, parsed, kind, problems);
  }
  for (int i = 0; i < table->count; ++i) aim_drift_table_find(*table, table->rows[i].name);
}

void run_firing_patterns(const xml_node* parsed) {
  auto table = std::make_unique<firing_pattern_table>();
  firing_pattern_table_clear(*table);
  // The second pass reads the same patterns over the first, so every name it brings has been seen
  // before.
  for (int pass = 0; pass < 2; ++pass) {
    table_problems problems{"firing pattern table", "fuzz"};
    firing_pattern_read(*table, parsed, problems);
  }
  for (int i = 0; i < table->count; ++i) {
    const firing_pattern* p = firing_pattern_table_find(*table, table->rows[i].name);
    // The values lie below, on, within and far above the range 0 to 1, so both ends of a pattern's
    // control points are passed.
    for (float x : {-1.0f, 0.0f, 0.3f, 1.0f, 1e9f}) {
      firing_pattern_burst_size(p, x);
      firing_pattern_max_burst_size(p, x);
      firing_pattern_burst_interval(p, x);
      firing_pattern_min_range_for_ammo(p, x);
    }
    firing_pattern_longest_interval(p);
  }
}

void run_weapons(const xml_node* parsed) {
  auto table = std::make_unique<weapon_table>();
  weapon_table_clear(*table);
  // The table is cleared once, before both rounds: with five passes a round it takes ten reads,
  // and the round with checking off starts on the rows of the first.
  for (bool checking : {true, false}) {
    table->checking = checking;
    // The first two passes differ in the index, -1 and then 3. The last three keep -1 and vary the
    // flags: both set, the second alone, the first alone.
    for (weapon_load_pass pass :
         {weapon_load_pass{-1, false, false}, weapon_load_pass{3, false, false}, weapon_load_pass{-1, true, true},
          weapon_load_pass{-1, false, true}, weapon_load_pass{-1, true, false}}) {
      table_problems problems{"weapon table", "fuzz"};
      weapon_table_read(*table, parsed, pass, problems);
    }
  }
  for (int i = 0; i < table->count; ++i) weapon_table_find(*table, table->rows[i].name);
}

void run(const uint8_t* data, size_t size) {
  // An empty input has no byte to choose by, and size - 1 would wrap round.
  if (size == 0) return;
  debug_set_sink([](const char*) {});
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (xml_node* parsed = xtbl_open_text(text.c_str())) {
    // Any byte gives a valid kind: 5 % 3 is 2, which falls to the default, the weapons.
    switch (data[0] % KIND_COUNT) {
      case AIM_DRIFT: run_aim_drift(parsed); break;
      case FIRING_PATTERNS: run_firing_patterns(parsed); break;
      default: run_weapons(parsed); break;
    }
    xtbl_close(parsed);
  }
  debug_set_sink(nullptr);
}

// The kind goes in front of the file's bytes, where run looks for it.
fuzz_input seed(uint8_t kind, const char* file) {
  const fuzz_input body = fuzz_source_file(file);
  return fuzz_prefixed({kind}, body.data(), body.size());
}

fuzz_input seed_text(uint8_t kind, const std::string& text) {
  return fuzz_prefixed({kind}, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void seeds(fuzz_seed_list& out) {
  out.push_back(seed(AIM_DRIFT, "content/aim_drift.xtbl"));
  out.push_back(seed(FIRING_PATTERNS, "content/weapon_firing_patterns.xtbl"));
  out.push_back(seed(WEAPONS, "content/weapons.xtbl"));
  // 3e38 is just under the largest float, about 3.4e38, so doubling it overflows. The two ammo
  // minimums share the percentage 0.5, which leaves no width between them to interpolate over.
  out.push_back(seed_text(FIRING_PATTERNS,
                          "<root><Table><Firing_Pattern><Name>huge</Name><Control_Points><Control_Point>"
                          "<Range_Percent>1e30</Range_Percent><Min_Burst_Size>3e38</Min_Burst_Size>"
                          "<Max_Burst_Size>3e38</Max_Burst_Size><Min_Burst_Interval>3e38</Min_Burst_Interval>"
                          "<Max_Burst_Interval>3e38</Max_Burst_Interval></Control_Point></Control_Points>"
                          "<Ammo_Minimums><Control_Point><Ammo_Percent>0.5</Ammo_Percent><Min_Effective_Range>1"
                          "</Min_Effective_Range></Control_Point><Control_Point><Ammo_Percent>0.5</Ammo_Percent>"
                          "<Min_Effective_Range>0</Min_Effective_Range></Control_Point></Ammo_Minimums>"
                          "</Firing_Pattern></Table></root>"));
  // Both weapons are named "w", the second in the category "MP Overrides", so they meet in one
  // table. The attachment name is 40 characters long, and the zoom of 0 and the fuse time of -5
  // are edge values.
  out.push_back(seed_text(WEAPONS,
                          "<root><Table><Weapon><Name>w</Name><Unique_ID>999</Unique_ID><Magazine_Size>99999"
                          "</Magazine_Size><Zoom_Magnification>0</Zoom_Magnification><Visuals><Attachment_prop>"
                          "0123456789012345678901234567890123456789</Attachment_prop></Visuals><Ammo_Type>thrown"
                          "</Ammo_Type><Projectile_Info><Model>m</Model><Fuse_Time>-5</Fuse_Time></Projectile_Info>"
                          "</Weapon><Weapon><_Editor><Category>MP Overrides</Category></_Editor><Name>w</Name>"
                          "</Weapon></Table></root>"));
}

}  // namespace

ZVK_FUZZ_TARGET(weapon_tables, seeds, run, nullptr);
