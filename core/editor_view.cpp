// The view of the running store.
#include "editor_view.h"

EditorView View;
