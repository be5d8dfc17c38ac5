// The view of the running store.
#include "core/editor_view.h"

EditorView View;
