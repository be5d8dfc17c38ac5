// The sign that another editor has the same font open: each run holds a
// shared advisory lock on the font file for as long as it runs, and a run
// that finds one already held is told so, for its console. The lock goes
// with the process however it ends, so nothing stale is ever left behind.
#pragma once

#include <string>

// Takes the run's lock on the font; true when another run holds one too
// (another editor has the font open). The font opens either way.
bool LockFontFile(const std::string& name);
// Moves the lock to the file now under name, after a save replaced it.
void RelockFontFile(const std::string& name);
// Lets the lock go.
void UnlockFontFile();
