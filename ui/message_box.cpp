#include "ui/message_box.h"

#include "app/startup.h"

void message_box_show(const char* title, const char* text) { app_message_box(title, text); }
