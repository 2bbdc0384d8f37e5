#pragma once
// Every question app/ asks of the user interface: the front end's videos, updated once a frame. The
// interface's installer in game/ fills the table; until the front end is built nothing plays.

struct app_interface_services {
  void (*videos_update)();
};
app_interface_services& app_interface_services_get();
void app_interface_services_reset();
