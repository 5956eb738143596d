/*
 * Writes a document as a notebook expression: a list of cells in which each heading opens a group
 * holding the cells after it, and groups close by heading level. WriteHeader must come first, as
 * it resets the group stack and the separator. Each paragraph method (WriteTitle through
 * WriteNumberedEquation) then takes its place through OpenCell, writes a TextData or BoxData cell
 * and appends the cell's style and closing bracket. EndDocument closes the groups still open and
 * flushes. Text cells are split into runs by style, and mathematics is parsed into formulas that
 * the converter turns into boxes; only the first rejected formula's start is kept in
 * m_firstFailure.
 */
#include "export/NotebookFileWriter.h"

#include "document/CompList.h"
#include "document/ParaComp.h"
#include "export/ExportText.h"

#include <cstdio>
#include <memory>

namespace {

// The number of characters a run collects before it is written out. The string stays open, so the
// chunks read as one string, and a run may pass this by one material's text.
constexpr size_t kMaxRun = 255;

} // namespace

NotebookFileWriter::NotebookFileWriter(ByteStream& stream, Converter convert)
    : m_out(stream), m_convert(std::move(convert)) {}

void NotebookFileWriter::WriteHeader() {
    WriteRaw("Notebook[{\n");
    m_depth = 0;
    // A single level, 4, above every heading level (3 to 1), so OpenCell's closing loop never goes
    // below depth 0.
    m_levels.assign(1, 4);
    m_separator = false;
}

void NotebookFileWriter::EndDocument() {
    // Each open group needs its closing before the style definitions can follow the cell list.
    for (; m_depth > 0; --m_depth)
        WriteRaw("}, Open]]\n");
    WriteRaw("},\nStyleDefinitions -> \"");
    WriteRaw(kStyleSheet);
    WriteRaw("\"]");
    Flush();
}

// Level 0 is a plain cell, which needs only a comma after an earlier element. Levels 3, 2 and 1
// are title, section and subsection, and m_levels holds the level of each open group.
void NotebookFileWriter::OpenCell(int32_t level) {
    if (level == 0) {
        if (m_separator) WriteRaw(",\n");
        m_separator = true;
        return;
    }
    // Closes the groups of lower headings. With levels {4,3,2,1} open (title, section,
    // subsection), a section (2) closes the subsection's group and stops at depth 2, whose level
    // equals 2.
    while (level > m_levels[static_cast<size_t>(m_depth)]) {
        WriteRaw("\n}, Open  ]]\n");
        --m_depth;
        // The closed group is an element of the enclosing list: what follows needs a comma.
        m_separator = true;
    }
    // A lower heading nests a new group; an equal one closes the current group and opens a sibling
    // in its place, leaving m_levels unchanged.
    if (level < m_levels[static_cast<size_t>(m_depth)]) {
        if (m_separator) WriteRaw(",\n");
        WriteRaw("Cell[CellGroupData[{\n");
        ++m_depth;
        m_levels.resize(static_cast<size_t>(m_depth) + 1);
        m_levels[static_cast<size_t>(m_depth)] = level;
    } else {
        WriteRaw("\n}, Open  ]],\nCell[CellGroupData[{\n");
    }
    // The heading's own cell comes next in the new group; the cell after it needs a comma.
    m_separator = true;
}

void NotebookFileWriter::WriteTitle(ParaComp& para) {
    OpenCell(3);
    WriteTextCell(para, exporttext::kBold);
    WriteRaw(" \"Title\"]");
}

void NotebookFileWriter::WriteSection(ParaComp& para) {
    OpenCell(2);
    WriteTextCell(para, exporttext::kBold);
    WriteRaw(" \"Section\"]");
}

void NotebookFileWriter::WriteSubsection(ParaComp& para) {
    OpenCell(1);
    WriteTextCell(para, exporttext::kBold);
    WriteRaw(" \"Subsection\"]");
}

void NotebookFileWriter::WriteTextPara(ParaComp& para) {
    OpenCell(0);
    WriteTextCell(para, exporttext::kPlain);
    WriteRaw(" \"Text\"]");
}

void NotebookFileWriter::WriteInputPara(ParaComp& para) {
    OpenCell(0);
    WriteTextCell(para, exporttext::kTypewriter);
    WriteRaw(" \"Input\"]");
}

void NotebookFileWriter::WriteDisplayFormula(ParaComp& para) {
    OpenCell(0);
    WriteFormulaCell(para);
    WriteRaw(" \"DisplayFormula\",TextAlignment->Center]");
}

void NotebookFileWriter::WriteNumberedEquation(ParaComp& para) {
    OpenCell(0);
    WriteFormulaCell(para);
    WriteRaw(" \"NumberedEquation\",TextAlignment->Center]");
}

void NotebookFileWriter::WriteString(const std::u16string& run) {
    for (char16_t c : run) {
        // Quote and backslash are escaped and printable ASCII goes as it is. Every other UTF-16
        // unit becomes \:hhhh, so a surrogate pair gives two escapes; the buffer holds the six
        // characters and the terminator.
        if (c == '"') {
            WriteRaw("\\\"");
        } else if (c == '\\') {
            WriteRaw("\\\\");
        } else if (c >= 0x20 && c < 0x7F) {
            m_out.PutChar(static_cast<uint8_t>(c));
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\:%04x", static_cast<unsigned>(c));
            WriteRaw(escape);
        }
    }
}

void NotebookFileWriter::WriteQuoted(const std::u16string& text) {
    WriteRaw("\"");
    WriteString(text);
    WriteRaw("\"");
}

void NotebookFileWriter::WriteFormula(const exporttext::ParsedStretch& formula) {
    // Without a converter or a tree, a formula goes as its quoted text; with neither a usable tree
    // nor text, nothing is written.
    if (formula.tree && m_convert) {
        // A formula the kernel could not write stops the export at it, rather than going
        // into the notebook as some other formula.
        const std::optional<std::string> text = m_convert(*formula.tree);
        if (text)
            WriteRaw(text->c_str());
        else if (!m_firstFailure)
            m_firstFailure = formula.start;
    } else if (formula.text) {
        WriteQuoted(*formula.text);
    }
}

void NotebookFileWriter::WriteFormulaPieces(const std::vector<exporttext::ParsedStretch>& pieces) {
    // A single piece stands as its own box, without a row around it.
    if (pieces.size() == 1) return WriteFormula(pieces.front());
    if (pieces.empty()) return;
    // Formulas and text side by side: one row of their boxes.
    WriteRaw("RowBox[{");
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) WriteRaw(", ");
        WriteFormula(pieces[i]);
    }
    WriteRaw("}]");
}

// Ends the open element of `style`: the run's string or StyleBox is closed, followed by that
// style's option. Mathematics instead parses the components from `from` up to `to`, since the run
// stays empty while in math. A comma follows unless this is the cell's last element.
void NotebookFileWriter::CloseStyle(int32_t style, std::u16string& run, CompList& list,
                                    int32_t from, int32_t to, bool last) {
    switch (style) {
    case exporttext::kItalic:
        WriteString(run);
        WriteRaw("\",FontSlant->\"Italic\"]");
        break;
    case exporttext::kBold:
        WriteString(run);
        WriteRaw("\",FontWeight->\"Bold\"]");
        break;
    case exporttext::kMath: {
        // Words that are no formula join the text as a string of their own.
        const exporttext::ParsedStretch formula =
            exporttext::ParseStretch(list, from, to, m_firstFailure);
        if (formula.text) {
            WriteQuoted(*formula.text);
        } else {
            WriteRaw("Cell[BoxData[");
            WriteFormula(formula);
            WriteRaw("],\"Output\"]");
        }
        break;
    }
    default:
        WriteString(run);
        WriteRaw("\"");
        break;
    }
    if (!last) WriteRaw(",\n");
    run.clear();
}

void NotebookFileWriter::WriteTextCell(ParaComp& para, int32_t baseMode) {
    WriteRaw("Cell[TextData[{\n");
    // A bold cell opens a StyleBox whose string CloseStyle ends with the weight; other cells open
    // a plain string. So a paragraph that begins in mathematics leaves an empty string as its
    // first element.
    WriteRaw(baseMode == exporttext::kBold ? "StyleBox[\"" : "\"");
    CompList& list = *para.GetList(1);
    int32_t style = baseMode;
    int32_t mathStart = 1;
    std::u16string run;
    for (int32_t i = 1; i <= list.GetCount(); ++i) {
        TextComp& comp = *list.GetAt(i);
        const bool inText = exporttext::IsTextMaterial(comp);
        // Text material continues the text around it; after mathematics, the cell's own mode.
        const int32_t next = !inText ? exporttext::StyleOfFace(comp.GetStyleId())
                             : style == exporttext::kMath ? baseMode
                                                          : style;
        if (next != style) {
            CloseStyle(style, run, list, mathStart, i, false);
            style = next;
            // Mathematics writes nothing yet: CloseStyle writes its whole cell once the stretch
            // ends.
            if (style == exporttext::kMath)
                mathStart = i;
            else
                WriteRaw(style == exporttext::kItalic || style == exporttext::kBold ? "StyleBox[\""
                                                                                    : "\"");
        }
        if (style == exporttext::kMath) continue;
        // A long run is written into the open string, and the run starts afresh.
        if (run.size() >= kMaxRun) WriteString(run), run.clear();
        if (inText)
            run += exporttext::TextOfMaterial(comp);
        else if (!comp.IsNotChar())
            run += exporttext::UnicodeOf(comp);
    }
    // Closes the last element; an empty paragraph gives a single empty string.
    CloseStyle(style, run, list, mathStart, list.GetCount() + 1, true);
    WriteRaw("}], ");
}

void NotebookFileWriter::WriteFormulaCell(ParaComp& para) {
    WriteRaw("Cell[BoxData[\n");
    CompList& list = *para.GetList(1);
    // The whole paragraph, components 1 through the count, is parsed into formula and text pieces.
    WriteFormulaPieces(exporttext::ParsePieces(list, 1, list.GetCount() + 1, m_firstFailure));
    WriteRaw("], ");
}
