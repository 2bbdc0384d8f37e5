#pragma once
// Whole-file reads and header checks for the loaders that take a file at once (bitmaps, fonts,
// saves). Sizes are checked before memory is taken, and taking it never throws.

#include <cstddef>
#include <cstdint>
#include <vector>

// The formats read whole state their sizes in 32 bits: no larger file is read whole.
constexpr uint64_t WHOLE_FILE_LIMIT = 0xffffffffu;
// A stated-size function's refusal.
constexpr uint64_t WHOLE_FILE_REFUSED = UINT64_MAX;

// Reads the named file into `out` through the file layer (search sources, archives, names in
// any case, either slash).
// False with a reason naming the file when it is missing or unreadable, when it is larger than
// `limit` (refused before anything is read), or when its memory cannot be had.
bool read_whole_file(const char* name, std::vector<uint8_t>& out, uint64_t limit = WHOLE_FILE_LIMIT);

// The size a file's header states. `header` holds its first `size` bytes (fewer than asked when the
// file is shorter); `file_size` is the whole file's. WHOLE_FILE_REFUSED refuses the file, with the
// function's reason left in the message buffer.
using stated_size_fn = uint64_t (*)(const char* name, const uint8_t* header, size_t size, uint64_t file_size,
                                    void* context);
// Reads a file whose header states its size: the first `header_size` bytes, then, only when the
// stated size is the file's size (and at most WHOLE_FILE_LIMIT), exactly that many bytes, the
// header included. False with a reason naming the file otherwise.
bool read_stated_file(const char* name, size_t header_size, stated_size_fn stated, void* context,
                      std::vector<uint8_t>& out);

// Sizes a byte buffer without throwing: false when the memory cannot be had.
bool resize_bytes(std::vector<uint8_t>& bytes, size_t size);

// Checks a file's magic and exact version as read (`readable` false when the header was cut
// short). False with "<file>: not a <kind> file" or a version reason.
bool check_file_header(const char* file_name, const char* kind, bool readable, uint32_t magic, uint32_t want_magic,
                       uint16_t version, uint16_t want_version);
