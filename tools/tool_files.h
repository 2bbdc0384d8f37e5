#pragma once
// The data tool's own files. Arguments that name the user's files are plain operating-system
// paths ("./x", "../x", "/abs/x"): they are made absolute, without "." or "..", before the
// game's file layer sees them. Outputs are written beside their target under a temporary name
// and renamed into place only when every byte was written, so a refused or failed run never
// leaves a half-written file.

#include <cstdint>
#include <string>
#include <vector>

enum tool_path_kind { TOOL_FILE, TOOL_FOLDER };

// An existing file (or folder). False with "ARG: no such file" ("no such folder"), "ARG: is a
// folder" or "ARG: is not a folder".
bool tool_input_path(const char* arg, tool_path_kind kind, std::string* out);
// A file (or folder) about to be written: the folder it goes in must exist; a folder may exist
// already. False with "ARG: no such folder \"DIR\"", "ARG: is a folder", "ARG: is not a
// folder" or "ARG: not a file name".
bool tool_output_path(const char* arg, std::string* out, tool_path_kind kind = TOOL_FILE);

struct tool_output {
  std::string path;
  const std::vector<uint8_t>* bytes;
};

// Writes every output, or none: an output that exists and is not a regular file (a device, a
// pipe) refuses them all with "PATH: is not a regular file". Each goes to a temporary file beside its target first;
// when all were written they are renamed into place. Should a rename fail, the outputs already moved are removed again.
// False with a reason naming the file and the system's reason.
bool write_files(const std::vector<tool_output>& outputs);
// write_files of one output.
bool write_whole_file(const char* path, const std::vector<uint8_t>& bytes);

// A file a description names: `name` itself when absolute, else in the folder of `desc_file`.
std::string tool_file_beside(const std::string& desc_file, const std::string& name);

// Reads a text file whole. False with "PATH: not a text file (byte 0xNN at offset N)" for binary
// bytes, which are never echoed, or the file layer's reason.
bool tool_read_text(const std::string& path, std::vector<uint8_t>* bytes, uint64_t limit = 1ull << 30);
