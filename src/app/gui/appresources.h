#pragma once
// The program's built-in pictures (logo, symbols) live in a static library, so their
// registration must be asked for once before the first ":/" path is used.
void initAppResources();

// The program's icon on every window, and the name of its desktop entry, so that docks and
// task bars show the program's own icon and group its windows under its menu entry.
void setDesktopIdentity();
