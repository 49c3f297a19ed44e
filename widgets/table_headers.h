// Table headers whose texts stay whole: the columns of a table are made at
// least as wide as their header's longest line, and the table at least as
// wide as those columns (stretched columns share the width equally, so each
// gets the widest one's room).
#pragma once

class QTableView;

namespace orb {

// Call after the header texts are set.
void KeepHeaderTextsWhole(QTableView* View);

}  // namespace orb
