#pragma once
// The activities' registrations: the activity table, their hook tables and tweak variables.

bool activities_register();
