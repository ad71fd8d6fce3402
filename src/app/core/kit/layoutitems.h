// Emptying a layout of the cards or rows it holds.
#pragma once

class QLayout;

// Takes every item but the last `keep` (a trailing spacer, say) out of `layout`: its widget
// is hidden at once and deleted later (a signal of it may be on its way), the item goes.
// GUI thread.
void removeLayoutItems(QLayout *layout, int keep = 0);
