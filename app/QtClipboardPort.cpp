/*
 * Converts between the document's clipboard data and the Qt clipboard's MIME data, and decides
 * where characters from other programs go among the document's faces. Write turns text bytes and
 * their symbol offsets into Unicode through TextToPlatform, then stores the private paragraphs,
 * the picture and the owner mark under their own types. Read takes back each type that is present;
 * text passes through TextFromPlatform, which sends each character through PlaceCharacter and
 * collects those that have no place. The generation counter goes up on every dataChanged signal
 * the clipboard emits.
 */
#include "app/QtClipboardPort.h"

#include "document/ClipboardFormat.h"
#include "document/GlyphSource.h"
#include "expr/LinkString.h"
#include "mathbox/CharTable.h"
#include "mathbox/MathGlyphMap.h"
#include "platform/Cp1252.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace clipboard {

namespace {

// The program's text between symbols, with the platform's line ends.
QString PlainToPlatform(std::string_view text) {
    QString out = platform::FromCp1252(text);
    // Paragraphs are separated by a carriage return in the program, so each one becomes a "\n"
    // line end for other programs.
    out.replace(QChar(u'\r'), QChar(u'\n'));
    return out;
}

// The math face's byte that shows a character of another program's text: one the screen draws
// or copies out as that character, else the one the link's character table holds it at; 0 for
// none.
uint8_t MathByteFromPlatform(char32_t c) {
    if (const uint8_t code = MathByteForCharacter(c)) return code;
    // The character table is indexed by 16-bit units, so a character beyond the Basic Multilingual
    // Plane can only be found by the first lookup.
    if (c > 0xFFFF) return 0;
    const auto c16 = static_cast<char16_t>(c);
    const uint8_t internal = FindInternalCode(c16);
    // The equality check rejects a table index whose character is not c itself, so a near match
    // never turns into a math byte.
    return InternalUnicode(internal) == c16 ? MathByteForIndex(internal) : 0;
}

} // namespace

std::optional<PlacedCharacter> PlaceCharacter(char32_t character, int32_t face) {
    const std::optional<uint8_t> byte = platform::UnicodeToCp1252(character);
    // In a text face, any character the code page has keeps its own byte: for example, é becomes
    // byte 0xE9 in that face. In the math face, the byte is kept only if the face reads it back as
    // the same character.
    if (byte && (face != kMathFace || MathTextCode(*byte, false) == character))
        return PlacedCharacter{face, *byte};
    // The math face holds no letter beyond ASCII, though the link's table may hold one at an
    // index where the math face draws a sign (a-diaeresis at the script F).
    if (byte && IsTextFontLetter(*byte)) return PlacedCharacter{kPlainFace, *byte};
    // This is reached only by characters the code page lacks, or by code-page non-letters the math
    // face draws differently. Any of these becomes a math byte when MathByteFromPlatform finds
    // one.
    if (const uint8_t code = MathByteFromPlatform(character))
        return PlacedCharacter{kMathFace, code};
    if (byte) return PlacedCharacter{kPlainFace, *byte};
    return std::nullopt;
}

QString TextToPlatform(std::string_view text, std::span<const TextSymbol> symbols) {
    QString out;
    size_t done = 0;
    for (const TextSymbol& symbol : symbols) {
        // Offsets outside the text, and offsets before one already written (a duplicate or an
        // out-of-order entry), are skipped, so each byte is converted at most once.
        if (symbol.offset < 0 || static_cast<size_t>(symbol.offset) >= text.size() ||
            static_cast<size_t>(symbol.offset) < done)
            continue;
        const auto at = static_cast<size_t>(symbol.offset);
        out += PlainToPlatform(text.substr(done, at - done));
        const auto code = static_cast<uint8_t>(text[at]);
        // Trace: for text "x\rY" with a symbol at offset 2, the output is "x\n" followed by the
        // character the math face shows for 'Y'. Then done becomes 3 and the tail is empty.
        out += QChar::fromUcs4(MathTextCode(code, symbol.kind == TextSymbol::Kind::BigOperator));
        done = at + 1;
    }
    return out + PlainToPlatform(text.substr(done));
}

PlatformText TextFromPlatform(const QString& text) {
    QString lines = text;
    // "\r\n" must collapse before the lone "\n" is replaced; in the other order, every "\r\n"
    // would turn into two paragraph breaks.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    lines.replace(QChar(u'\n'), QChar(u'\r'));
    PlatformText read;
    read.text.reserve(static_cast<size_t>(lines.size()));
    // The text becomes paragraphs of the plain text face.
    for (const char32_t c : lines.toUcs4()) {
        const std::optional<PlacedCharacter> placed = PlaceCharacter(c, kPlainFace);
        if (!placed) {
            // A character that cannot be placed adds no byte, so the offsets recorded for later
            // symbols still match the text.
            read.leftOut += c;
            continue;
        }
        if (placed->face == kMathFace)
            read.symbols.push_back(
                {static_cast<int64_t>(read.text.size()), TextSymbol::Kind::MathFace});
        read.text += static_cast<char>(placed->code);
    }
    return read;
}

QString LeftOutMessage(std::u32string_view leftOut, bool leftOutOfPaste) {
    QString shown;
    for (const char32_t c : leftOut) {
        const QString one = QString::fromUcs4(&c, 1);
        // Each character is named once, in the order it first appears: left-out characters c1 c2
        // c1 are shown as "c1 c2".
        if (shown.contains(one)) continue;
        if (!shown.isEmpty()) shown += QLatin1Char(' ');
        shown += one;
    }
    return leftOutOfPaste
               ? QStringLiteral("These characters have no place in a document and were "
                                "left out: %1")
                     .arg(shown)
               : QStringLiteral("These characters have no place in a document: %1").arg(shown);
}

} // namespace clipboard

namespace {

QByteArray ToQ(const std::vector<uint8_t>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

std::vector<uint8_t> FromQ(const QByteArray& bytes) {
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

} // namespace

QtClipboardPort::QtClipboardPort(QClipboard* clipboard)
    : m_clipboard(clipboard != nullptr ? clipboard : QGuiApplication::clipboard()) {
    if (m_clipboard != nullptr)
        QObject::connect(m_clipboard, &QClipboard::dataChanged, &m_context,
                         [this] { ++m_generation; });
}

bool QtClipboardPort::HasData() {
    const QMimeData* mime = m_clipboard != nullptr ? m_clipboard->mimeData() : nullptr;
    return mime != nullptr && (mime->hasFormat(clipboard::kPrivateMimeType) || mime->hasText() ||
                               mime->hasFormat(clipboard::kPictureMimeType));
}

bool QtClipboardPort::HasParagraphs() {
    const QMimeData* mime = m_clipboard != nullptr ? m_clipboard->mimeData() : nullptr;
    return mime != nullptr && mime->hasFormat(clipboard::kPrivateMimeType);
}

std::optional<ClipboardData> QtClipboardPort::Read() {
    const QMimeData* mime = m_clipboard != nullptr ? m_clipboard->mimeData() : nullptr;
    if (mime == nullptr) return std::nullopt;
    ClipboardData data;
    // Each format is read independently; a format that is absent leaves its member unset, and a
    // clipboard with none of them still yields empty data.
    if (mime->hasFormat(clipboard::kPrivateMimeType))
        data.paragraphs = FromQ(mime->data(clipboard::kPrivateMimeType));
    if (mime->hasText()) {
        clipboard::PlatformText read = clipboard::TextFromPlatform(mime->text());
        data.text = std::move(read.text);
        data.textSymbols = std::move(read.symbols);
        data.leftOut = std::move(read.leftOut);
    }
    if (mime->hasFormat(clipboard::kPictureMimeType))
        data.picture = FromQ(mime->data(clipboard::kPictureMimeType));
    return data;
}

bool QtClipboardPort::Write(const ClipboardData& data, const std::string& owner) {
    if (m_clipboard == nullptr) return false;
    auto mime = std::make_unique<QMimeData>();
    if (data.text) mime->setText(clipboard::TextToPlatform(*data.text, data.textSymbols));
    if (data.paragraphs) mime->setData(clipboard::kPrivateMimeType, ToQ(*data.paragraphs));
    if (data.picture) mime->setData(clipboard::kPictureMimeType, ToQ(*data.picture));
    // The owner mark is always written, even when the owner is empty, so it travels with exactly
    // this content.
    mime->setData(clipboard::kOwnerMimeType, QByteArray::fromStdString(owner));
    // The clipboard takes the data over.
    m_clipboard->setMimeData(mime.release());
    return true;
}

std::string QtClipboardPort::Owner() {
    const QMimeData* mime = m_clipboard != nullptr ? m_clipboard->mimeData() : nullptr;
    // Content placed by another program carries no mark, so the owner reads as empty.
    if (mime == nullptr || !mime->hasFormat(clipboard::kOwnerMimeType)) return std::string();
    return mime->data(clipboard::kOwnerMimeType).toStdString();
}

bool QtClipboardPort::Clear() {
    if (m_clipboard == nullptr) return false;
    m_clipboard->clear();
    return true;
}
