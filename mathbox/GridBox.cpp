/*
 * Stores a grid of cell lists as columns of equal length and handles its editing, layout, hit
 * testing, navigation, storage and keys. GridColumn is a vector of owned cells addressed from row
 * 1; GridBox keeps its columns plus a shared row count that is 0 whenever no column remains.
 * Blocks of rows or columns move as whole grids of the same kind made by NewEmpty, so removed
 * blocks can go back in through the Insert...From methods. Layout stores column widths and row
 * extents that SetOrigin, ColumnAt, RowAt and GetRowRect read, so it must run first. As the
 * component's lists, cells are numbered row by row from 1.
 */
#include "mathbox/GridBox.h"

#include "document/DocStream.h"
#include "document/DrawPort.h"
#include "document/OutBuffer.h"
#include "platform/Exceptions.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

// The mode word a box's empty list hands its placeholder run.
constexpr int32_t kBoxPlaceholderMode = 1;

// Character codes compared with the low byte of the key in HandleKey.
constexpr int32_t kBackspace = 8;
constexpr int32_t kTab = 9;
constexpr int32_t kReturn = 13;

// Edit codes the grid answers keys with; the view turns them into actions.
constexpr int32_t kExtendLeft = 807;
constexpr int32_t kBoundaryNext = 902;
constexpr int32_t kBeforeOwner = 905;
constexpr int32_t kExitRight = 906;
constexpr int32_t kNextCellRight = 907;
constexpr int32_t kColumnBoundary = 908;
constexpr int32_t kRowBoundary = 909;
constexpr int32_t kInsertColumn = 1004;
constexpr int32_t kInsertRow = 1005;
// Answered when Tab or Return on a boundary has nothing to do there.
constexpr int32_t kNoEdit = 2000;

// The stored counts are 16-bit.
constexpr int32_t kMaxStoredCount = 32767;
// A stored cell is at least its list's 32-bit record count.
constexpr int32_t kMinCellBytes = 4;

// Each new cell is an empty list; callers give it an owner and size level.
std::unique_ptr<CompList> NewCell() {
    return std::make_unique<CompList>();
}

} // namespace

// --- GridColumn ---

GridColumn::GridColumn(int32_t rows) {
    // A negative count gives an empty column.
    m_cells.reserve(static_cast<size_t>(std::max(rows, 0)));
    for (int32_t r = 0; r < rows; ++r)
        m_cells.push_back(NewCell());
}

void GridColumn::InsertAt(std::unique_ptr<CompList> cell, int32_t row) {
    // row counts from 1 and may be one past the last cell, which appends.
    m_cells.insert(m_cells.begin() + (row - 1), std::move(cell));
}

void GridColumn::InsertAllFrom(GridColumn& other, int32_t row) {
    m_cells.insert(m_cells.begin() + (row - 1), std::make_move_iterator(other.m_cells.begin()),
                   std::make_move_iterator(other.m_cells.end()));
    other.m_cells.clear();
}

// Moves rows first..last (from 1, inclusive) into a new column and closes the gap; taking 2..3 of
// five cells leaves cells 1, 4 and 5.
std::unique_ptr<GridColumn> GridColumn::Take(int32_t first, int32_t last) {
    auto taken = std::make_unique<GridColumn>();
    taken->m_cells.reserve(static_cast<size_t>(last - first + 1));
    for (int32_t r = first; r <= last; ++r)
        taken->m_cells.push_back(std::move(m_cells[static_cast<size_t>(r - 1)]));
    m_cells.erase(m_cells.begin() + (first - 1), m_cells.begin() + last);
    return taken;
}

// The copied cells belong to no grid until Adopt is called.
std::unique_ptr<GridColumn> GridColumn::Clone() const {
    auto copy = std::make_unique<GridColumn>();
    copy->m_cells.reserve(m_cells.size());
    for (const auto& cell : m_cells)
        copy->m_cells.push_back(cell->Clone());
    return copy;
}

void GridColumn::Adopt(GridBox& grid) {
    for (auto& cell : m_cells) {
        cell->SetOwner(&grid, kBoxPlaceholderMode);
        cell->SetSizeLevel(grid.GetSizeLevel());
    }
}

// --- Construction and access ---

GridBox::GridBox(int32_t columns, int32_t rows) {
    // A non-positive count in either direction leaves a grid with no columns and 0 rows.
    if (columns <= 0 || rows <= 0) return;
    for (int32_t c = 0; c < columns; ++c) {
        auto column = std::make_unique<GridColumn>(rows);
        column->Adopt(*this);
        m_columns.push_back(std::move(column));
    }
    m_rowCount = rows;
}

GridColumn& GridBox::GetColumn(int32_t column) const {
    // A column outside 1..count throws std::out_of_range through CheckRange.
    CheckRange(column, column, GetColumnCount(), "column");
    return *m_columns[static_cast<size_t>(column - 1)];
}

CompList* GridBox::GetCell(int32_t column, int32_t row) const {
    CheckRange(row, row, m_rowCount, "row");
    return GetColumn(column).GetCell(row);
}

// Searches column by column; on a miss both outputs are set to 0.
bool GridBox::FindCell(const CompList* list, int32_t& column, int32_t& row) const {
    for (int32_t c = 1; c <= GetColumnCount(); ++c)
        for (int32_t r = 1; r <= m_rowCount; ++r)
            if (m_columns[static_cast<size_t>(c - 1)]->GetCell(r) == list) {
                column = c;
                row = r;
                return true;
            }
    column = row = 0;
    return false;
}

void GridBox::CheckRange(int32_t first, int32_t last, int32_t count, const char* what) const {
    // For row 5 of a 4-row grid the message reads "grid row 5..5 outside 1..4".
    if (first < 1 || last < first || last > count)
        throw std::out_of_range(std::string("grid ") + what + " " + std::to_string(first) + ".." +
                                std::to_string(last) + " outside 1.." + std::to_string(count));
}

GridBox& GridBox::SameKind(const OwnedComponent& other) const {
    auto* grid = dynamic_cast<GridBox*>(other.get());
    // The reference returned stays owned by `other`; a grid of another type tag, or no grid, is
    // refused with std::invalid_argument.
    if (grid == nullptr || !(grid->GetTypeTag() == GetTypeTag()))
        throw std::invalid_argument("rows and columns go only into a grid of their own kind");
    return *grid;
}

// --- Rows and columns ---

void GridBox::AppendColumn(std::unique_ptr<GridColumn> column) {
    const int32_t rows = column->GetCount();
    // An empty column into an empty grid is dropped. Otherwise the shorter side is padded with
    // empty cells: appending a 3-cell column to a 2-row grid gives every existing column a third
    // cell and sets the row count to 3.
    if (rows == 0 && m_columns.empty()) return;
    // Room first, so that nothing below fails half-way.
    m_columns.reserve(m_columns.size() + 1);
    while (column->GetCount() < m_rowCount)
        column->Append(NewCell());
    for (auto& existing : m_columns)
        while (existing->GetCount() < rows) {
            auto cell = NewCell();
            cell->SetOwner(this, kBoxPlaceholderMode);
            cell->SetSizeLevel(GetSizeLevel());
            existing->Append(std::move(cell));
        }
    column->Adopt(*this);
    m_rowCount = std::max(m_rowCount, rows);
    m_columns.push_back(std::move(column));
    Changed();
}

void GridBox::InsertColumnAt(int32_t column) {
    CheckRange(column, column, GetColumnCount() + 1, "column");
    // The new column has at least one row, so inserting into an empty grid gives a 1×1 grid.
    auto fresh = std::make_unique<GridColumn>(std::max(m_rowCount, 1));
    fresh->Adopt(*this);
    m_columns.insert(m_columns.begin() + (column - 1), std::move(fresh));
    m_rowCount = std::max(m_rowCount, 1);
    Changed();
}

void GridBox::InsertRowAt(int32_t row) {
    CheckRange(row, row, m_rowCount + 1, "row");
    // An empty grid has no columns to add a row to, so it gets one column of one row instead.
    if (m_columns.empty()) {
        InsertColumnAt(1);
        return;
    }
    // The new cells for every column are made before any column changes.
    std::vector<std::unique_ptr<CompList>> cells;
    for (size_t c = 0; c < m_columns.size(); ++c) {
        cells.push_back(NewCell());
        cells.back()->SetOwner(this, kBoxPlaceholderMode);
        cells.back()->SetSizeLevel(GetSizeLevel());
    }
    for (size_t c = 0; c < m_columns.size(); ++c)
        m_columns[c]->InsertAt(std::move(cells[c]), row);
    ++m_rowCount;
    Changed();
}

OwnedComponent GridBox::CopyColumns(int32_t first, int32_t last) const {
    CheckRange(first, last, GetColumnCount(), "columns");
    // NewEmpty makes the copy the same subclass, and AppendColumn gives it the cloned cells.
    OwnedGrid copy = NewEmpty();
    for (int32_t c = first; c <= last; ++c)
        copy->AppendColumn(m_columns[static_cast<size_t>(c - 1)]->Clone());
    return OwnedComponent(copy.release());
}

OwnedComponent GridBox::CopyRows(int32_t first, int32_t last) const {
    CheckRange(first, last, m_rowCount, "rows");
    OwnedGrid copy = NewEmpty();
    for (const auto& column : m_columns) {
        auto cells = std::make_unique<GridColumn>();
        for (int32_t r = first; r <= last; ++r)
            cells->Append(column->GetCell(r)->Clone());
        copy->AppendColumn(std::move(cells));
    }
    return OwnedComponent(copy.release());
}

OwnedComponent GridBox::RemoveColumns(int32_t first, int32_t last) {
    CheckRange(first, last, GetColumnCount(), "columns");
    OwnedGrid taken = NewEmpty();
    // The removed columns keep the full row count in the taken grid. Removing every column leaves
    // this grid with 0 rows.
    taken->m_columns.reserve(static_cast<size_t>(last - first + 1));
    for (int32_t c = first; c <= last; ++c) {
        auto& column = m_columns[static_cast<size_t>(c - 1)];
        column->Adopt(*taken);
        taken->m_columns.push_back(std::move(column));
    }
    taken->m_rowCount = m_rowCount;
    m_columns.erase(m_columns.begin() + (first - 1), m_columns.begin() + last);
    if (m_columns.empty()) m_rowCount = 0;
    taken->Changed();
    Changed();
    return OwnedComponent(taken.release());
}

OwnedComponent GridBox::RemoveRows(int32_t first, int32_t last) {
    CheckRange(first, last, m_rowCount, "rows");
    OwnedGrid taken = NewEmpty();
    taken->m_columns.reserve(m_columns.size());
    for (auto& column : m_columns) {
        auto cells = column->Take(first, last);
        cells->Adopt(*taken);
        taken->m_columns.push_back(std::move(cells));
    }
    taken->m_rowCount = last - first + 1;
    m_rowCount -= last - first + 1;
    // Removing every row also drops the emptied columns, so an empty grid has no columns.
    if (m_rowCount == 0) m_columns.clear();
    taken->Changed();
    Changed();
    return OwnedComponent(taken.release());
}

std::unique_ptr<GridColumn> GridBox::RemoveFirstColumn() {
    CheckRange(1, 1, GetColumnCount(), "column");
    // InsertRowsFrom uses this to hand over another grid's columns one at a time.
    auto column = std::move(m_columns.front());
    m_columns.erase(m_columns.begin());
    if (m_columns.empty()) m_rowCount = 0;
    Changed();
    return column;
}

void GridBox::InsertRowsFrom(OwnedComponent other, int32_t row) {
    GridBox& from = SameKind(other);
    // An empty grid takes the other grid's columns whole.
    if (m_columns.empty()) {
        InsertColumnsFrom(std::move(other), 1);
        return;
    }
    CheckRange(row, row, m_rowCount + 1, "row");
    if (from.GetColumnCount() != GetColumnCount())
        throw std::invalid_argument("rows must have as many cells as the grid has columns");
    const int32_t added = from.m_rowCount;
    // Room in every column first: after that, moving the cells cannot fail half-way.
    for (auto& column : m_columns)
        column->Reserve(column->GetCount() + added);
    // Each column here takes the next first column of `other`, pairing them left to right, and
    // `other` is left with no columns.
    for (auto& column : m_columns) {
        std::unique_ptr<GridColumn> cells = from.RemoveFirstColumn();
        cells->Adopt(*this);
        column->InsertAllFrom(*cells, row);
    }
    m_rowCount += added;
    Changed();
}

void GridBox::InsertColumnsFrom(OwnedComponent other, int32_t column) {
    GridBox& from = SameKind(other);
    CheckRange(column, column, GetColumnCount() + 1, "column");
    if (!m_columns.empty() && from.m_rowCount != m_rowCount)
        throw std::invalid_argument("columns must have as many cells as the grid has rows");
    // An empty grid takes the row count of the columns it receives; a filled one demands equal
    // counts.
    if (m_columns.empty()) m_rowCount = from.m_rowCount;
    m_columns.reserve(m_columns.size() + from.m_columns.size());
    int32_t at = column - 1;
    for (auto& taken : from.m_columns) {
        taken->Adopt(*this);
        m_columns.insert(m_columns.begin() + at++, std::move(taken));
    }
    from.m_columns.clear();
    from.m_rowCount = 0;
    Changed();
}

Rect GridBox::GetRowRect(int32_t row) const {
    const Rect frame = GetFrame();
    // An empty grid's row band has zero height at the frame's bottom; a row past the last one is a
    // band 2 units tall under it.
    if (m_columns.empty()) return Rect(frame.left, frame.bottom, frame.right, frame.bottom);
    if (row > m_rowCount) {
        const int32_t top = GetCell(1, m_rowCount)->GetGlobalBounds().bottom;
        return Rect(frame.left, top, frame.right, top + 2 * m_unit);
    }
    const Rect cell = GetCell(1, row)->GetGlobalBounds();
    return Rect(frame.left, cell.top, frame.right, cell.bottom);
}

Rect GridBox::GetColumnRect(int32_t column) const {
    const Rect frame = GetFrame();
    // Same rules as GetRowRect across columns: an empty grid gives a zero-width band at the
    // frame's right, and a column past the last gives a band 2 units wide beside it.
    if (m_columns.empty()) return Rect(frame.right, frame.top, frame.right, frame.bottom);
    if (column > GetColumnCount()) {
        const int32_t left = GetCell(GetColumnCount(), 1)->GetGlobalBounds().right;
        return Rect(left, frame.top, left + 2 * m_unit, frame.bottom);
    }
    const Rect cell = GetCell(column, 1)->GetGlobalBounds();
    return Rect(cell.left, frame.top, cell.right, frame.bottom);
}

// --- The component contract ---

OwnedComponent GridBox::Clone() const {
    OwnedGrid copy = NewEmpty();
    for (const auto& column : m_columns)
        copy->AppendColumn(column->Clone());
    copy->SetSizeLevel(GetSizeLevel());
    return OwnedComponent(copy.release());
}

void GridBox::InvalidateAll() {
    for (const auto& column : m_columns)
        for (int32_t r = 1; r <= column->GetCount(); ++r)
            column->GetCell(r)->InvalidateAll();
    m_needsLayout = true;
}

void GridBox::Layout() {
    SizeGuard size(GetSizeLevel());
    // Rows start at top 0 and bottom 0, so each row's band reaches the baseline even when every
    // cell lies above or below it.
    m_rowTop.assign(static_cast<size_t>(m_rowCount), 0);
    m_rowBottom.assign(static_cast<size_t>(m_rowCount), 0);
    m_unit = gDrawPort->GetSpacing();
    const int32_t gap = 2 * m_unit;
    const int32_t axis = gDrawPort->GetMathAxis();
    m_padding = GetPadding();
    m_columnRule = GetColumnRule();
    m_headerRule = GetHeaderRule();

    int32_t total = 0;
    for (auto& column : m_columns) {
        column->width = 0;
        for (int32_t r = 1; r <= column->GetCount(); ++r) {
            CompList* cell = column->GetCell(r);
            cell->LayoutToPage();
            const Rect frame = cell->GetFrame();
            column->width = std::max(column->width, frame.right);
            const size_t k = static_cast<size_t>(r - 1);
            m_rowTop[k] = std::min(m_rowTop[k], frame.top);
            m_rowBottom[k] = std::max(m_rowBottom[k], frame.bottom);
        }
        // total carries one gap per column; for widths 10 and 20 with a gap of 6 it is 42.
        total += column->width + gap;
    }

    if (m_columns.empty()) {
        // Nothing to divide: the frame is the padding alone, on the axis.
        m_bounds = Rect(0, axis - m_padding, 2 * m_padding, axis + m_padding);
    } else {
        // Height is the header rule, one gap per row and the row heights, centred on the math
        // axis. With rows 12 and 14 high, gap 6, no header rule and axis -5, height is 38 and the
        // frame runs from -26 to 16 with padding 2. The width is 42 + 1 + 4 = 47 with column rule
        // 1.
        int32_t height = m_headerRule + m_rowCount * gap;
        for (int32_t r = 0; r < m_rowCount; ++r)
            height += m_rowBottom[static_cast<size_t>(r)] - m_rowTop[static_cast<size_t>(r)];
        const int32_t columns = GetColumnCount();
        m_bounds = Rect(0, axis - height / 2 - m_padding,
                        total + (columns - 1) * m_columnRule + 2 * m_padding,
                        axis + height / 2 + m_padding);
    }
    m_needsLayout = false;
}

void GridBox::SetOrigin(Point point) {
    m_origin = point;
    const int32_t gap = 2 * m_unit;
    // The first column starts half a gap plus the padding in, matching ColumnAt.
    int32_t x = point.x + gap / 2 + m_padding;
    for (auto& column : m_columns) {
        int32_t y = point.y + m_bounds.top + gap / 2 + m_padding;
        for (int32_t r = 1; r <= column->GetCount(); ++r) {
            CompList* cell = column->GetCell(r);
            const Rect frame = cell->GetFrame();
            Rect widened = frame;
            // A narrower cell's bounds are widened to the column width: a cell 10 wide in a
            // 20-wide column gets left -5 and right 15.
            if (frame.Width() < column->width) {
                widened.left = (frame.Width() - column->width) / 2;
                widened.right = widened.left + column->width;
            }
            // Every cell of a row takes the row's shared top and bottom, so a row's cells line up.
            widened.top = GetRowTop(r);
            widened.bottom = GetRowBottom(r);
            cell->SetBounds(widened);
            // The origin is placed so that the band's top lies at y.
            cell->SetOrigin(Point(x, y - widened.top));
            cell->StretchRuns(cell->GetGlobalBounds());
            y += widened.bottom - widened.top + gap;
            // The header rule is added once, below row 1.
            if (r == 1) y += m_headerRule;
        }
        x += column->width + m_columnRule + gap;
    }
}

int32_t GridBox::ColumnAt(int32_t x) const {
    const int32_t gap = 2 * m_unit;
    // Column c's zone runs from its left edge to its width, with rule and gaps between zones
    // answering 0. With padding 2, gap 6, rule 1 and widths 10 and 20, column 1 covers x 5..14 and
    // column 2 covers 22..41, relative to the origin.
    x -= m_origin.x;
    int32_t end = gap / 2 + m_padding;
    for (int32_t c = 1; c <= GetColumnCount(); ++c) {
        const int32_t width = m_columns[static_cast<size_t>(c - 1)]->width;
        end += width;
        if (x < end && x >= end - width) return c;
        end += m_columnRule + gap;
    }
    return 0;
}

int32_t GridBox::RowAt(int32_t y) const {
    if (m_columns.empty()) return 0;
    const int32_t gap = 2 * m_unit;
    // Row 1's zone takes the header rule below it.
    int32_t end = m_headerRule + m_origin.y + m_bounds.top + gap / 2 + m_padding;
    // A row's zone is its height only; y values in the gaps between rows answer 0.
    for (int32_t r = 1; r <= m_rowCount; ++r) {
        const int32_t height = GetRowBottom(r) - GetRowTop(r);
        end += height;
        if (y < end && y >= end - height) return r;
        end += gap;
    }
    return 0;
}

DocPos GridBox::PosFromPoint(Point point, bool rightHalf) {
    const int32_t column = ColumnAt(point.x);
    const int32_t row = RowAt(point.y);
    // A point in a cell gets that cell's position; any other point, the grid's own.
    if (column > 0 && row > 0) return GetCell(column, row)->PosFromPoint(point, rightHalf);
    return TextComp::PosFromPoint(point, rightHalf);
}

TextComp* GridBox::FindAt(Point point) {
    const int32_t column = ColumnAt(point.x);
    const int32_t row = RowAt(point.y);
    if (column == 0 || row == 0) return this;
    TextComp* found = GetCell(column, row)->FindAt(point);
    // A miss inside a cell, or a point outside every cell, answers the grid itself.
    return found != nullptr ? found : this;
}

void GridBox::DrawCells() {
    for (const auto& column : m_columns)
        for (int32_t r = 1; r <= column->GetCount(); ++r)
            column->GetCell(r)->Draw();
}

void GridBox::Draw() {
    DrawCells();
}

void GridBox::WriteRowsText(OutBuffer& out, bool amid) {
    // Rows become braced lists inside the outer delimiters. A 2×2 grid writes {{a, b}, {c, d}}, or
    // List[{a, b}, {c, d}] amid other input.
    out.PutString(amid ? "List[" : "{");
    for (int32_t r = 1; r <= GetRowCount(); ++r) {
        out.PutString(r > 1 ? ", {" : "{");
        for (int32_t c = 1; c <= GetColumnCount(); ++c) {
            if (c > 1) out.PutString(", ");
            GetCell(c, r)->WriteKernelInput(out);
        }
        out.PutChar('}');
    }
    out.PutChar(amid ? ']' : '}');
}

bool GridBox::IsEqual(const TextComp& other) const {
    // Equal list counts alone would accept a 2×3 grid against a 3×2 one, so the column count is
    // checked as well before comparing cells in list order.
    if (!(other.GetTypeTag() == GetTypeTag()) || other.GetListCount() != GetListCount())
        return false;
    // Two grids of one cell count but other shapes are not the same grid.
    const auto* grid = dynamic_cast<const GridBox*>(&other);
    if (grid == nullptr || grid->GetColumnCount() != GetColumnCount()) return false;
    for (int32_t i = 1; i <= GetListCount(); ++i)
        if (!GetList(i)->IsEqual(*other.GetList(i))) return false;
    return true;
}

CompList* GridBox::GetList(int32_t i) const {
    if (i < 1 || i > GetListCount()) return nullptr;
    const int32_t columns = GetColumnCount();
    // Lists run row by row: with 3 columns, list 5 is column (4 % 3) + 1 = 2 of row 4 / 3 + 1 = 2.
    return GetCell((i - 1) % columns + 1, (i - 1) / columns + 1);
}

int32_t GridBox::IndexOfList(const CompList* list) const {
    int32_t column = 0;
    int32_t row = 0;
    // The inverse of GetList: cell (2, 2) of a 3-column grid is list 5, and a list not in the grid
    // gives 0.
    return FindCell(list, column, row) ? (row - 1) * GetColumnCount() + column : 0;
}

CompList* GridBox::ListLeftOf(const CompList* from) const {
    if (m_columns.empty()) return nullptr;
    // From outside the grid the last cell comes first. From the first column a move wraps to the
    // previous row's last cell, and cell (1, 1) has nothing to its left.
    if (from == nullptr) return GetCell(GetColumnCount(), m_rowCount);
    int32_t c = 0;
    int32_t r = 0;
    if (!FindCell(from, c, r)) return nullptr;
    if (c > 1) return GetCell(c - 1, r);
    return r > 1 ? GetCell(GetColumnCount(), r - 1) : nullptr;
}

CompList* GridBox::ListRightOf(const CompList* from) const {
    if (m_columns.empty()) return nullptr;
    // From outside the first cell comes first; from the last column a move wraps to the next row's
    // first cell, and the last cell has nothing to its right.
    if (from == nullptr) return GetCell(1, 1);
    int32_t c = 0;
    int32_t r = 0;
    if (!FindCell(from, c, r)) return nullptr;
    if (c < GetColumnCount()) return GetCell(c + 1, r);
    return r < m_rowCount ? GetCell(1, r + 1) : nullptr;
}

CompList* GridBox::ListAbove(const CompList* from) const {
    int32_t c = 0;
    int32_t r = 0;
    // Stays in the same column; the top row, or a list not in the grid, gives null.
    return FindCell(from, c, r) && r > 1 ? GetCell(c, r - 1) : nullptr;
}

CompList* GridBox::ListBelow(const CompList* from) const {
    int32_t c = 0;
    int32_t r = 0;
    return FindCell(from, c, r) && r < m_rowCount ? GetCell(c, r + 1) : nullptr;
}

void GridBox::Write(DocStream& stream) const {
    // The check comes before anything is written, since each count is stored as a 16-bit short.
    if (GetColumnCount() > kMaxStoredCount || m_rowCount > kMaxStoredCount)
        throw platform::FileException(platform::FileException::Cause::TooLarge, 0,
                                      "a grid has more rows or columns than a document can hold");
    // The record is the column count, then for each column its cell count followed by its cells.
    stream.WriteShort(static_cast<int16_t>(GetColumnCount()));
    for (const auto& column : m_columns) {
        stream.WriteShort(static_cast<int16_t>(column->GetCount()));
        for (int32_t r = 1; r <= column->GetCount(); ++r)
            column->GetCell(r)->Write(stream);
    }
}

void GridBox::Read(DocStream& stream) {
    // Reading appends columns, so it only runs on an empty grid and throws std::logic_error
    // otherwise.
    if (!m_columns.empty()) throw std::logic_error("a grid reads its record only while empty");
    const int32_t columns = stream.ReadShort();
    // Negative counts are handed to the stream as a failure.
    if (columns < 0) stream.Fail();
    // Every column is at least its own cell count.
    stream.RequireBytes(int64_t{columns} * 2);
    std::vector<std::unique_ptr<GridColumn>> read;
    read.reserve(static_cast<size_t>(columns));
    for (int32_t c = 0; c < columns; ++c) {
        const int32_t cells = stream.ReadShort();
        if (cells < 0) stream.Fail();
        // Before cells are read the stream must hold at least 4 bytes for each counted cell, so a
        // damaged count cannot lead to reading far past the data.
        stream.RequireBytes(int64_t{cells} * kMinCellBytes);
        auto column = std::make_unique<GridColumn>();
        for (int32_t r = 0; r < cells; ++r) {
            auto cell = NewCell();
            cell->Read(stream);
            column->Append(std::move(cell));
        }
        read.push_back(std::move(column));
    }
    // Columns of different lengths (a damaged record) are padded to the longest, so that no
    // stored cell is lost; a grid without a single cell is an empty grid.
    for (auto& column : read)
        AppendColumn(std::move(column));
    // A grid whose read columns add no cells ends with no columns.
    if (m_rowCount == 0) m_columns.clear();
    InvalidateLayout();
}

DocPos GridBox::GetCaretAfterInsert() {
    DocPos pos;
    if (m_columns.empty()) return TextComp::GetCaretAfterInsert();
    // The caret goes to the start of cell (1, 1); an empty grid leaves it to TextComp.
    pos.SetAt(GetCell(1, 1), 1);
    return pos;
}

void GridBox::ApplyStyle(int32_t face) {
    for (int32_t i = 1; i <= GetListCount(); ++i) {
        CompList* cell = GetList(i);
        // The range 1..count+1 covers each cell from start to end.
        cell->ApplyStyle(face, 1, cell->GetCount() + 1);
    }
}

void GridBox::SetSizeLevel(uint8_t level) {
    // Unlike a differential's order list, every cell takes the grid's own level.
    MathComp::SetSizeLevel(level);
    for (const auto& column : m_columns)
        for (int32_t r = 1; r <= column->GetCount(); ++r)
            column->GetCell(r)->SetSizeLevel(level);
}

int32_t GridBox::HandleKey(const DocPos& pos, int32_t key, int32_t flag1, int32_t flag2) {
    const bool onBoundary = pos.kind == DocPos::kOnGrid;
    // Only the low byte of the key selects the case; flag1 and flag2 choose between two answers.
    switch (key & 0xFF) {
    case kBackspace:
        // Backspace on a boundary leaves the grid at boundary 1 and extends the selection left
        // elsewhere; inside a cell it falls through.
        if (onBoundary) return pos.index == 1 ? kBeforeOwner : kExtendLeft;
        break;
    case kTab:
        // Tab in a cell moves to the next cell, or to a column boundary with flag1. On a column
        // boundary flag2 asks for a new column; on a row boundary Tab does nothing.
        if (!onBoundary) return flag1 != 0 ? kColumnBoundary : kNextCellRight;
        if (pos.columns == 0) return kNoEdit;
        return flag2 != 0 ? kInsertColumn : kBoundaryNext;
    case kReturn:
        // Return mirrors Tab for rows: in a cell it exits right, or goes to a row boundary with
        // flag1, and on a row boundary flag2 inserts a row.
        if (!onBoundary) return flag1 != 0 ? kRowBoundary : kExitRight;
        if (pos.columns != 0) return kNoEdit;
        return flag2 != 0 ? kInsertRow : kBoundaryNext;
    default:
        break;
    }
    return MathComp::HandleKey(pos, key, flag1, flag2);
}

bool GridBox::IsCommandEnabled(int32_t id, const DocPos& pos) const {
    // Insert column is offered only on a column boundary, and insert row only on a row boundary,
    // the same cases HandleKey answers with them.
    if (id == kInsertColumn) return pos.kind == DocPos::kOnGrid && pos.columns != 0;
    if (id == kInsertRow) return pos.kind == DocPos::kOnGrid && pos.columns == 0;
    return TextComp::IsCommandEnabled(id, pos);
}
