// A character cell of the menu screen; rendering hands it from item to item.
#pragma once

class TCL_LOCATOR {
public:
    TCL_LOCATOR() = default;
    TCL_LOCATOR(const TCL_LOCATOR&) = default;
    TCL_LOCATOR(int column, int row) : column(column), row(row) {}
    TCL_LOCATOR& operator=(const TCL_LOCATOR&) = default;

    void Locate(int newColumn, int newRow) {
        column = newColumn;
        row = newRow;
    }
    // Both change the left operand and hand it back: callers chain them.
    TCL_LOCATOR& operator+(const TCL_LOCATOR& other) { return Move(other.column, other.row); }
    TCL_LOCATOR& operator-(const TCL_LOCATOR& other) { return Move(-other.column, -other.row); }
    TCL_LOCATOR& Move(int columns, int rows) {
        column += columns;
        row += rows;
        return *this;
    }

    int column = 0;
    int row = 0;
};
