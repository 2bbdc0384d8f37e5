/*
 * Name helpers that work on plain C strings and caller-supplied buffers and keep no state between
 * calls. Extension handling rests on one scan for the last dot behind the last separator;
 * stripping and replacing both cut the name there. Key making and pattern matching share one
 * character fold, so they agree on case and separators. The folder builder expands the documents
 * token, then creates the path prefix by prefix and leaves the reason for a failure through
 * msg_set.
 */
#include "base/path.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "base/message.h"
#include "platform/os_file.h"

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// The cast to unsigned char is needed where char is signed: tolower is undefined for negative
// values other than EOF.
char fold(char c) { return is_separator(c) ? '\\' : static_cast<char>(tolower(static_cast<unsigned char>(c))); }

// Copies `count` bytes of `text` and terminates; false when truncated.
bool copy_bounded(char* buffer, size_t size, const char* text, size_t count) {
  if (size == 0) return false;
  // Keeps one byte for the terminator: "abcd" into 4 bytes leaves "abc" and returns false.
  size_t n = count < size ? count : size - 1;
  memcpy(buffer, text, n);
  buffer[n] = '\0';
  return n == count;
}

}  // namespace

const char* path_get_extension(const char* path) {
  // A separator clears the dot again, so "maps.v2\level" has no extension.
  const char* dot = nullptr;
  for (const char* p = path; *p; ++p) {
    if (*p == '.')
      dot = p;
    else if (is_separator(*p))
      dot = nullptr;
  }
  // Without a dot this is the terminator, not null, so callers can dereference it or subtract
  // `path` from it.
  return dot ? dot : path + strlen(path);
}

const char* path_get_filename(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p) {
    if (is_separator(*p)) name = p + 1;
  }
  return name;
}

bool path_strip_extension(char* buffer, size_t size, const char* path) {
  return copy_bounded(buffer, size, path, static_cast<size_t>(path_get_extension(path) - path));
}

bool path_set_extension(char* buffer, size_t size, const char* name, const char* extension, bool keep_existing) {
  const char* old = path_get_extension(name);
  if (keep_existing && *old) return copy_bounded(buffer, size, name, strlen(name));
  size_t stem = static_cast<size_t>(old - name);
  bool dot = extension[0] != '.';
  int n = snprintf(buffer, size, "%.*s%s%s", static_cast<int>(stem), name, dot ? "." : "", extension);
  return n >= 0 && static_cast<size_t>(n) < size;
}

int platform_index_by_name(const char* name) {
  // The array position is the returned index, so the order is part of the interface and the loop
  // bound must follow the length.
  static const char* const names[] = {"pc", "ps2", "ps3", "xbox", "xbox2"};
  for (int i = 0; i < 5; ++i) {
    if (strcasecmp(name, names[i]) == 0) return i;
  }
  return -1;
}

bool path_is_safe_relative(const char* name) {
  if (!name[0] || is_separator(name[0]) || (isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':')) {
    return false;
  }
  const char* p = name;
  while (true) {
    const char* start = p;
    while (*p && !is_separator(*p)) ++p;
    size_t n = static_cast<size_t>(p - start);
    // The empty-component test also catches doubled and trailing separators: "a//b" and "a/" both
    // fail.
    if (n == 0 || (n == 1 && start[0] == '.') || (n == 2 && start[0] == '.' && start[1] == '.')) return false;
    if (!*p) return true;
    ++p;
  }
}

bool path_make_key(char* out, size_t size, const char* name) {
  size_t i = 0;
  for (; name[i]; ++i) {
    // Checked before the write, so the last byte stays free for the terminator.
    if (i + 1 >= size) {
      if (size) out[size - 1] = '\0';
      return false;
    }
    out[i] = fold(name[i]);
  }
  if (size) out[i] = '\0';
  return size > 0;
}

bool path_match_pattern(const char* name, const char* pattern) {
  // Greedy match with one backtrack point: the last '*' seen.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name) {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern && fold(*pattern) == fold(*name)) {
      ++pattern;
      ++name;
    } else if (star) {
      // Lets the star swallow one more character and retries behind it. For "abcbd" against "*bd"
      // the first 'b' fails at 'c', and a later retry matches the final "bd".
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

bool documents_path_create_folders(const char* path) {
  static const char token[] = "<CSIDL_PERSONAL>";
  char full[OS_PATH_SIZE];
  const char* at = strstr(path, token);
  if (at) {
    char documents[OS_PATH_SIZE];
    if (!os_documents_folder(documents, sizeof documents)) {
      msg_set("cannot find the documents folder: %s", strerror(errno));
      return false;
    }
    int n =
        snprintf(full, sizeof full, "%.*s%s%s", static_cast<int>(at - path), path, documents, at + sizeof token - 1);
    if (n < 0 || static_cast<size_t>(n) >= sizeof full) {
      msg_set("path too long: \"%s\"", path);
      return false;
    }
  } else if (!copy_bounded(full, sizeof full, path, strlen(path))) {
    msg_set("path too long: \"%s\"", path);
    return false;
  }
  for (char* p = full; *p; ++p) {
    if (*p == '\\') *p = '/';
  }
  // Creates each prefix that ends at a separator, then the whole path.
  for (char* p = full + 1;; ++p) {
    // The scan starts at the second character, so a leading '/' is not created as a folder of its
    // own.
    if (*p != '/' && *p != '\0') continue;
    char saved = *p;
    *p = '\0';
    if (!os_make_dir(full)) {
      msg_set("cannot create folder \"%s\": %s", full, strerror(errno));
      return false;
    }
    *p = saved;
    if (!saved) return true;
  }
}
