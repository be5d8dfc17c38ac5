// wideglyf's button table: the ten buttons both editors have, with the paged
// store's save, and the two page turns.
#include "button_bar.h"
#include "code_table.h"
#include "editing.h"
#include "paged_font_store.h"
#include "shifts.h"

Button ButtonTable[] = {
    {384, 320, SavePagedFont, 0, " S a v e "},
    {384, 96, ClearGlyph, 1, " C l e a r "},
    {384, 128, CopyGlyph, 1, " C o p y "},
    {384, 160, PasteGlyph, 0, " P a s t e "},
    {384, 192, UndoGlyph, 0, " U n d o "},
    {512, 320, RequestQuit, 1, " Q u i t "},
    {384, 224, ShiftUp, 1, " U P "},
    {384, 288, ShiftDown, 1, " D O W N "},
    {336, 256, ShiftLeft, 1, " L E F T "},
    {432, 256, ShiftRight, 1, " R I G H T "},
    {512, 96, PreviousPage, 1, " P R E V "},
    {512, 128, NextPage, 1, " N E X T "},
    {-1, -1, nullptr, 0, ""},
};
