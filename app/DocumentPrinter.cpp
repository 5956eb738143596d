#include "app/DocumentPrinter.h"

#include "app/TessaryView.h"
#include "document/CompSequence.h"
#include "document/DocSettings.h"
#include "document/DrawPort.h"
#include "document/TessaryDoc.h"
#include "mathbox/PaintPort.h"
#include "mathbox/StyleManager.h"

#include <QPrinter>
#include <QStringList>

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace {

// The page number's face and size: the plain text face at 10 points.
constexpr int32_t kNumberFace = 0;
constexpr int32_t kNumberSizeIndex = 7;

// One drawing level on the printer for the length of a scope.
class PrinterLevel {
public:
    PrinterLevel(PaintPort& port, BaseView& view, QPrinter& printer) : m_port(port) {
        m_port.BeginDCDraw(&view, printer);
    }
    ~PrinterLevel() { m_port.EndDraw(); }
    PrinterLevel(const PrinterLevel&) = delete;
    PrinterLevel& operator=(const PrinterLevel&) = delete;

private:
    PaintPort& m_port;
};

void DrawPageNumber(PaintPort& port, const DocSettings& settings, int32_t page,
                    const QPrinter& printer) {
    Str255 text;
    text.AppendNumber(settings.firstPage + page - 1);
    port.SetFace(kNumberFace);
    SizeGuard size(static_cast<int8_t>(kNumberSizeIndex - port.GetBaseSize()));
    port.SelectCurrentFont();
    const int32_t width = port.MeasureText(text).Width();
    port.SetOrigin(Point());
    port.MoveTo(Point((printer.width() - width) / 2, printer.height() - port.GetPrintMargin()));
    port.DrawString(text);
}

// The paragraphs that meet a page's band, each drawing only its lines on the page: printing
// time and the size of what is printed grow with the document, not with the number of pages
// times the length of its longest paragraph.
void DrawBand(const CompSequence& page, const Rect& band) {
    const int32_t last = page.FindByY(band.bottom);
    if (last == 0) return;
    for (int32_t k = page.FindByY(band.top); k <= last; ++k)
        page.GetAt(k)->DrawBand(band);
}

// The pages of `first` to `last` that a paragraph wider than the printable width crosses.
std::vector<int32_t> PagesCuttingLines(const CompSequence& page, const PrintLayout& layout,
                                       int32_t first, int32_t last) {
    std::vector<int32_t> cut;
    const int32_t width = layout.GetPageRect().Width();
    for (int32_t k = 1; k <= page.GetCount(); ++k) {
        const Rect frame = page.GetAt(k)->GetFrame();
        if (frame.right <= width) continue;
        for (int32_t p = first; p <= last; ++p) {
            const Rect band = layout.GetPageBand(p);
            if (frame.top < band.bottom && frame.bottom > band.top) cut.push_back(p);
        }
    }
    std::sort(cut.begin(), cut.end());
    cut.erase(std::unique(cut.begin(), cut.end()), cut.end());
    return cut;
}

} // namespace

QString CutPagesMessage(const QString& document, const std::vector<int32_t>& pages) {
    QStringList numbers;
    for (int32_t p : pages)
        numbers << QString::number(p);
    return QStringLiteral("A formula of \"%1\" is wider than the page and was cut off on %2 %3.")
        .arg(document, pages.size() == 1 ? QStringLiteral("page") : QStringLiteral("pages"),
             numbers.join(QStringLiteral(", ")));
}

void PrintLayout::SetPageBreak(int32_t page, int32_t bottom) {
    if (page < 1) return;
    if (static_cast<size_t>(page) > m_breaks.size()) m_breaks.resize(page, bottom);
    m_breaks[page - 1] = bottom;
}

Rect PrintLayout::GetPageBand(int32_t page) const {
    if (page < 1 || page > GetPageCount()) return Rect();
    const int32_t top = page == 1 ? 0 : m_breaks[page - 2];
    return Rect(0, top, m_page.Width(), m_breaks[page - 1]);
}

int32_t PrintDocumentView(TessaryView& view, QPrinter& printer, std::vector<int32_t>* cutPages) {
    auto* port = dynamic_cast<PaintPort*>(gDrawPort.Get());
    CompSequence* page = view.Page();
    if (port == nullptr || page == nullptr) return 0;
    const DocSettings& settings = view.Document().GetSettings();
    if (StyleManager* styles = gStyleManager.Get()) styles->ReleaseFonts();
    int32_t printed = 0;
    try {
        // Holds the job's painter open from the first page to the last.
        PrinterLevel job(*port, view, printer);
        // Pages drawn on nothing are no print: the caller reports it.
        if (!port->IsBound()) throw std::runtime_error("the printer cannot be drawn on");
        const int32_t margin = port->GetPrintMargin();
        PrintLayout layout(Rect(margin, margin, margin + port->GetColumnWidth(),
                                margin + port->GetPrintableHeight()));
        {
            PrinterLevel pagination(*port, view, printer);
            page->Paginate(layout);
        }
        // The pages the print dialog chose; none chosen means all of them.
        const int32_t first = printer.fromPage() > 0 ? printer.fromPage() : 1;
        const int32_t last = printer.toPage() > 0
                                 ? std::min<int32_t>(printer.toPage(), layout.GetPageCount())
                                 : layout.GetPageCount();
        if (cutPages != nullptr) *cutPages = PagesCuttingLines(*page, layout, first, last);
        for (int32_t p = first; p <= last; ++p) {
            if (p > first && !printer.newPage()) break;
            PrinterLevel level(*port, view, printer);
            if (settings.numberPages != 0) DrawPageNumber(*port, settings, p, printer);
            const Rect band = layout.GetPageBand(p);
            const Rect& paper = layout.GetPageRect();
            port->SetFace(0);
            port->SelectCurrentFont();
            port->SetOrigin(Point(-paper.left, band.top - paper.top));
            // The band is in document coordinates, as the drawing it clips.
            port->SetClipRect(band);
            DrawBand(*page, band);
            port->ClearClip();
            ++printed;
        }
    } catch (const std::exception&) {
        printed = 0;
        if (cutPages != nullptr) cutPages->clear();
    }
    if (StyleManager* styles = gStyleManager.Get()) styles->ReleaseFonts();
    // The page was laid out for paper: where the caret stood then says nothing about the
    // window, which has not moved.
    view.Relayout(false);
    return printed;
}
