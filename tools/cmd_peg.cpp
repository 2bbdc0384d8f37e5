// zvktool peg: builds texture containers from PNG images and lists them.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/message.h"
#include "base/peg.h"
#include "tools/peg_writer.h"
#include "tools/tool_args.h"
#include "tools/tool_commands.h"
#include "tools/tool_files.h"

// Builds a texture container from PNG images, or prints the bitmap table of an existing one.
// peg_create checks the options and word count before it touches a path, then groups the images
// into sources, one per bitmap or per six cube faces, and hands them to the writer together.
// peg_list parses the header half and prints from that. Failures of the work itself go through
// fail, which reports the scratch text left by the call that failed, while bad arguments are
// reported as usage errors.
const char TOOL_PEG_HELP[] =
    "usage: zvktool peg create [--format CODE] [--levels N] [--cube] OUT.cpeg_pc OUT.gpeg_pc IMAGE.png...\n"
    "       zvktool peg list FILE.cpeg_pc\n"
    "  create         builds a texture container from PNG images: the header half (.cpeg_pc)\n"
    "                 and the texel half (.gpeg_pc); each image is stored under its file name\n"
    "                 with \".tga\" (crate.png -> crate.tga)\n"
    "  --format CODE  the texel format of every image:\n"
    "                   407  A8R8G8B8, 32 bits per texel (the default)\n"
    "                   403  R5G6B5, 16 bits, opaque; every pixel must be exact in 5-6-5\n"
    "                   408  V8U8, 16 bits, two signed channels (from red and green)\n"
    "                   400  DXT1, 4 x 4 blocks of 8 bytes, 1-bit alpha\n"
    "                   401  DXT3, 4 x 4 blocks of 16 bytes, 4-bit alpha\n"
    "                   402  DXT5, 4 x 4 blocks of 16 bytes, interpolated alpha\n"
    "  --levels N     mip levels, each the average of the one above, 1 to 16 (default 1)\n"
    "  --cube         the images make cube maps, six faces each (+X, -X, +Y, -Y, +Z, -Z),\n"
    "                 named after the first face\n"
    "  list           prints each bitmap's name, size, format, levels, frames, flags and data\n"
    "Layout: docs/formats.md (\"Texture containers\").\n";

namespace {

const char* format_name(uint16_t format) {
  switch (format) {
    case PEG_FORMAT_DXT1: return "DXT1";
    case PEG_FORMAT_DXT3: return "DXT3";
    case PEG_FORMAT_DXT5: return "DXT5";
    case PEG_FORMAT_R5G6B5: return "R5G6B5";
    case PEG_FORMAT_A8R8G8B8: return "A8R8G8B8";
    case PEG_FORMAT_V8U8: return "V8U8";
    // A format without a name here still gets its row in the listing, shown as "?".
    default: return "?";
  }
}

// The image's file name with its extension replaced by ".tga": the name the interface asks for.
std::string bitmap_name(const char* path) {
  const char* slash = strrchr(path, '/');
  // The folder is cut off before the dot is searched for, so a dot in a folder name has no effect:
  // "out.d/crate" gives "crate.tga". Just the last extension goes: "crate.v2.png" gives
  // "crate.v2.tga".
  std::string name = slash ? slash + 1 : path;
  size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.resize(dot);
  return name + ".tga";
}

// Takes the number as a long, so it is tested before being narrowed to the 16-bit format.
bool writable_format(long code) {
  return code == PEG_FORMAT_A8R8G8B8 || code == PEG_FORMAT_R5G6B5 || code == PEG_FORMAT_V8U8 ||
         code == PEG_FORMAT_DXT1 || code == PEG_FORMAT_DXT3 || code == PEG_FORMAT_DXT5;
}

int fail() { return tool_fail("peg", thread_scratch_text()); }

int peg_create(const tool_args& args) {
  uint16_t format = PEG_FORMAT_A8R8G8B8;
  long levels = 1;
  bool cube = args.has("--cube");
  if (const char* text = args.value("--format")) {
    long code = 0;
    // The range makes the later cast to uint16_t lossless, and writable_format then narrows it to
    // the six codes the help lists.
    if (!tool_option_number("--format", text, 0, 0xffff, &code) || !writable_format(code)) {
      return tool_usage_error("peg",
                              "--format takes 407, 403, 408, 400, 401 or 402 (zvktool peg --help says which is which)");
    }
    format = static_cast<uint16_t>(code);
  }
  if (const char* text = args.value("--levels")) {
    // The upper limit also keeps the value within the uint8_t that each source stores it in.
    if (!tool_option_number("--levels", text, 1, PEG_MAX_LEVELS, &levels))
      return tool_usage_error("peg", thread_scratch_text());
  }
  const std::vector<const char*>& words = args.words;
  // The verb, two outputs and one image make four words. The test must precede the subtraction
  // below, which would wrap around for fewer than three.
  if (words.size() < 4) return tool_usage_error("peg", "expected: peg create OUT.cpeg_pc OUT.gpeg_pc IMAGE.png...");
  size_t images = words.size() - 3;
  size_t per_bitmap = cube ? 6 : 1;
  // With --cube, 12 images make two cube maps, and 7 are refused because one would be left over.
  if (images % per_bitmap != 0) return tool_usage_error("peg", "--cube takes six images per cube map");
  std::string cpu, gpu;
  if (!tool_output_path(words[1], &cpu) || !tool_output_path(words[2], &gpu))
    return tool_usage_error("peg", thread_scratch_text());
  std::vector<peg_source> sources(images / per_bitmap);
  // Starts at the header size because that shares the texel file with the texels. The sum is
  // 64-bit so it can pass the container's limit without wrapping, and it grows once per bitmap,
  // after the last face is read.
  uint64_t total = PEG_GPU_HEADER_SIZE;
  for (size_t k = 0; k < images; ++k) {
    const char* png = words[3 + k];
    // Integer division groups the images: with six per bitmap, images 0 to 5 go to source 0 and
    // image 6 opens source 1. Without --cube each image has its own source.
    peg_source& source = sources[k / per_bitmap];
    // Runs for the first image of a group, so a cube map is named after its +X face.
    if (k % per_bitmap == 0) source.name = bitmap_name(png);
    source.format = format;
    source.levels = static_cast<uint8_t>(levels);
    // The pointer is used within this pass alone. The next emplace_back may move the faces, which
    // would invalidate it.
    rgba_image* target = cube ? &source.faces.emplace_back() : &source.image;
    std::string path;
    if (!tool_input_path(png, TOOL_FILE, &path)) return tool_usage_error("peg", thread_scratch_text());
    if (!png_read(path.c_str(), *target)) return fail();
    // Images stop being read once their texels cannot fit one container.
    if (k % per_bitmap == per_bitmap - 1 && (total += peg_source_size(source)) > PEG_GPU_MAX_SIZE) {
      msg_set("%s: the images so far need %llu bytes of texels, more than a container holds", png,
              static_cast<unsigned long long>(total));
      return fail();
    }
  }
  if (!peg_write_files(cpu.c_str(), gpu.c_str(), sources)) return fail();
  return 0;
}

int peg_list(const char* arg) {
  std::string path;
  std::vector<uint8_t> bytes;
  peg_header header;
  if (!tool_input_path(arg, TOOL_FILE, &path)) return tool_usage_error("peg", thread_scratch_text());
  // The order matters: parsing needs the bytes that the read fills in, and the || skips it when
  // the read fails. Either way the reason is in the scratch text for fail.
  if (!peg_read_cpu_file(path.c_str(), bytes) || !peg_parse_cpu(arg, bytes.data(), bytes.size(), header)) {
    return fail();
  }
  // The texel file's size is the one recorded in the header; the .gpeg_pc file is not opened, so
  // it may be absent.
  printf("%s: %zu bitmaps, texel file %u bytes\n", arg, header.bitmaps.size(), header.gpu_size);
  for (const peg_bitmap_info& b : header.bitmaps) {
    printf("%-40s %5u x %-5u %-8s levels %u frames %u x %u flags 0x%04x data %u+%u\n", b.name, b.width, b.height,
           format_name(b.format), b.levels, b.frames_across, b.frames_down, b.flags, b.data_offset, b.data_size);
  }
  return 0;
}

}  // namespace

int tool_peg_main(int argc, char** argv) {
  tool_args args;
  if (!tool_args_parse(argc, argv, {{"--format", true}, {"--levels", true}, {"--cube", false}}, &args)) {
    return tool_usage_error("peg", thread_scratch_text());
  }
  // With no words the verb is an empty string, which matches neither name and ends in the usage
  // error.
  const char* verb = args.words.empty() ? "" : args.words[0];
  if (strcmp(verb, "create") == 0) return peg_create(args);
  // list checks its word count and refuses options here, while create does its own checks so that
  // it can name the argument at fault.
  if (strcmp(verb, "list") == 0 && args.words.size() == 2 && args.options.empty()) return peg_list(args.words[1]);
  return tool_usage_error("peg", "expected: peg create ... | peg list FILE.cpeg_pc");
}
