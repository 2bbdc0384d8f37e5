// zvktool font: builds a bitmap font (font file and glyph page container) from a TrueType font.
#include <cstring>
#include <string>

#include "base/message.h"
#include "tools/font_writer.h"
#include "tools/tool_args.h"
#include "tools/tool_commands.h"
#include "tools/tool_files.h"

const char TOOL_FONT_HELP[] =
    "usage: zvktool font create OUT TTF SIZE\n"
    "Rasterises characters 32 to 255 of a TrueType (or OpenType) font into a bitmap font:\n"
    "OUT.font_pc with its glyph page in the texture container OUT.cpeg_pc + OUT.gpeg_pc.\n"
    "  OUT   the output name, with or without \".font_pc\"; the font is named after it\n"
    "  TTF   the font file\n"
    "  SIZE  the pixel size, 4 to 256\n"
    "Layouts: docs/formats.md (\"Fonts\", \"Texture containers\").\n";

int tool_font_main(int argc, char** argv) {
  tool_args args;
  if (!tool_args_parse(argc, argv, {}, &args)) return tool_usage_error("font", thread_scratch_text());
  if (args.words.size() != 4 || strcmp(args.words[0], "create") != 0) {
    return tool_usage_error("font", "expected: font create OUT TTF SIZE");
  }
  long size = 0;
  if (!tool_option_number("SIZE", args.words[3], 4, 256, &size)) return tool_usage_error("font", thread_scratch_text());
  std::string out, ttf;
  if (!tool_input_path(args.words[2], TOOL_FILE, &ttf) || !tool_output_path(args.words[1], &out))
    return tool_usage_error("font", thread_scratch_text());
  if (!font_write_files(out.c_str(), ttf.c_str(), static_cast<int>(size)))
    return tool_fail("font", thread_scratch_text());
  return 0;
}
