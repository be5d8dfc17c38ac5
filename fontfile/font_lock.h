// The notice that another editor has the same font open: each run holds a
// shared advisory lock on the font file for as long as it runs, and a run that
// finds one already held says so on its console. The lock goes with the
// process however it ends, so nothing stale is ever left behind.
#pragma once

#include <string>

// Takes the run's lock on the font; prints "another editor has this font
// open\n" when another run holds one. The font opens either way.
void LockFontFile(const std::string& name);
// Moves the lock to the file now under FileName, after a save replaced it.
void RelockFontFile();
// Lets the lock go.
void UnlockFontFile();
