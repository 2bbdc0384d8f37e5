/*
 * Turns path arguments into absolute paths, reads text input and puts a set of output files in
 * place. write_files checks the targets first, then writes and syncs a temporary file for each,
 * and renames them only after the last one is complete. A temporary shares its target's folder, so
 * the rename does not have to cross file systems. Reasons for a refusal are left through msg_set.
 */
#include "tools/tool_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/message.h"
#include "base/text.h"
#include "base/whole_file.h"

namespace {

// 0 when the path does not exist, else S_IFDIR or S_IFREG (and the like).
mode_t kind_of(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

bool write_all(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // write may accept fewer bytes than offered, so each round goes on from `done`: after 4096 of
    // 10000 bytes the next call offers 5904.
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A result of 0 sets no errno, so EIO stands in to give the caller a reason to print.
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Creates "PATH.part-PID-N" beside the target and writes the bytes into it; false with a reason.
bool write_temporary(const tool_output& output, std::string* temporary) {
  static std::atomic<unsigned> counter{0};
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    *temporary = output.path + ".part-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    // O_EXCL makes open fail on a name that exists, so no other file is overwritten. Only that
    // failure leads to another try with the next counter value.
    fd = open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    msg_set("%s: cannot create (%s)", output.path.c_str(), strerror(errno));
    return false;
  }
  // The bytes are synced before write_files renames the file, so the target's name is not given to
  // data still waiting to be stored.
  bool ok = write_all(fd, *output.bytes) && fsync(fd) == 0;
  int error = ok ? 0 : errno;
  // close can report a late write error, so it counts too, but an earlier error stays the one
  // reported. The error is saved because close and unlink may change errno.
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    msg_set("%s: cannot write (%s)", output.path.c_str(), strerror(error));
    unlink(temporary->c_str());
  }
  return ok;
}

// An output goes where nothing is yet or over a regular file: the rename that puts it in place
// would replace a device, a pipe or a socket with a regular file.
bool writable_target(const char* path) {
  const mode_t existing = kind_of(path);
  if (existing == 0 || existing == S_IFREG) return true;
  msg_set(existing == S_IFDIR ? "%s: is a folder" : "%s: is not a regular file", path);
  return false;
}

}  // namespace

bool tool_input_path(const char* arg, tool_path_kind kind, std::string* out) {
  const char* what = kind == TOOL_FILE ? "file" : "folder";
  char resolved[PATH_MAX];
  if (!arg[0] || !realpath(arg, resolved)) {
    if (!arg[0] || errno == ENOENT)
      msg_set("%s: no such %s", arg, what);
    else
      msg_set("%s: %s", arg, strerror(errno));
    return false;
  }
  bool folder = kind_of(resolved) == S_IFDIR;
  // Only folder or not is compared, so a pipe or device passes as TOOL_FILE.
  if (folder != (kind == TOOL_FOLDER)) {
    msg_set(folder ? "%s: is a folder" : "%s: is not a folder", arg);
    return false;
  }
  *out = resolved;
  return true;
}

bool tool_output_path(const char* arg, std::string* out, tool_path_kind kind) {
  // An existing folder is resolved whole, so "." and "out/" are accepted here although the split
  // below would refuse their names.
  if (kind == TOOL_FOLDER && kind_of(arg) == S_IFDIR) return tool_input_path(arg, TOOL_FOLDER, out);
  std::string path = arg;
  size_t slash = path.find_last_of('/');
  // "out/a.bin" splits into "out" and "a.bin", "/a.bin" into "/" and "a.bin", and a bare "a.bin"
  // belongs to ".". Only the folder goes through realpath, because the file itself may not exist
  // yet.
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") {
    msg_set(kind_of(arg) == S_IFDIR ? "%s: is a folder" : "%s: not a file name", arg);
    return false;
  }
  char resolved[PATH_MAX];
  if (!realpath(folder.c_str(), resolved) || kind_of(resolved) != S_IFDIR) {
    msg_set("%s: no such folder \"%s\"", arg, folder.c_str());
    return false;
  }
  *out = std::string(resolved) + (strcmp(resolved, "/") == 0 ? "" : "/") + name;
  mode_t existing = kind_of(out->c_str());
  if (existing != 0 && (existing == S_IFDIR) != (kind == TOOL_FOLDER)) {
    msg_set(kind == TOOL_FILE ? "%s: is a folder" : "%s: is not a folder", arg);
    return false;
  }
  return true;
}

bool write_files(const std::vector<tool_output>& outputs) {
  for (const tool_output& output : outputs)
    if (!writable_target(output.path.c_str())) return false;
  std::vector<std::string> temporaries;
  bool ok = true;
  for (const tool_output& output : outputs) {
    std::string temporary;
    if (!(ok = write_temporary(output, &temporary))) break;
    temporaries.push_back(temporary);
  }
  size_t moved = 0;
  for (; ok && moved < temporaries.size(); ++moved) {
    if (rename(temporaries[moved].c_str(), outputs[moved].path.c_str()) != 0) {
      msg_set("%s: cannot write (%s)", outputs[moved].path.c_str(), strerror(errno));
      ok = false;
      break;
    }
  }
  if (ok) return true;
  // `moved` counts the renames that succeeded. With three outputs and the second rename failing it
  // is 1, so output 0 and temporaries 1 and 2 are removed.
  for (size_t i = 0; i < temporaries.size(); ++i) unlink(i < moved ? outputs[i].path.c_str() : temporaries[i].c_str());
  return false;
}

bool write_whole_file(const char* path, const std::vector<uint8_t>& bytes) { return write_files({{path, &bytes}}); }

std::string tool_file_beside(const std::string& desc_file, const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  // "cars/a.txt" with "b.png" gives "cars/b.png"; without a slash in desc_file the name is
  // returned as it is.
  const size_t slash = desc_file.rfind('/');
  return (slash == std::string::npos ? std::string() : desc_file.substr(0, slash + 1)) + name;
}

bool tool_read_text(const std::string& path, std::vector<uint8_t>* bytes, uint64_t limit) {
  if (!read_whole_file(path.c_str(), *bytes, limit)) return false;
  const long bad = text_first_binary_byte(bytes->data(), bytes->size());
  if (bad < 0) return true;
  msg_set("%s: not a text file (byte 0x%02X at offset %ld)", path.c_str(), (*bytes)[size_t(bad)], bad);
  return false;
}
