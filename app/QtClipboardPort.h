#pragma once

// The clipboard store's port over the Qt clipboard. The private format travels under its own
// MIME type, text as plain text, pictures as "image/svg+xml"; a second type of ours carries the
// owner mark, which the clipboard keeps exactly as long as it keeps our content, so ownership
// needs nothing from the platform (the offscreen platform reports none).
//
// Text crosses here between the program's form (code page 1252, one carriage return between
// paragraphs) and the platform's (Unicode, "\n" between lines; any of "\r\n", "\r" and "\n"
// read as one line end). Bytes of the math face and big operators' signs in copied text go out
// as the characters shown for them; coming in, a character the code page lacks becomes the
// math face's character that shows it, and one that no face shows is left out and named.
// Typed characters take the same road (`PlaceCharacter`), so that what is typed and what is
// pasted are the same characters.

#include "mathbox/actions/ClipboardStore.h"

#include <QObject>
#include <QString>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QClipboard;

namespace clipboard {

// A character as the document holds it: a byte of a face.
struct PlacedCharacter {
    int32_t face;
    uint8_t code;

    bool operator==(const PlacedCharacter&) const = default;
};
// Where a character from outside the program goes in text of `face`: that face's byte when the
// face shows the character there (a text face every character of the code page, the math face
// those it reads as themselves, such as letters, digits and signs); else, for a letter of the
// code page, the plain text face's byte; else the math face's byte that shows it; else, for a
// character of the code page, the plain text face's byte. Nothing when no face shows it.
std::optional<PlacedCharacter> PlaceCharacter(char32_t character, int32_t face);

// `symbols` says where `text` holds bytes of the math face and big operators' signs, in order.
QString TextToPlatform(std::string_view text, std::span<const TextSymbol> symbols = {});

// Another program's text as the program reads it.
struct PlatformText {
    std::string text;
    // Where `text` holds bytes of the math face, in order.
    std::vector<TextSymbol> symbols;
    // The characters no face shows, which `text` leaves out, in order.
    std::u32string leftOut;
};
PlatformText TextFromPlatform(const QString& text);
// What the user is told of characters no face shows, each named once: that a paste left them
// out, or (`leftOutOfPaste` false) only that they have no place.
QString LeftOutMessage(std::u32string_view leftOut, bool leftOutOfPaste = true);

// The picture type other programs read and write.
inline constexpr char kPictureMimeType[] = "image/svg+xml";
// The type that holds the owner mark.
inline constexpr char kOwnerMimeType[] = "application/x-tessary-owner";

} // namespace clipboard

class QtClipboardPort final : public ClipboardPort {
public:
    // The application's clipboard by default.
    explicit QtClipboardPort(QClipboard* clipboard = nullptr);

    bool HasData() override;
    bool HasParagraphs() override;
    std::optional<ClipboardData> Read() override;
    bool Write(const ClipboardData& data, const std::string& owner) override;
    std::string Owner() override;
    bool Clear() override;
    uint64_t Generation() override { return m_generation; }

private:
    QClipboard* m_clipboard;
    uint64_t m_generation = 0;
    // Ends the change notice with the port.
    QObject m_context;
};

// The program's clipboard: the port over the application's clipboard and the store over it,
// installed in `gClipboardStore` for the life of the object.
class ClipboardServices {
public:
    ClipboardServices() = default;
    ClipboardServices(const ClipboardServices&) = delete;
    ClipboardServices& operator=(const ClipboardServices&) = delete;

private:
    QtClipboardPort m_port;
    ClipboardStore m_store{m_port};
    Installed<ClipboardStore> m_installed{gClipboardStore, &m_store};
};
