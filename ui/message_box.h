#pragma once
// The interface's message box.

// MINIMAL: the interface system is not built: the shell's message box shows the title and the
// text (on stderr when headless).
void message_box_show(const char* title, const char* text);
