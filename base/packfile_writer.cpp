/*
 * Builds a package archive in memory and writes it to a sink in one go. Names are checked first,
 * then the data block is laid out entry by entry while a plan records the directory values, and
 * the block may be compressed as a whole. Directory, names, padding and data are then joined into
 * one body whose digest goes into the header. The layout has to match what the mounting code in
 * base/packfile.cpp checks, down to the padding.
 */
#include "base/packfile_writer.h"

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/compress.h"
#include "base/digest.h"
#include "base/message.h"
#include "base/packfile.h"
#include "base/path.h"

namespace {

struct planned {
  uint32_t name_offset;
  uint32_t data_offset;
  uint32_t size;
  uint32_t stored_size;
  uint32_t flags;
};

bool check_names(const packfile_input* inputs, uint32_t count) {
  std::unordered_set<std::string> seen;
  char key[PACKFILE_NAME_SIZE];
  for (uint32_t i = 0; i < count; ++i) {
    const char* name = inputs[i].name;
    if (!path_is_safe_relative(name) || strlen(name) >= PACKFILE_NAME_SIZE) {
      msg_set("cannot pack \"%s\": not a safe relative name under %u characters", name, PACKFILE_NAME_SIZE);
      return false;
    }
    path_make_key(key, sizeof key, name);
    // Uses the same key as the loader's index, so names the loader would refuse as duplicates are
    // caught before anything is written.
    if (!seen.insert(key).second) {
      msg_set("cannot pack \"%s\": the name is already in the archive", name);
      return false;
    }
  }
  return true;
}

bool fits_u32(uint64_t n) {
  if (n <= UINT32_MAX) return true;
  msg_set("package archive would pass 4 GB");
  return false;
}

}  // namespace

bool packfile_write(data_sink& out, const packfile_input* inputs, uint32_t count, uint32_t flags) {
  if (!check_names(inputs, count)) return false;
  std::vector<planned> plan(count);
  std::vector<char> names;
  memory_sink block;
  byte_writer data(block);
  std::vector<uint8_t> packed;
  for (uint32_t i = 0; i < count; ++i) {
    const packfile_input& in = inputs[i];
    planned& e = plan[i];
    // Offsets count the terminators: "a/b" and "c" start at 0 and 4 in a table of 6 bytes.
    e.name_offset = static_cast<uint32_t>(names.size());
    for (const char* c = in.name; *c; ++c) names.push_back(*c == '/' ? '\\' : *c);
    names.push_back('\0');
    // Aligned before the offset is taken: after a first entry of 5000 bytes the second starts at
    // 6144.
    data.align(PACKFILE_SECTOR_SIZE);
    if (!fits_u32(static_cast<uint64_t>(data.tell()))) return false;
    e.data_offset = static_cast<uint32_t>(data.tell());
    e.size = e.stored_size = in.size;
    e.flags = 0;
    packed.clear();
    bool compress = (flags & PACKFILE_WRITE_COMPRESS_ENTRIES) && in.size > 0;
    if (compress && !zlib_deflate_all(&packed, in.data, in.size, 9)) return false;
    // Compressed bytes are kept just when they are smaller, so a single archive can mix both kinds
    // of entry.
    if (compress && packed.size() < in.size) {
      e.stored_size = static_cast<uint32_t>(packed.size());
      e.flags = PACKFILE_ENTRY_COMPRESSED;
      data.bytes(packed.data(), packed.size());
    } else {
      data.bytes(in.data, in.size);
    }
  }
  // Happens with no inputs; the loader refuses a names table without a terminator.
  if (names.empty()) names.push_back('\0');
  uint64_t data_size = block.bytes().size();
  if (!fits_u32(data_size)) return false;

  // May be redirected to packed, which therefore must not be reused until the body is built.
  const std::vector<uint8_t>* stored = &block.bytes();
  uint32_t header_flags = 0;
  if (flags & PACKFILE_WRITE_COMPRESS_BLOCK) {
    packed.clear();
    if (!zlib_deflate_all(&packed, block.bytes().data(), block.bytes().size(), 9)) return false;
    stored = &packed;
    header_flags |= PACKFILE_BLOCK_COMPRESSED;
  }

  // Everything after the header, so its digest can go in the header.
  memory_sink body;
  byte_writer b(body);
  for (const planned& e : plan) {
    b.u32(e.name_offset);
    b.u32(e.data_offset);
    b.u32(e.size);
    b.u32(0);
    b.u32(e.stored_size);
    b.u32(e.flags);
    b.u32(0);
  }
  b.bytes(names.data(), names.size());
  uint64_t names_offset = PACKFILE_HEADER_SIZE + uint64_t{PACKFILE_ENTRY_SIZE} * count;
  uint64_t data_offset =
      (names_offset + names.size() + PACKFILE_SECTOR_SIZE - 1) / PACKFILE_SECTOR_SIZE * PACKFILE_SECTOR_SIZE;
  // The body begins at file offset 64, hence the subtraction: one entry and 6 bytes of names make
  // 34 bytes, and 1950 zeros bring the data to 2048.
  b.zeros(data_offset - PACKFILE_HEADER_SIZE - static_cast<uint64_t>(body.tell()));
  b.bytes(stored->data(), stored->size());
  // The largest offset in the file fits, so the narrowing casts in the header below lose nothing.
  if (!fits_u32(data_offset + stored->size())) return false;
  uint8_t digest[SAVE_DIGEST_SIZE];
  save_digest(digest, body.bytes().data(), body.bytes().size());

  // The output is first touched here, so a failure while building leaves it as it was.
  if (!out.seek(0)) {
    msg_set("cannot write a package archive: the output cannot seek");
    return false;
  }
  byte_writer w(out);
  w.u32(PACKFILE_MAGIC);
  w.u32(PACKFILE_VERSION);
  w.u32(header_flags);
  w.u32(count);
  w.u32(PACKFILE_HEADER_SIZE);
  w.u32(static_cast<uint32_t>(names_offset));
  w.u32(static_cast<uint32_t>(names.size()));
  w.u32(static_cast<uint32_t>(data_offset));
  w.u32(static_cast<uint32_t>(data_size));
  w.u32(static_cast<uint32_t>(stored->size()));
  w.bytes(digest, sizeof digest);
  // Ten words, the digest and these two words have to fill the 64 header bytes exactly, as the
  // offsets assume.
  w.u32(0);
  w.u32(0);
  w.bytes(body.bytes().data(), body.bytes().size());
  if (!w.ok) {
    std::string reason = thread_scratch_text();
    msg_set("cannot write a package archive: %s", reason.c_str());
  }
  return w.ok;
}
