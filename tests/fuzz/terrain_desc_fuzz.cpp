// Terrain and landmark descriptions of the data tool (`zvktool terrain create` and `landmark`):
// the XML read with its grey PNG height map ("height.png") and foliage density map
// ("density.png"), and the terrain, its nine subzones or the landmark written (the whole commands:
// they have no entry that only reads). An input is the description and the two images joined.
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_target.h"
#include "tools/png_image.h"
#include "tools/tool_commands.h"

namespace {

void run(const uint8_t* data, size_t size) {
  std::vector<fuzz_input> parts = fuzz_split(data, size, 3);
  const std::string desc = fuzz_put_file("terrain.xml", parts[0].data(), parts[0].size());
  fuzz_put_file("height.png", parts[1].data(), parts[1].size());
  fuzz_put_file("density.png", parts[2].data(), parts[2].size());
  if (desc.empty()) return;
  fuzz_run_tool(tool_terrain_main, {"create", fuzz_scratch_folder() + "fz.cterrain_pc", desc});
  fuzz_run_tool(tool_terrain_main, {"landmark", fuzz_scratch_folder() + "fz.clandmark_pc", desc});
}

const char TERRAIN[] = R"(<terrain>
  <heightmap>height.png</heightmap>
  <origin>-511 0 0</origin>
  <spacing>4</spacing>
  <height_scale>40</height_scale>
  <height_base>-2</height_base>
  <material>grass</material>
  <material>rock</material>
  <texture>grass</texture>
  <destruction_material>default</destruction_material>
  <static_object><chunk>rock</chunk><position>1 2 3</position><orientation>1 0 0 0 1 0 0 0 1</orientation></static_object>
  <stitch><name>bridge</name><values>1 2 3 4</values></stitch>
  <foliage_layer>
    <density>4</density><radius>40</radius><mode>1</mode><seed>7</seed>
    <entry><mesh>fern</mesh><weight>2</weight><flags>1</flags><scale_variation>30</scale_variation></entry>
    <entry><mesh>moss</mesh></entry>
    <density_map>density.png</density_map>
  </foliage_layer>
  <skirts>0</skirts>
</terrain>
)";

// A grey PNG of the project's writer: a slope of `side` x `side` samples.
fuzz_input grey_png(uint32_t side) {
  grey_image image;
  image.width = image.height = side;
  for (uint32_t i = 0; i < side * side; ++i) image.samples.push_back(static_cast<uint16_t>(i * 257));
  const std::string path = fuzz_scratch_folder() + "seed.png";
  return png_write_grey16(path.c_str(), image) ? fuzz_read_file(path) : fuzz_input{};
}

void seeds(fuzz_seed_list& out) {
  const fuzz_input height = grey_png(9), density = grey_png(64);
  out.push_back(fuzz_join({fuzz_bytes(TERRAIN), height, density}));
  // The demo's descriptions with their height map renamed to the harness's "height.png".
  const auto demo = [&](const char* path, const std::string& height_name) {
    fuzz_input text_bytes = fuzz_source_file(path);
    if (text_bytes.empty()) return;
    std::string text(text_bytes.begin(), text_bytes.end());
    if (size_t at = text.find(height_name); at != std::string::npos) text.replace(at, height_name.size(), "height.png");
    out.push_back(fuzz_join({fuzz_bytes(text), height, {}}));
  };
  demo("content/demo/demo_07_07_terrain.xml", "demo_07_07_height.png");
  demo("content/demo/demo_landmark_ridge.xml", "demo_landmark_ridge_height.png");
}

}  // namespace

ZVK_FUZZ_TARGET(terrain_desc, seeds, run, nullptr);
