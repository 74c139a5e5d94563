#pragma once

// Registers the resources compiled into the static libraries (string table, font). Call once at start.
void initTidewrightResources();
