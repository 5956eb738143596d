// Qt key events become the program's key codes: navigation keys to the key-down path, typed
// characters as cp1252 bytes (a character the code page lacks as one of its own), and nothing
// for keys that must not type.

#include "app/KeyMapping.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

using Kind = KeyInput::Kind;

struct Row {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    KeyInput expected;
};

// Each row feeds MapKey one Qt key, its modifiers and the event's text. The text often decides the
// code: Ctrl+Q carries text 17 yet maps to nothing, and Alt+q carries "q" yet maps to nothing too.
TEST(KeyMappingTest, MapsKeysToTheProgramsCodes) {
    // A default-constructed modifier set holds no flags, so rows using it model a bare key press.
    const Qt::KeyboardModifiers none;
    // Expected values read as kind, code, shift, control, then character. A bare {} means MapKey
    // must return a default KeyInput, which is how a key that must not type is shown. Delete
    // arrives with text 127 but takes the key-down path as 46. The euro sign U+20AC becomes cp1252
    // byte 0x80, and alpha, which cp1252 lacks, becomes kOtherCharacter while keeping U+03B1.
    const Row rows[] = {
        {"letter", Qt::Key_A, none, QStringLiteral("a"), {Kind::Char, 'a', false, false, U'a'}},
        {"shifted letter",
         Qt::Key_A,
         Qt::ShiftModifier,
         QStringLiteral("A"),
         {Kind::Char, 'A', true, false, U'A'}},
        {"euro sign through the code page",
         Qt::Key_unknown,
         none,
         QString(QChar(0x20AC)),
         {Kind::Char, 0x80, false, false, U'\u20AC'}},
        {"e acute",
         Qt::Key_Eacute,
         none,
         QString(QChar(0xE9)),
         {Kind::Char, 0xE9, false, false, U'\u00E9'}},
        {"Return",
         Qt::Key_Return,
         none,
         QStringLiteral("\r"),
         {Kind::Char, 13, false, false, U'\r'}},
        {"Ctrl+Return is a line feed",
         Qt::Key_Return,
         Qt::ControlModifier,
         QString(),
         {Kind::Char, 10, false, true, U'\n'}},
        {"Tab", Qt::Key_Tab, none, QStringLiteral("\t"), {Kind::Char, 9, false, false, U'\t'}},
        {"Ctrl+Tab",
         Qt::Key_Tab,
         Qt::ControlModifier,
         QString(),
         {Kind::Char, 9, false, true, U'\t'}},
        {"Backspace",
         Qt::Key_Backspace,
         none,
         QStringLiteral("\b"),
         {Kind::Char, 8, false, false, U'\b'}},
        {"Escape",
         Qt::Key_Escape,
         none,
         QString(QChar(27)),
         {Kind::Char, 27, false, false, U'\x1B'}},
        {"Left", Qt::Key_Left, none, QString(), {Kind::KeyDown, 37, false, false}},
        {"Shift+Right",
         Qt::Key_Right,
         Qt::ShiftModifier,
         QString(),
         {Kind::KeyDown, 39, true, false}},
        {"Ctrl+End", Qt::Key_End, Qt::ControlModifier, QString(), {Kind::KeyDown, 35, false, true}},
        {"Page Down", Qt::Key_PageDown, none, QString(), {Kind::KeyDown, 34, false, false}},
        {"Delete goes the key-down way",
         Qt::Key_Delete,
         none,
         QString(QChar(127)),
         {Kind::KeyDown, 46, false, false}},
        {"Ctrl+letter without a command", Qt::Key_Q, Qt::ControlModifier, QString(QChar(17)), {}},
        {"Alt+letter", Qt::Key_Q, Qt::AltModifier, QStringLiteral("q"), {}},
        {"character outside the code page",
         Qt::Key_unknown,
         none,
         QString(QChar(0x3B1)),
         {Kind::Char, keycode::kOtherCharacter, false, false, U'\u03B1'}},
        {"two characters at once", Qt::Key_unknown, none, QStringLiteral("ab"), {}},
        {"control character", Qt::Key_unknown, none, QString(QChar(1)), {}},
        {"C1 control the code page leaves free", Qt::Key_unknown, none, QString(QChar(0x81)), {}},
        {"function key", Qt::Key_F12, none, QString(), {}},
    };
    // The trace carries the row's name, so a failed comparison points to the key that went wrong.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MapKey(row.key, row.modifiers, row.text), row.expected);
    }
}

// TypesCharacter accepts backspace, tab, line feed, return, and every byte from space through
// 0xFF, as well as kOtherCharacter. Escape (27) is refused here even though MapKey turns Escape
// into a Char with code 27, so it reaches the program as a character that types nothing.
TEST(KeyMappingTest, OnlyPrintableCharactersAndTheEditingControlsType) {
    for (int32_t code : {8, 9, 10, 13, 32, 120, 0x80, 0xFF, keycode::kOtherCharacter})
        EXPECT_TRUE(TypesCharacter(code)) << code;
    // This list holds NUL, the other controls, DEL, and codes above one byte such as 0x101 and
    // 0x3B1, none of which type.
    for (int32_t code : {0, 1, 17, 27, 127, 0x101, 0x3B1})
        EXPECT_FALSE(TypesCharacter(code)) << code;
}

// Composed text arrives character by character, as the keys that type them would.
TEST(KeyMappingTest, ComposedCharactersMapAsTypedKeys) {
    // Composed text comes with no key and no modifiers, so only the character decides the result
    // and both flags stay false. Œ (U+0153) maps to the code page's byte 0x9C, while escape, the
    // C1 control U+0085 and DEL map to nothing, as MapKey does with keys.
    const struct {
        const char* name;
        char32_t character;
        KeyInput expected;
    } rows[] = {
        {"e acute", U'\u00E9', {Kind::Char, 0xE9, false, false, U'\u00E9'}},
        {"circumflex alone", U'^', {Kind::Char, '^', false, false, U'^'}},
        {"o e ligature of the code page", U'\u0153', {Kind::Char, 0x9C, false, false, U'\u0153'}},
        {"arrow outside the code page",
         U'\u2192',
         {Kind::Char, keycode::kOtherCharacter, false, false, U'\u2192'}},
        {"a with caron, in no face",
         U'\u01CE',
         {Kind::Char, keycode::kOtherCharacter, false, false, U'\u01CE'}},
        {"tab", U'\t', {Kind::Char, 9, false, false, U'\t'}},
        {"escape", U'\x1B', {}},
        {"C1 control", U'\u0085', {}},
        {"DEL", U'\x7F', {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MapCharacter(row.character), row.expected);
    }
}

} // namespace
