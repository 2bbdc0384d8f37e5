// zvktool font: builds a bitmap font (font file and glyph page container) from a TrueType font.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/font.h"
#include "base/message.h"
#include "base/whole_file.h"
#include "tools/font_writer.h"
#include "tools/tool_args.h"
#include "tools/tool_commands.h"
#include "tools/tool_files.h"

// Turns the command words into one of two actions: create hands checked paths and a pixel size to
// font_write_files, and info reads a font back through font_parse and prints a summary.
// tool_font_main picks the action from the word count and the first word. Failure reasons travel
// in the thread scratch text, so each one is reported straight after the call that failed.
const char TOOL_FONT_HELP[] =
    "usage: zvktool font create OUT TTF SIZE\n"
    "       zvktool font info FILE.font_pc\n"
    "Rasterises characters 32 to 255 of a TrueType (or OpenType) font into a bitmap font:\n"
    "OUT.font_pc with its glyph page in the texture container OUT.cpeg_pc + OUT.gpeg_pc.\n"
    "  OUT   the output name, with or without \".font_pc\"; the font is named after it\n"
    "  TTF   the font file\n"
    "  SIZE  the pixel size, 4 to 256\n"
    "info reads a font file as the game does and prints its glyph page, line measures,\n"
    "characters (those the source font lacks are counted), spacing and kerning pairs; a refused\n"
    "file exits 1.\n"
    "Layouts: docs/formats.md (\"Fonts\", \"Texture containers\").\n";

namespace {

int info(const char* arg) {
  std::string path;
  std::vector<uint8_t> bytes;
  if (!tool_input_path(arg, TOOL_FILE, &path)) return tool_usage_error("font", thread_scratch_text());
  if (!read_whole_file(path.c_str(), bytes)) return tool_fail("font", thread_scratch_text());
  font f;
  char page[FONT_NAME_SIZE] = {};
  // Cleared before parsing so that an older message cannot pass for the parser's reason. If the
  // text is still empty after a refusal, the path with ": refused" is shown; that temporary string
  // lives until the whole return statement ends.
  msg_clear();
  if (!font_parse(path.c_str(), bytes.data(), bytes.size(), f, page))
    return tool_fail("font", *thread_scratch_text() ? thread_scratch_text() : (path + ": refused").c_str());
  int absent = 0;
  for (uint8_t flags : f.glyph_flags) absent += (flags & FONT_GLYPH_ABSENT) ? 1 : 0;
  printf("%s: glyph page \"%s\"\n", path.c_str(), page);
  printf("line spacing %d, line height %d, spacing %d, default advance %d\n", f.line_spacing, f.line_height, f.spacing,
         f.default_advance);
  // The last character is inclusive: first 32 with 224 glyphs gives 32 + 224 - 1 = 255. An empty
  // font prints its first character twice, because the subtraction would land below it.
  printf("characters %u to %u: %u glyphs, %d absent from the source font\n", f.first_char,
         f.glyph_count ? f.first_char + f.glyph_count - 1u : f.first_char, f.glyph_count, absent);
  printf("kerning: %zu pairs\n", f.kerning.size());
  return 0;
}

}  // namespace

int tool_font_main(int argc, char** argv) {
  tool_args args;
  if (!tool_args_parse(argc, argv, {}, &args)) return tool_usage_error("font", thread_scratch_text());
  if (args.words.size() == 2 && strcmp(args.words[0], "info") == 0) return info(args.words[1]);
  if (args.words.size() != 4 || strcmp(args.words[0], "create") != 0) {
    return tool_usage_error("font", "expected: font create OUT TTF SIZE | font info FILE");
  }
  long size = 0;
  // The 4 to 256 range also makes the later cast from long to int lossless.
  if (!tool_option_number("SIZE", args.words[3], 4, 256, &size)) return tool_usage_error("font", thread_scratch_text());
  std::string out, ttf;
  // The font is checked before OUT, although OUT comes first on the command line.
  if (!tool_input_path(args.words[2], TOOL_FILE, &ttf) || !tool_output_path(args.words[1], &out))
    return tool_usage_error("font", thread_scratch_text());
  if (!font_write_files(out.c_str(), ttf.c_str(), static_cast<int>(size)))
    return tool_fail("font", thread_scratch_text());
  return 0;
}
