// Time-of-day files: a district file (".dtodx") read into settings and sampled, and a global file
// (".gtodx") read into orbitals whose render values are evaluated (no value may reach outside the
// 48 slots or become NaN from a bad height).
#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/mempool_virtual.h"
#include "base/xml.h"
#include "render/assets/time_of_day.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

virtual_mempool g_pool;

void run(const uint8_t* data, size_t size) {
  std::vector<char> text(data, data + size);
  text.push_back(0);
  g_pool.reset();
  xml_node* root = xml_parse_buffer(text.data(), size, &g_pool, "fuzz.dtodx");
  if (root) {
    static tod_settings settings;
    tod_settings_read(root, settings, "fuzz.dtodx");
    for (int i = 0; i < TOD_PARAM_COUNT; ++i) {
      if (const tod_track_float* t = tod_settings_scalar(settings, i)) tod_track_sample_float(*t, 23.75f);
      if (const tod_track_vec* t = tod_settings_color(settings, i)) tod_track_sample_vec(*t, 0.25f);
    }
    tod_global_read(root, "fuzz.gtodx");
    for (int i = 0; i < tod_orbital_count(); ++i) {
      const tod_orbital& o = *tod_orbital_get(i);
      vector3 d = tod_orbital_direction(o, 12.0f);
      if (std::isfinite(o.plane_rot_x) && std::isfinite(o.plane_rot_y) && !std::isfinite(d.y)) abort();
      tod_track_sample_float(o.scale, 5.5f);
    }
    tod_global_clear();
  }
  g_pool.reset();
}

void init() { g_pool.create("fuzz tod", 64u << 20); }

void seeds(fuzz_seed_list& out) {
  out.push_back(fuzz_source_file("content/tod/default.dtodx"));
  out.push_back(fuzz_source_file("content/tod/default.gtodx"));
  out.push_back(
      fuzz_bytes("<r><fog_ground><key><time>48</time><value>1</value></key><key><time>-3</time></key>"
                 "</fog_ground><orbitals><orbital><distance_off_plane>7</distance_off_plane></orbital>"
                 "</orbitals></r>"));
}

}  // namespace

ZVK_FUZZ_TARGET(tod, seeds, run, init);
