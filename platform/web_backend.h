// The web page backend: shows the 640x480 one-bit screen in the page's
// canvas, takes the pointer and the keys from the page's events as the bytes
// a PC keyboard hands a DOS program, and gives the browser back control at
// every pointer read. It knows nothing of what the program draws or what the
// keys mean; the page (web/) owns the canvas, the files and the programs' runs.
#pragma once

// Installs the web backend for the program named (its name starts the
// title). Nothing is shown until the device layer opens the backend.
void UseWebBackend(const char* programName);
