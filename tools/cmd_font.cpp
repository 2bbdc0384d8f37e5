// zvktool font: builds a bitmap font (font file and glyph page container) from a TrueType font.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/message.h"
#include "tools/font_writer.h"
#include "tools/tool_commands.h"

int tool_font_main(int argc, char** argv) {
  char* end = nullptr;
  long size = argc == 4 ? strtol(argv[3], &end, 10) : 0;
  if (argc != 4 || strcmp(argv[0], "create") != 0 || *end || size < 4 || size > 256) {
    fprintf(stderr, "usage: zvktool font create OUT TTF SIZE (SIZE in pixels, 4 to 256)\n");
    return 2;
  }
  if (!font_write_files(argv[1], argv[2], static_cast<int>(size))) {
    fprintf(stderr, "zvktool font: %s\n", thread_scratch_text());
    return 1;
  }
  return 0;
}
