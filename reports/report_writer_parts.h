// The parts of the report writer its sources share (report_writer.cpp and
// report_writer_runs.cpp): the table piece laid out as a grid and the
// alignments in the suite's terms. Only the writer's sources include it.
#pragma once

#include <string>
#include <vector>

#include "reports/open_office.h"
#include "reports/report_data.h"

namespace orb {

// A table piece laid out as a grid: each merged cell at its place, its text
// at its first (top left) cell.
struct TTablePiece {
  struct TPlaced {
    const TMergedCell* Cell;
    int Left, Top, Right, Bottom;
  };
  int Head = 0, Rows = 0, Cols = 0;
  std::vector<TPlaced> HeadCells, DataCells;
  std::vector<std::vector<std::string>> Texts;
};

namespace report_writer_parts {

// The value of a for x, else for y, else other.
template <class From, class To>
To Mapped(From a, From x, To forX, From y, To forY, To other) {
  return a == x ? forX : a == y ? forY : other;
}
inline TOpenPHA ParaAlignment(TAlignment a) { return Mapped(a, taLeftJustify, ophLeft, taRightJustify, ophRight, ophCenter); }
inline TOpenFHO TableAlignment(TAlignment a) {
  return Mapped(a, taLeftJustify, ofhoLeft, taRightJustify, ofhoRight, ofhoCenter);
}
inline TOpenFVO CellAlignment(TVerticalAlignment a) {
  return Mapped(a, taAlignTop, ofvoTop, taAlignBottom, ofvoBottom, ofvoCenter);
}

}  // namespace report_writer_parts

}  // namespace orb
