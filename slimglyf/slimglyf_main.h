// The half-width editor from its command line to its shutdown.
#pragma once

// The program's entry; run it through RunProgram so that an early end
// becomes its exit status.
int SlimglyfMain(int argc, char** argv);
