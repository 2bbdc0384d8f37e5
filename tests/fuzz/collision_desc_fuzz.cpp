// Collision descriptions of the data tool (`zvktool collision create`): the XML read into shapes,
// written as a collision-model block and read back as the game reads it (the whole command: it has
// no entry that only reads).
#include <string>

#include "tests/fuzz/fuzz_target.h"
#include "tools/tool_commands.h"

namespace {

void run(const uint8_t* data, size_t size) {
  const std::string desc = fuzz_put_file("fuzz.xml", data, size);
  if (!desc.empty()) fuzz_run_tool(tool_collision_main, {"create", fuzz_scratch_folder() + "fuzz.coll", desc});
}

const char SHAPES[] = R"(<collision>
  <shape><kind>box</kind><half_extents>1 0.5 2</half_extents></shape>
  <shape><kind>capsule</kind><a>0 0 0</a><b>0 2 0</b><radius>0.25</radius></shape>
  <shape><kind>cylinder</kind><a>0 0 0</a><b>0 1 0</b><radius>0.5</radius><convex_radius>0.01</convex_radius></shape>
  <shape>
    <kind>convex</kind>
    <vertices>0 0 0  1 0 0  0 1 0  0 0 1</vertices>
    <planes>0 -1 0 0  -1 0 0 0  0 0 -1 0  0.577 0.577 0.577 -0.577</planes>
  </shape>
  <shape>
    <kind>mesh</kind>
    <vertices>-5 0 -5  5 0 -5  5 0 5  -5 0 5</vertices>
    <triangles>0 1 2  0 2 3</triangles>
  </shape>
  <shape><kind>height_field</kind><width>2</width><depth>2</depth><scale>4 1 4</scale><heights>0 1 1 2</heights></shape>
  <shape>
    <kind>list</kind>
    <child><position>0 1 0</position><filter_info>0x60016</filter_info>
      <shape><kind>sphere</kind><radius>0.5</radius></shape></child>
    <child><position>3 0 0</position><orientation>0 0 -1 0 1 0 1 0 0</orientation>
      <shape><kind>box</kind><half_extents>1 1 1</half_extents><convex_radius>0</convex_radius></shape></child>
  </shape>
</collision>
)";

void seeds(fuzz_seed_list& out) {
  out.push_back(fuzz_bytes(SHAPES));
  out.push_back(fuzz_bytes("<collision><shape><kind>sphere</kind><radius>1</radius></shape></collision>"));
}

}  // namespace

ZVK_FUZZ_TARGET(collision_desc, seeds, run, nullptr);
