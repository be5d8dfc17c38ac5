// slimglyf's buttons in the core's table.
#pragma once

// Gives Save the whole-file store's save; slimglyf has no rows of its own.
void InstallSlimglyfButtons();
