#pragma once
// The program's built-in pictures (logo, symbols) live in a static library, so their
// registration must be asked for once before the first ":/" path is used.
void initAppResources();
