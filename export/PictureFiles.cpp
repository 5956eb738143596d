#include "export/PictureFiles.h"

#include "document/CompList.h"
#include "document/Layout.h"
#include "document/ParaComp.h"
#include "document/ParaDocument.h"
#include "document/PictureSize.h"
#include "export/WebImage.h"
#include "mathbox/PaintPort.h"
#include "mathbox/PictureSvg.h"

#include <QByteArray>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <functional>
#include <string_view>

namespace picturefiles {

namespace {

// The room drawn around a stretch's bounds for glyphs that reach past them, in pixels.
constexpr int32_t kMostOverhang = 64;

// `box`, at least one pixel each way, widened to every pixel of the image that is not white.
// Only the room around the box is looked at: ink inside it changes nothing.
QRect WithInk(const QImage& image, QRect box) {
    box.setWidth(std::max(box.width(), 1));
    box.setHeight(std::max(box.height(), 1));
    const QRgb white = qRgb(255, 255, 255);
    int left = box.left(), top = box.top(), right = box.right(), bottom = box.bottom();
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const bool beside = y >= box.top() && y <= box.bottom();
        for (int x = 0; x < image.width(); ++x) {
            if (beside && x == box.left()) x = box.right() + 1;
            if (x >= image.width() || (row[x] | 0xFF000000u) == white) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Draws with `draw` a stretch whose `bounds` lie at (room, room), onto a white image with
// `room` around them, drawn smaller in proportion when that would pass the image limits of
// `CappedImageSize`; the image is cut to the bounds and whatever ink reaches past them.
std::optional<QImage> DrawPlaced(PaintPort& port, const Rect& bounds, int32_t room,
                                 const std::function<void()>& draw) {
    const int64_t width = int64_t{bounds.right} - bounds.left + 2 * room;
    const int64_t height = int64_t{bounds.bottom} - bounds.top + 2 * room;
    const PixelSize size = CappedImageSize(width, height);
    // A stretch too large for an image of its own is drawn smaller to fit.
    const double scaleX = static_cast<double>(size.width) / static_cast<double>(width);
    const double scaleY = static_cast<double>(size.height) / static_cast<double>(height);
    WebImage canvas(size.width, size.height);
    port.BeginDCDraw(nullptr, canvas.Image());
    try {
        if (size.width < width || size.height < height)
            if (QPainter* painter = port.ActivePainter()) painter->scale(scaleX, scaleY);
        draw();
    } catch (...) {
        port.EndDraw();
        throw;
    }
    port.EndDraw();
    const QImage& image = canvas.Image();
    const QRect drawn(static_cast<int>(room * scaleX), static_cast<int>(room * scaleY),
                      static_cast<int>(bounds.Width() * scaleX),
                      static_cast<int>(bounds.Height() * scaleY));
    return image.copy(WithInk(image, drawn));
}

// A list laid out as one gray bar: too wide for any line of its own.
bool IsGray(const CompList& list) {
    const RunArray& runs = list.GetRuns();
    return runs.GetCount() == 1 && runs.GetAt(0)->GetTypeTag() == tags::GrayRun;
}

// What the copy of a paragraph drawn for a picture asks of its sequence: the document, for the
// size of its equations. The copy is not one of the document's paragraphs.
class PictureSequence final : public ParaSequence {
public:
    explicit PictureSequence(ParaDocument* document) : m_document(document) {}
    ParaDocument* GetDocument() const override { return m_document; }

private:
    ParaDocument* m_document;
};

// A whole paragraph too wide for one line, as the window shows it: in its lines, each placed
// as its style places it, and cut to their ink. A numbered equation is drawn without its
// number, which the page writes beside the picture.
std::optional<QImage> DrawParagraphLines(PaintPort& port, const ParaComp& para,
                                         const CompList& list) {
    const int32_t kind = para.GetStyle().GetKind();
    ParaComp lines(list.CopyRange(1, list.GetCount() + 1),
                   kind == ParaStyle::kNumberedEquation ? ParaStyle::kPlainEquation : kind);
    PictureSequence sequence(para.GetDocument());
    lines.AttachToSequence(&sequence);
    lines.LayoutLines(nullptr);
    lines.SetOrigin(Point(port.GetLeftMargin(), 0));
    Rect bounds;
    bool first = true;
    for (const Layout* run : lines.GetList(1)->GetRuns()) {
        if (run->IsLineRun() || run->GetBox().IsEmpty()) continue;
        const Rect ink = run->GetBox().Shifted(run->GetOrigin());
        if (first) bounds = ink;
        bounds = Rect(std::min(bounds.left, ink.left), std::min(bounds.top, ink.top),
                      std::max(bounds.right, ink.right), std::max(bounds.bottom, ink.bottom));
        first = false;
    }
    if (first) return std::nullopt;
    const int32_t room = kMostOverhang / 4;
    lines.SetOrigin(Point(port.GetLeftMargin() + room - bounds.left, room - bounds.top));
    return DrawPlaced(port, Rect(0, 0, bounds.Width(), bounds.Height()), room,
                      [&] { lines.GetList(1)->Draw(); });
}

} // namespace

bool IsSvg(const PictureBytes& picture) {
    const std::string_view head(reinterpret_cast<const char*>(picture.data()),
                                std::min<size_t>(picture.size(), 1024));
    return head.find("<svg") != std::string_view::npos;
}

QImage DrawPicture(const PictureBytes& picture, int32_t width, int32_t height) {
    const PixelSize size = CappedImageSize(width, height);
    WebImage canvas(size.width, size.height);
    QImage& image = canvas.Image();
    QPainter painter(&image);
    QSvgRenderer renderer(SelfContainedSvg(picture));
    if (IsSvg(picture) && renderer.isValid()) {
        // The picture's own frame, centred and kept in proportion.
        renderer.setAspectRatioMode(Qt::KeepAspectRatio);
        renderer.render(&painter, QRectF(0, 0, image.width(), image.height()));
    } else {
        painter.setPen(Qt::gray);
        painter.drawRect(0, 0, image.width() - 1, image.height() - 1);
    }
    painter.end();
    return image;
}

bool WritePicturePng(const std::string& path, const PictureBytes& picture, int32_t width,
                     int32_t height) {
    return WritePng(path, DrawPicture(picture, width, height));
}

bool WritePng(const std::string& path, const QImage& image) {
    WebImage canvas(image.width(), image.height());
    canvas.Image() = image.convertToFormat(QImage::Format_RGB32);
    return !canvas.SaveAsPng(path, true, std::nullopt).has_value();
}

std::optional<QImage> DrawListRange(const CompList& list, int32_t from, int32_t to) {
    auto* port = dynamic_cast<PaintPort*>(gDrawPort.Get());
    if (port == nullptr || from >= to) return std::nullopt;
    // The copy stands in a paragraph of the style the stretch stands in, so that every box in it
    // lays out as the editor shows it there: a fraction in an equation stacks, one in running
    // text takes the slash. A list outside any paragraph stays outside one.
    const TextComp* owner = list.GetOwner();
    const ParaComp* para = owner != nullptr ? owner->GetParagraph() : nullptr;
    ParaComp context(para != nullptr ? para->GetStyle().GetKind() : ParaStyle::kParagraph);
    CompList copy(list.CopyRange(from, to));
    if (para != nullptr) copy.SetOwner(&context, list.GetPlaceholderMode());
    // The stretch's own size: that of its list, which follows the document's equation size.
    copy.SetSizeLevel(list.GetSizeLevel());
    copy.Layout(INT16_MAX);
    if (para != nullptr && from == 1 && to == list.GetCount() + 1 &&
        (IsGray(copy) || copy.GetBounds().Width() > port->GetColumnWidth() - port->GetLeftMargin()))
        return DrawParagraphLines(*port, *para, list);
    // Glyphs may reach past the measured bounds (an integral's upper limit in running text); the
    // editor shows that ink, so the picture is drawn with room around the bounds and keeps it.
    const Rect bounds = copy.GetBounds();
    const int32_t room = std::min(bounds.Height() / 2 + 4, kMostOverhang);
    copy.SetOrigin(Point(room - bounds.left, room - bounds.top));
    return DrawPlaced(*port, bounds, room, [&] { copy.Draw(); });
}

} // namespace picturefiles
