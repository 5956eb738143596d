/*
 * Builds the modal dialogs for plot parameters: one group of three text boxes (variable name,
 * lower end, upper end) per axis, laid side by side, with a self-painted axes picture added in the
 * 3-D case. PlotParamsDialog does all the work from a table of captions, labels and ids and a
 * matching span of starting values. The 2-D and 3-D subclasses only pass their table and repack
 * what GetAxis returns. Ends are shown through FormatRangeEnd and read back through ParseRangeEnd.
 * accept() keeps the dialog open while any end fails to parse, so GetAxis after an accepted Run()
 * reads real numbers.
 */
#include "plot/PlotDialogs.h"

#include "platform/Cp1252.h"

#include <QDialogButtonBox>
#include <QFontMetricsF>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

using platform::FromCp1252;
using platform::ToCp1252;

namespace {

constexpr const char* kTitle = "Plot Parameters";
constexpr const char* kNotANumber = "Please enter a number.";

// Each axis's three ids become the object names of its name, lower-end and upper-end boxes, in
// that order; the 3-D table repeats the 2-D ids for its first two axes.
constexpr std::array<AxisControls, 2> kAxes2D{{
    {"Horizontal Axis", "Left End:", "Right End:", {1000, 1001, 1056}},
    {"Vertical Axis", "Lower End:", "Upper End:", {1057, 1058, 1059}},
}};

constexpr std::array<AxisControls, 3> kAxes3D{{
    {"Axis One", "Minimum:", "Maximum:", {1000, 1001, 1056}},
    {"Axis Two", "Minimum:", "Maximum:", {1057, 1058, 1059}},
    {"Axis Three", "Minimum:", "Maximum:", {1060, 1061, 1062}},
}};

// The id is kept only as the box's object name, written in decimal.
QLineEdit* Box(int32_t id, const QString& text, QWidget* parent) {
    auto* box = new QLineEdit(text, parent);
    box->setObjectName(QString::number(id));
    return box;
}

// The 3-D dialog's picture: three axes from a corner, as the plot draws its box, each named
// beyond its end. It paints itself, so it is as sharp as the screen it shows on, and places each
// name by the font's own measure of it, wholly inside the picture whatever the font.
class AxesPicture final : public QWidget {
public:
    explicit AxesPicture(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("axes"));
        // The fixed coordinates in paintEvent (corner, axis ends) assume exactly this 96 by 96
        // size.
        setFixedSize(96, 96);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::black, 1.5));
        const QFontMetricsF metrics(font());
        // One pixel in from every edge, so no name touches the picture's border.
        const QRectF room = QRectF(rect()).adjusted(1, 1, -1, -1);
        const QPointF corner(42, 54);
        const std::array<std::pair<QPointF, const char*>, 3> axes{
            {{QPointF(80, 70), "1"}, {QPointF(14, 76), "2"}, {QPointF(42, 18), "3"}}};
        for (const auto& [end, name] : axes) {
            painter.drawLine(corner, end);
            const QString text = QString::fromLatin1(name);
            QRectF box(QPointF(), QSizeF(metrics.horizontalAdvance(text), metrics.height()));
            // Its centre on the axis carried on, far enough for the box to clear the end.
            const QPointF along = end - corner;
            const double length = std::hypot(along.x(), along.y());
            // Half the box's diagonal plus one: centred that far out, the box cannot touch the end
            // in any direction. For an 8 by 16 name the reach is about 9.9, so axis 3, running
            // from (42, 54) up to (42, 18) with length 36, gets its name centred at about (42,
            // 8.1).
            const double reach = std::hypot(box.width(), box.height()) / 2 + 1;
            box.moveCenter(end + along * (reach / length));
            // Within the picture; a name larger than it keeps its top-left corner there.
            box.moveLeft(std::max(room.left(), std::min(box.left(), room.right() - box.width())));
            box.moveTop(std::max(room.top(), std::min(box.top(), room.bottom() - box.height())));
            painter.drawText(box, Qt::AlignCenter, text);
        }
    }
};

} // namespace

// Trims only spaces and tabs and drops one leading '+', which from_chars does not accept, then
// requires the whole rest to parse. " +2.5 " gives 2.5, while "2.5x" and an empty or all-blank
// text give nothing.
std::optional<double> ParseRangeEnd(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    // "inf" and "nan" parse, but no axis can end there.
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

// General format with 15 significant digits: 0.1 shows as "0.1" and 1e20 as "1e+20". Forty
// characters hold any double written this way.
std::string FormatRangeEnd(double value) {
    char text[40];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
    return std::string(text, result.ptr);
}

// values must have at least as many entries as axes; each is indexed by the axis's position
// without a check.
PlotParamsDialog::PlotParamsDialog(std::span<const AxisControls> axes,
                                   std::span<const AxisValues> values, bool picture,
                                   QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(kTitle);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* groups = new QHBoxLayout();
    layout->addLayout(groups);
    for (size_t i = 0; i < axes.size(); ++i) {
        const AxisControls& axis = axes[i];
        const AxisValues& value = values[i];
        auto* group = new QGroupBox(axis.caption, this);
        auto* form = new QFormLayout(group);
        Boxes boxes{Box(axis.ids[0], FromCp1252(value.name.View()), group),
                    Box(axis.ids[1], QString::fromStdString(FormatRangeEnd(value.min)), group),
                    Box(axis.ids[2], QString::fromStdString(FormatRangeEnd(value.max)), group)};
        // cp1252 gives one octet per character, so this character limit matches the name's
        // capacity in octets.
        boxes.name->setMaxLength(Str31::kCapacity);
        form->addRow("Variable:", boxes.name);
        form->addRow(axis.minLabel, boxes.min);
        form->addRow(axis.maxLabel, boxes.max);
        groups->addWidget(group);
        m_boxes.push_back(boxes);
    }
    if (picture) {
        groups->addWidget(new AxesPicture(this));
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The buttons are named the same way the text boxes are, by a number written as text.
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

bool PlotParamsDialog::Run() {
    return exec() == QDialog::Accepted;
}

// Checks each axis's lower end and then its upper end, in axis order, and stops at the first that
// fails: it warns, selects that box's text and leaves the dialog open. Names are taken as typed.
void PlotParamsDialog::accept() {
    for (const Boxes& boxes : m_boxes) {
        for (QLineEdit* box : {boxes.min, boxes.max}) {
            if (!ParseRangeEnd(ToCp1252(box->text()))) {
                QMessageBox::warning(this, kTitle, kNotANumber);
                box->setFocus();
                box->selectAll();
                return;
            }
        }
    }
    QDialog::accept();
}

AxisValues PlotParamsDialog::GetAxis(int32_t axis) const {
    // at() throws for an axis outside the boxes built; value_or(0.0) is reached only when this is
    // read without an accepted Run().
    const Boxes& boxes = m_boxes.at(static_cast<size_t>(axis));
    AxisValues values;
    values.name = Str31(ToCp1252(boxes.name->text()));
    values.min = ParseRangeEnd(ToCp1252(boxes.min->text())).value_or(0.0);
    values.max = ParseRangeEnd(ToCp1252(boxes.max->text())).value_or(0.0);
    return values;
}

PlotParams2DDialog::PlotParams2DDialog(const Str31& xName, double xMin, double xMax,
                                       const Str31& yName, double yMin, double yMax,
                                       QWidget* parent)
    : PlotParamsDialog(
          kAxes2D,
          std::array<AxisValues, 2>{AxisValues{xName, xMin, xMax}, AxisValues{yName, yMin, yMax}},
          false, parent) {}

PlotParams2DDialog::Values PlotParams2DDialog::GetValues() const {
    const AxisValues x = GetAxis(0);
    const AxisValues y = GetAxis(1);
    return Values{x.name, x.min, x.max, y.name, y.min, y.max};
}

PlotParams3DDialog::PlotParams3DDialog(const std::array<AxisValues, 3>& axes, QWidget* parent)
    : PlotParamsDialog(kAxes3D, axes, true, parent) {}

std::array<AxisValues, 3> PlotParams3DDialog::GetValues() const {
    return {GetAxis(0), GetAxis(1), GetAxis(2)};
}
