#pragma once
// Installs the automobile's console command ("vehicle_drive"). The automobile's hooks (replication
// in a match, the up-shift camera shake) keep their defaults until those subsystems land.

bool automobile_wiring_install();
