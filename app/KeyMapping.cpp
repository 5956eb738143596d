/*
 * Turns Qt key presses into `KeyInput`. Navigation keys and Delete become key-down codes, and the
 * editing keys become control characters. Other typed text goes through `MapCharacter`, which maps
 * it to a code-page code and lets only codes that `TypesCharacter` accepts through.
 */
#include "app/KeyMapping.h"

#include "platform/Cp1252.h"

#include <QKeyEvent>
#include <QString>

KeyInput MapKey(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    KeyInput input;
    // Shift and Ctrl are recorded on the input that is returned; the empty results carry neither.
    input.shift = modifiers.testFlag(Qt::ShiftModifier);
    input.ctrl = modifiers.testFlag(Qt::ControlModifier);
    // Both helpers fill in the shared `input` and return a copy, keeping the modifier flags
    // already set.
    auto keyDown = [&](int32_t code) {
        input.kind = KeyInput::Kind::KeyDown;
        input.code = code;
        return input;
    };
    auto character = [&](int32_t code) {
        input.kind = KeyInput::Kind::Char;
        input.code = code;
        input.character = static_cast<char32_t>(code);
        return input;
    };
    switch (key) {
    case Qt::Key_PageUp:
        return keyDown(keycode::kPageUp);
    case Qt::Key_PageDown:
        return keyDown(keycode::kPageDown);
    case Qt::Key_End:
        return keyDown(keycode::kEnd);
    case Qt::Key_Home:
        return keyDown(keycode::kHome);
    case Qt::Key_Left:
        return keyDown(keycode::kLeft);
    case Qt::Key_Up:
        return keyDown(keycode::kUp);
    case Qt::Key_Right:
        return keyDown(keycode::kRight);
    case Qt::Key_Down:
        return keyDown(keycode::kDown);
    case Qt::Key_Delete:
        return keyDown(keycode::kDelete);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Ctrl with Return or the keypad Enter gives a line feed; without Ctrl it gives a return.
        return character(input.ctrl ? keycode::kLineFeed : keycode::kReturn);
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Backtab gives the same tab code; its Shift stays in `input.shift`.
        return character(keycode::kTab);
    case Qt::Key_Backspace:
        return character(keycode::kBackspace);
    case Qt::Key_Escape:
        return character(keycode::kEscape);
    default:
        break;
    }
    // A chord with Ctrl or Alt that no command took types nothing.
    if (input.ctrl || modifiers.testFlag(Qt::AltModifier) || modifiers.testFlag(Qt::MetaModifier))
        return KeyInput{};
    const std::u32string chars = text.toStdU32String();
    // Text that is empty, such as from a dead key, or longer than one character types nothing.
    if (chars.size() != 1) return KeyInput{};
    const KeyInput typed = MapCharacter(chars[0]);
    if (typed.kind == KeyInput::Kind::None) return typed;
    // The typed result is copied into `input` so that the modifier flags come along with it.
    input.kind = typed.kind;
    input.code = typed.code;
    input.character = typed.character;
    return input;
}

KeyInput MapCharacter(char32_t character) {
    // The C1 controls stand for the bytes the code page leaves free; none of them types.
    if (character >= 0x80 && character < 0xA0) return KeyInput{};
    // A character outside the code page still types, as `kOtherCharacter`, and the character
    // itself is kept in `character`.
    const std::optional<uint8_t> byte = platform::UnicodeToCp1252(character);
    const int32_t code = byte ? int32_t{*byte} : keycode::kOtherCharacter;
    // Codes `TypesCharacter` rejects give an empty input; for example, character 27 typed as text
    // gives nothing, while the Escape key is mapped before this filter is reached.
    if (!TypesCharacter(code)) return KeyInput{};
    KeyInput input;
    input.kind = KeyInput::Kind::Char;
    input.code = code;
    input.character = character;
    return input;
}

KeyInput MapKey(const QKeyEvent& event) {
    return MapKey(event.key(), event.modifiers(), event.text());
}

bool TypesCharacter(int32_t code) {
    if (code == keycode::kBackspace || code == keycode::kTab || code == keycode::kLineFeed ||
        code == keycode::kReturn)
        return true;
    // Printable codes run from 32 to 255, skipping 127. For example, 'A' (65) types and 31 does
    // not.
    return (code >= 32 && code <= 255 && code != 127) || code == keycode::kOtherCharacter;
}
