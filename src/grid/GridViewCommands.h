#pragma once

namespace vaduvizu {

class GridView;

// The table editors' keyboard and mouse conveniences on a grid, each switched on by an option
// of the settings that the caller reads at the moment of the event.

// Enter moves to the next field of the grid when enabled (the option to jump into the next
// field in the tables): the next visible field column, after the last one column 1 of the next
// row, after the last row column 1 of row 1; on the header row or the row-number column the
// focus stays. The key is consumed (set to 0) whenever enabled and Enter.
void Jump_Next_Grid_Field(GridView& grid, int& key, bool enabled);

// Fits a column to its widest text (header included, no padding) when enabled (the option to
// auto-size columns by double click) and the double-clicked cell is in the header row.
void Auto_Size_Grid_Column(GridView& grid, int row, int column, bool enabled);

// The width Auto_Size_Grid_Column gives a column.
int gridColumnTextWidth(const GridView& grid, int column);

} // namespace vaduvizu
