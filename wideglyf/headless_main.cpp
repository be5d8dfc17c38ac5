// wideglyf driven by a script, with an in-memory screen.
#include "headless_backend.h"
#include "wideglyf_main.h"

int main(int argc, char** argv) { return RunHeadless(argc, argv, WideglyfMain); }
