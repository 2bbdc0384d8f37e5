// Every shipped GLSL shader under content/shaders/, behind the GL device's prelude, passes the
// reference compiler (glslangValidator, when installed) and the GL device itself.
#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "../base/run_program.h"
#include "../base/scratch_dir.h"
#include "gl_fixture.h"

namespace {

struct glsl_file {
  std::string path;
  bool pixel;
};

std::vector<glsl_file> shipped_shaders() {
  std::vector<glsl_file> files;
  std::string folder = source_folder() + "/content/shaders/";
  DIR* dir = opendir(folder.c_str());
  if (!dir) return files;
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    bool vertex = name.size() > 5 && name.compare(name.size() - 5, 5, ".vert") == 0;
    bool pixel = name.size() > 5 && name.compare(name.size() - 5, 5, ".frag") == 0;
    if (vertex || pixel) files.push_back({folder + name, pixel});
  }
  closedir(dir);
  return files;
}

std::string text_of(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(glsl_check, the_reference_compiler_accepts_every_shipped_shader) {
  if (access("/usr/bin/glslangValidator", X_OK) != 0) {
    GTEST_SKIP() << "glslangValidator is not installed (Debian package glslang-tools): the check is skipped";
  }
  std::vector<glsl_file> files = shipped_shaders();
  ASSERT_GE(files.size(), 8u);
  scratch_dir dir;
  std::vector<std::string> args = {"/usr/bin/glslangValidator"};
  for (const glsl_file& f : files) {
    // The same extension tells the compiler the stage.
    std::string checked = dir.path + f.path.substr(f.path.rfind('/') + 1);
    std::ofstream(checked) << gfx_gl_shader_prelude(f.pixel) << text_of(f.path);
    args.push_back(checked);
  }
  // One run checks them all, each on its own; the output names the files that fail.
  program_result r = run_program(args);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
}

TEST_F(gl_device_test, the_gl_device_compiles_every_shipped_shader) {
  for (const glsl_file& f : shipped_shaders()) {
    std::string source = text_of(f.path);
    uint32_t size = uint32_t(source.size() + 1);
    if (f.pixel) {
      gfx_pixel_shader ps = gfx->create_pixel_shader(source.c_str(), size);
      EXPECT_NE(ps, 0u) << f.path << ": " << gfx->failure();
      gfx->release_pixel_shader(ps);
    } else {
      gfx_vertex_shader vs = gfx->create_vertex_shader(source.c_str(), size);
      EXPECT_NE(vs.shader, 0u) << f.path << ": " << gfx->failure();
      gfx->release_vertex_shader(vs);
    }
  }
}

}  // namespace
