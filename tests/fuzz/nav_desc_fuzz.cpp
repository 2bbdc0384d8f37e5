// Navigation descriptions of the data tool (`zvktool nav build`): the territory read with its
// zone's terrain description, grey PNG height map ("height.png") and zone description of movers,
// and the zone's navigation section written (the whole command: it has no entry that only reads).
// An input is the territory, the terrain description, the height map and the zone description joined.
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_target.h"
#include "tools/png_image.h"
#include "tools/tool_commands.h"

namespace {

void run(const uint8_t* data, size_t size) {
  std::vector<fuzz_input> parts = fuzz_split(data, size, 4);
  const std::string desc = fuzz_put_file("territory.xml", parts[0].data(), parts[0].size());
  fuzz_put_file("terrain.xml", parts[1].data(), parts[1].size());
  fuzz_put_file("height.png", parts[2].data(), parts[2].size());
  fuzz_put_file("objects.xml", parts[3].data(), parts[3].size());
  if (desc.empty()) return;
  fuzz_run_tool(tool_nav_main, {"build", fuzz_scratch_folder(), desc});
}

const char TERRITORY[] = R"(<territory>
  <foot><radius>0.5</radius><height>2</height><step>0.5</step><slope>40</slope><cell>4</cell></foot>
  <vehicle><radius>2</radius><height>3</height><step>0.5</step><slope>30</slope><cell>8</cell></vehicle>
  <zone><name>fz_00_00</name><terrain>terrain.xml</terrain><objects>objects.xml</objects>
    <blocked>1 0 1 3 2 3</blocked><crossable>5 0 5 6 2 6</crossable></zone>
</territory>
)";

const char TERRAIN[] = R"(<terrain>
  <heightmap>height.png</heightmap>
  <origin>0 0 0</origin>
  <spacing>4</spacing>
  <height_scale>2</height_scale>
  <height_base>0</height_base>
  <material>grass</material>
</terrain>
)";

const char OBJECTS[] = R"(<zone>
  <object><class>zvk_mover</class><handle>0x1</handle><box>10 0 10 14 3 14</box>
    <prop><key>op</key><transform>12 0 12 1 0 0 0 1 0 0 0 1</transform></prop></object>
</zone>
)";

// A grey PNG of the project's writer: a gentle slope of `side` x `side` samples.
fuzz_input grey_png(uint32_t side) {
  grey_image image;
  image.width = image.height = side;
  for (uint32_t i = 0; i < side * side; ++i) image.samples.push_back(static_cast<uint16_t>(i * 64));
  const std::string path = fuzz_scratch_folder() + "seed.png";
  return png_write_grey16(path.c_str(), image) ? fuzz_read_file(path) : fuzz_input{};
}

void seeds(fuzz_seed_list& out) {
  out.push_back(fuzz_join({fuzz_bytes(TERRITORY), fuzz_bytes(TERRAIN), grey_png(9), fuzz_bytes(OBJECTS)}));
}

}  // namespace

ZVK_FUZZ_TARGET(nav_desc, seeds, run, nullptr);
