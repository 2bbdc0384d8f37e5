// zvktool peg: builds texture containers from PNG images and lists them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/message.h"
#include "base/peg.h"
#include "tools/peg_writer.h"
#include "tools/tool_commands.h"

namespace {

const char* format_name(uint16_t format) {
  switch (format) {
    case PEG_FORMAT_DXT1: return "DXT1";
    case PEG_FORMAT_DXT3: return "DXT3";
    case PEG_FORMAT_DXT5: return "DXT5";
    case PEG_FORMAT_R5G6B5: return "R5G6B5";
    case PEG_FORMAT_A8R8G8B8: return "A8R8G8B8";
    case PEG_FORMAT_V8U8: return "V8U8";
    default: return "?";
  }
}

// The image's file name with its extension replaced by ".tga": the name the interface asks for.
std::string bitmap_name(const char* path) {
  const char* slash = strrchr(path, '/');
  std::string name = slash ? slash + 1 : path;
  size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.resize(dot);
  return name + ".tga";
}

bool writable_format(long code) {
  return code == PEG_FORMAT_A8R8G8B8 || code == PEG_FORMAT_R5G6B5 || code == PEG_FORMAT_DXT1 ||
         code == PEG_FORMAT_DXT3 || code == PEG_FORMAT_DXT5;
}

int usage() {
  fprintf(stderr, "usage: zvktool peg create [--format 407|403|400|401|402] [--levels N] OUT.cpeg_pc OUT.gpeg_pc IMAGE.png...\n"
                  "       zvktool peg list FILE.cpeg_pc\n");
  return 2;
}

int peg_create(int argc, char** argv) {
  uint16_t format = PEG_FORMAT_A8R8G8B8;
  long levels = 1;
  int i = 0;
  for (; i + 1 < argc && strncmp(argv[i], "--", 2) == 0; i += 2) {
    long value = strtol(argv[i + 1], nullptr, 10);
    if (strcmp(argv[i], "--format") == 0 && writable_format(value)) {
      format = static_cast<uint16_t>(value);
    } else if (strcmp(argv[i], "--levels") == 0 && value >= 1 && value <= PEG_MAX_LEVELS) {
      levels = value;
    } else {
      return usage();
    }
  }
  if (argc - i < 3) return usage();
  std::vector<peg_source> sources(argc - i - 2);
  uint64_t total = PEG_GPU_HEADER_SIZE;
  for (size_t k = 0; k < sources.size(); ++k) {
    const char* png = argv[i + 2 + k];
    sources[k].name = bitmap_name(png);
    sources[k].format = format;
    sources[k].levels = static_cast<uint8_t>(levels);
    if (!png_read(png, sources[k].image)) {
      fprintf(stderr, "zvktool peg: %s\n", thread_scratch_text());
      return 1;
    }
    // Images stop being read once their texels cannot fit one container.
    if ((total += peg_source_size(sources[k])) > PEG_GPU_MAX_SIZE) {
      fprintf(stderr, "zvktool peg: %s: the images so far need %llu bytes of texels, more than a container holds\n",
              png, static_cast<unsigned long long>(total));
      return 1;
    }
  }
  if (!peg_write_files(argv[i], argv[i + 1], sources)) {
    fprintf(stderr, "zvktool peg: %s\n", thread_scratch_text());
    return 1;
  }
  return 0;
}

int peg_list(const char* path) {
  std::vector<uint8_t> bytes;
  peg_header header;
  if (!peg_read_cpu_file(path, bytes) || !peg_parse_cpu(path, bytes.data(), bytes.size(), header)) {
    fprintf(stderr, "zvktool peg: %s\n", thread_scratch_text());
    return 1;
  }
  printf("%s: %zu bitmaps, texel file %u bytes\n", path, header.bitmaps.size(), header.gpu_size);
  for (const peg_bitmap_info& b : header.bitmaps) {
    printf("%-40s %5u x %-5u %-8s levels %u frames %u x %u flags 0x%04x data %u+%u\n", b.name, b.width, b.height,
           format_name(b.format), b.levels, b.frames_across, b.frames_down, b.flags, b.data_offset, b.data_size);
  }
  return 0;
}

}  // namespace

int tool_peg_main(int argc, char** argv) {
  if (argc >= 1 && strcmp(argv[0], "create") == 0) return peg_create(argc - 1, argv + 1);
  if (argc == 2 && strcmp(argv[0], "list") == 0) return peg_list(argv[1]);
  return usage();
}
