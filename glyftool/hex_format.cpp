#include "font_formats.h"
#include "encodings.h"
