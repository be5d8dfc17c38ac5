// The full-width editor from its command line to its shutdown.
#pragma once

// The program's entry; run it through RunProgram so that an early end
// becomes its exit status.
int WideglyfMain(int argc, char** argv);

// The first draw of page 0, then the event loop until the user quits.
void StartEditor();
