// slimglyf's button table: the ten buttons of the half-width editor.
#include "button_bar.h"
#include "editing.h"
#include "shifts.h"
#include "whole_font_store.h"

Button ButtonTable[] = {
    {384, 320, SaveWholeFont, 0, " S a v e "},
    {384, 96, ClearGlyph, 1, " C l e a r "},
    {384, 128, CopyGlyph, 1, " C o p y "},
    {384, 160, PasteGlyph, 0, " P a s t e "},
    {384, 192, UndoGlyph, 0, " U n d o "},
    {512, 320, RequestQuit, 1, " Q u i t "},
    {384, 224, ShiftUp, 1, " U P "},
    {384, 288, ShiftDown, 1, " D O W N "},
    {336, 256, ShiftLeft, 1, " L E F T "},
    {432, 256, ShiftRight, 1, " R I G H T "},
    {-1, -1, nullptr, 0, ""},
};
