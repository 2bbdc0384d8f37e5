// zvktool terrain info reads a file the game's way: a damaged terrain, subzone or landmark file is
// refused with exit code 1 and the reader's reason, never printed from its raw header words.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/message.h"
#include "base/whole_file.h"
#include "tests/tools/tool_run.h"
#include "tools/png_image.h"

namespace {

class cmd_terrain_test : public tool_dir_test {
 protected:
  std::string path(const std::string& name) const { return dir_.path + name; }

  // A small terrain (and its nine subzones) and a landmark, written by the tool.
  void make_files() {
    grey_image png;
    png.width = png.height = 16;
    png.max = 65535;
    png.samples.resize(16 * 16);
    for (size_t i = 0; i < png.samples.size(); ++i) png.samples[i] = static_cast<uint16_t>(i * 97 % 65536);
    ASSERT_TRUE(png_write_grey16(path("height.png").c_str(), png)) << thread_scratch_text();
    write("zone.xml", "<terrain><heightmap>height.png</heightmap><origin>0 0 -511</origin></terrain>");
    tool_result r = run_command(tool_terrain_main, {"create", path("zone.cterrain_pc"), path("zone.xml")});
    ASSERT_EQ(r.code, 0) << r.output;
    write("tower.xml", "<landmark><box_min>-2 0 -2</box_min><box_max>2 40 2</box_max></landmark>");
    r = run_command(tool_terrain_main, {"landmark", path("tower.clandmark_pc"), path("tower.xml")});
    ASSERT_EQ(r.code, 0) << r.output;
  }

  std::vector<uint8_t> bytes_of(const std::string& name) const {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(read_whole_file(path(name).c_str(), bytes)) << name;
    return bytes;
  }
  void put(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream(path(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
};

}  // namespace

TEST_F(cmd_terrain_test, info_refuses_what_the_game_refuses) {
  make_files();
  for (const char* good : {"zone.cterrain_pc", "zone_4.ctmesh_pc", "tower.clandmark_pc"}) {
    tool_result r = run_command(tool_terrain_main, {"info", path(good)});
    EXPECT_EQ(r.code, 0) << good << "\n" << r.output;
  }
  const struct {
    const char* file;
    size_t keep;    // bytes kept of the CPU file (0: all)
    size_t at;      // a word overwritten (0: none)
    bool drop_gpu;  // the GPU file removed
  } rows[] = {
      {"zone.cterrain_pc", 64, 0, false}, {"zone.cterrain_pc", 0, 8, false}, {"zone.cterrain_pc", 0, 0, true},
      {"zone_4.ctmesh_pc", 40, 0, false}, {"zone_4.ctmesh_pc", 0, 0, true},  {"tower.clandmark_pc", 30, 0, false},
      {"tower.clandmark_pc", 0, 0, true},
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(n);
    std::string file = row.file;
    const std::string stem = file.substr(0, file.find('.'));
    const std::string ext = file.substr(file.find('.'));
    const std::string damaged = stem + "_bad" + std::to_string(n++) + ext;
    std::vector<uint8_t> cpu = bytes_of(file);
    if (row.keep) cpu.resize(row.keep);
    if (row.at) cpu[row.at + 3] = 0x7f;  // a count word of about two thousand million
    put(damaged, cpu);
    std::string gpu_ext = ext;
    gpu_ext[1] = 'g';
    if (!row.drop_gpu) put(stem + "_bad" + std::to_string(n - 1) + gpu_ext, bytes_of(stem + gpu_ext));
    tool_result r = run_command(tool_terrain_main, {"info", path(damaged)});
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_EQ(r.out, "") << "nothing is printed from a refused file";
    EXPECT_NE(r.err.find(damaged + ": "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(damaged + ": refused"), std::string::npos) << "the reader's reason is kept: " << r.err;
  }
}

// A landmark made from a height map is the ground of the map from its position, one vertex a
// sample; `terrain info` lists the landmark's records as the game loaded them.
TEST_F(cmd_terrain_test, a_height_map_landmark_and_its_records) {
  make_files();
  write("ridge.xml",
        "<landmark><heightmap>height.png</heightmap><position>100 0 -900</position><spacing>10</spacing>"
        "<height_scale>200</height_scale><material>rock</material><colour>0.4 0.35 0.3 1</colour></landmark>");
  tool_result r = run_command(tool_terrain_main, {"landmark", path("ridge.clandmark_pc"), path("ridge.xml")});
  ASSERT_EQ(r.code, 0) << r.output;
  r = run_command(tool_terrain_main, {"info", path("ridge.clandmark_pc")});
  ASSERT_EQ(r.code, 0) << r.output;
  const float top = 200.0f * float(255 * 97 % 65536) / 65535.0f;  // the map's highest sample
  char box[96];
  std::snprintf(box, sizeof box, "box 0 0 0 .. 150 %g 150", double(top));
  for (const std::string& line :
       {std::string("place: position 100 0 -900, ") + box, std::string("mesh: 256 vertices"), std::string("1 lods"),
        std::string("texture 0: \"rock_d.tga\""), std::string(": 0.4 0.35 0.3 1")})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  r = run_command(tool_terrain_main, {"info", path("tower.clandmark_pc")});
  EXPECT_NE(r.out.find("mesh: 8 vertices"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("box -2 0 -2 .. 2 40 2"), std::string::npos) << r.out;
}
