// "radial_blur.xtbl", "vfx.xtbl" and "effects.xtbl": three texts in one input, read in the game's
// order as the game reads them, then every row looked up and used.
#include <string>

#include "base/xtbl.h"
#include "effects/effect_sound_hooks.h"
#include "effects/effect_tables.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

// Every sound name is known, so rows with sounds are kept and read in full.
int any_sound(const char* name) { return name && name[0] ? 1 : -1; }

void read_part(const fuzz_input& part, int which) {
  const std::string text(part.begin(), part.end());
  xml_node* table = xtbl_open_text(text.c_str());
  if (!table) return;
  if (which == 0) radial_blur_table_read(table, "radial_blur.xtbl");
  if (which == 1) vfx_table_read(table, "vfx.xtbl", 0, -1);
  if (which == 2) effect_table_read(table, "effects.xtbl");
  xtbl_close(table);
}

void run(const uint8_t* data, size_t size) {
  effect_tables_reset();
  const effect_sound_hooks kept = effect_sound_hooks_get();
  effect_sound_hooks_get().foley_id = any_sound;
  effect_sound_hooks_get().alr_id = any_sound;
  const std::vector<fuzz_input> parts = fuzz_split(data, size, 3);
  for (int i = 0; i < 3 && i < static_cast<int>(parts.size()); ++i) read_part(parts[i], i);
  for (int i = 0; i < effect_info_count(); ++i) {
    const effect_info* row = effect_info_from_index(i);
    effect_find_index(row->name);
    if (const vfx_info* v = vfx_info_from_index(row->visual)) effect_template_find(v->file_name);
  }
  for (int i = 0; i < vfx_info_count(); ++i) {
    const vfx_info* v = vfx_info_from_index(i);
    vfx_find_index(v->name);
    if (v->radial_blur) radial_blur_find(v->radial_blur->name);
  }
  effect_sound_hooks_get() = kept;
  effect_tables_reset();
}

void seeds(fuzz_seed_list& out) {
  out.push_back(fuzz_join({fuzz_source_file("content/radial_blur.xtbl"), fuzz_source_file("content/vfx.xtbl"),
                           fuzz_source_file("content/effects.xtbl")}));
}

}  // namespace

ZVK_FUZZ_TARGET(effect_tables, seeds, run, nullptr);
