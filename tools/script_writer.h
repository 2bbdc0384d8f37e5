#pragma once
// Writes mission script files (".scriptx") from records: variables, managed groups and plain
// groupings, scripts with their condition, actions, nested delays and repeat count. Each element
// stands on a line of its own, so a record's line in the file is known when it is written. The
// tests' fixtures and the fuzz seeds are made with it.

#include <string>

class script_writer {
 public:
  // A root without "version" makes a file that the loader refuses.
  explicit script_writer(bool with_version = true);

  // An argument element: <tag>text</tag>.
  static std::string arg(const char* tag, const char* text);
  // A function or event call with its arguments' elements.
  static std::string function(const char* name, const std::string& args = "");
  static std::string event(const char* name, const std::string& args = "");

  void var(const char* name);
  // "managed" (its name), "group" or "ref": the scripts written until `end` stand inside.
  void begin(const char* element, const char* name = nullptr);
  void end();
  // A script; a null condition writes none. `repeatable` is written as given, null for none.
  // Gives the line of the "script" element.
  int begin_script(const char* condition, const char* repeatable = nullptr, bool disabled = false);
  void end_script();
  // An action of the current script or delay; with a variable its result goes there.
  void action(const char* name, const std::string& args = "", const char* variable = nullptr);
  void begin_delay(float min_seconds, float max_seconds);
  void end_delay();
  // An element the loader does not know, written where it stands.
  void raw(const std::string& text);

  // The file's text, every open element closed.
  std::string text() const;
  int line() const { return line_; }

 private:
  void put(const std::string& text);

  std::string text_;
  std::string open_[32];
  int depth_ = 0;
  int line_ = 1;
};
