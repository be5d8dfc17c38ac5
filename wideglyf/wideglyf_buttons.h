// wideglyf's buttons in the core's table.
#pragma once

// Gives Save the paged store's save and adds PREV and NEXT.
void InstallWideglyfButtons();
