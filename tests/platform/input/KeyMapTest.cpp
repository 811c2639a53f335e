/*
 * Checks the translation of evdev, X11 and Qt keys into engine key codes, of engine codes into
 * virtual keys, and the search for the key that types a character. The translations are free
 * functions run against fixed cases, and answer 0 when there is no match; the character searches
 * answer -1. KeyMap objects come either from the built-in US table or from a layout compiled by
 * xkbcommon, and the tests of compiled layouts are skipped where that is not possible.
 */
#include "platform/input/KeyMap.h"

#include "tests/support/EnvironmentSkip.h"

#include <gtest/gtest.h>

#include <QString>

namespace arvella::platform {
namespace {

TEST(KeyMapTest, EvdevAndX11KeysBecomeTheEngineCodes)
{
    struct Case
    {
        quint32 evdev;
        quint32 keyCode;
    };
    // The codes up to 88 in these cases stay as they are, while the later ones follow no single
    // offset: 102 becomes 199 (+97), 105 becomes 203 (+98) and 107 becomes 207 (+100).
    const Case cases[] = {
        {1, 1},     {28, 28},   {29, 29},   {57, 57},   {88, 88},   {96, 156},  {97, 157},  {98, 181},
        {99, 183},  {100, 184}, {119, 197}, {102, 199}, {103, 200}, {104, 201}, {105, 203}, {106, 205},
        {107, 207}, {108, 208}, {109, 209}, {110, 210}, {111, 211}, {125, 219}, {126, 220}, {127, 221},
        // No engine code: the keys between the ranges and beyond them.
        {0, 0},     {89, 0},    {101, 0},   {128, 0},   {240, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keyCodeOfEvdevKey(c.evdev), c.keyCode) << "evdev " << c.evdev;
        // X11 key codes are the evdev codes plus 8, so evdev 28 arrives as 36 and must give the
        // same engine code.
        EXPECT_EQ(keyCodeOfX11Key(c.evdev + 8), c.keyCode) << "X11 " << c.evdev + 8;
    }
    EXPECT_EQ(keyCodeOfX11Key(8), 0u);
}

TEST(KeyMapTest, UsTableFindsTheKeyOfEveryTypedCharacter)
{
    struct Case
    {
        char16_t character;
        int keyCode;
    };
    // A character finds its key whether or not Shift is needed, so '1' and '!' both give 2.
    // Carriage return and line feed share key 28, and character 27, Escape, gives key 1.
    const Case cases[] = {
        {u'a', 30}, {u'A', 30}, {u'q', 16}, {u'Z', 44}, {u'1', 2},  {u'!', 2},   {u'0', 11},  {u')', 11},
        {u' ', 57}, {u'\r', 28}, {u'\n', 28}, {u'\t', 15}, {u'/', 53}, {u'?', 53}, {u'*', 9}, {u'+', 13},
        {u'~', 41}, {u'"', 40}, {27, 1},
        // No key of the US layout types these.
        {u'\u00e9', -1}, {u'\u20ac', -1}, {0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(usKeyCodeOfCharacter(QChar(c.character)), c.keyCode) << int(c.character);
}

TEST(KeyMapTest, QtKeysWithoutNativeCodes)
{
    EXPECT_EQ(keyCodeOfQtKey(Qt::Key_A), 30u);
    EXPECT_EQ(keyCodeOfQtKey(Qt::Key_5), 6u);
    // The second argument tells keypad keys apart: the same Qt key 5 is code 6 in the digit row
    // and 76 on the keypad.
    EXPECT_EQ(keyCodeOfQtKey(Qt::Key_5, true), 76u);
    EXPECT_EQ(keyCodeOfQtKey(Qt::Key_Return), 28u);
    EXPECT_EQ(keyCodeOfQtKey(Qt::Key_Enter, true), 156u);
    EXPECT_EQ(keyCodeOfQtKey(Qt::Key_Up), 200u);
    EXPECT_EQ(keyCodeOfQtKey(Qt::Key_Left), 203u);
    EXPECT_EQ(keyCodeOfQtKey(Qt::Key_Control), 29u);
    EXPECT_EQ(keyCodeOfQtKey(Qt::Key_F12), 88u);
    EXPECT_EQ(keyCodeOfQtKey(Qt::Key_unknown), 0u);
}

TEST(KeyMapTest, VirtualKeysOfKeyCodes)
{
    EXPECT_EQ(virtualKeyOfKeyCode(16), quint32('Q'));
    EXPECT_EQ(virtualKeyOfKeyCode(2), quint32('1'));
    EXPECT_EQ(virtualKeyOfKeyCode(57), 0x20u);
    EXPECT_EQ(virtualKeyOfKeyCode(203), 0x25u);
    EXPECT_EQ(virtualKeyOfKeyCode(0), 0u);
    EXPECT_EQ(virtualKeyOfKeyCode(100), 0u);
}

TEST(KeyMapTest, UsOnlyMapAnswersFromTheTable)
{
    const std::unique_ptr<KeyMap> map = KeyMap::usOnly();
    EXPECT_FALSE(map->isCompiled());
    EXPECT_EQ(map->description(), QStringLiteral("US table"));
    EXPECT_EQ(map->keyCodeOfCharacter(u'y'), 21);
    EXPECT_EQ(map->keyCodeOfCharacter(QChar(u'\u00df')), -1);
}

std::unique_ptr<KeyMap> compiledLayout(const QString& layout)
{
    std::unique_ptr<KeyMap> map = KeyMap::forLayout(layout);
    // forLayout() returns a map even when the layout did not compile; null here lets the callers
    // skip instead of testing the fallback. The move is needed because a unique_ptr cannot be
    // copied out of the conditional expression.
    return map->isCompiled() ? std::move(map) : nullptr;
}

TEST(KeyMapTest, XkbUsLayoutAgreesWithTheUsTable)
{
    const std::unique_ptr<KeyMap> map = compiledLayout(QStringLiteral("us"));
    if (!map)
        ARVELLA_ENVIRONMENT_SKIP("xkbcommon cannot compile the us layout (is xkb-data installed?)");
    // The 105-key keyboard's extra key (86) types "<" and ">" without Shift: either key is right.
    constexpr int ExtraKey = 86;
    // These are the printable ASCII characters, from the space to the tilde; 0x7F is a control
    // character.
    for (char16_t c = 0x20; c < 0x7F; ++c) {
        const int keyCode = map->keyCodeOfCharacter(QChar(c));
        if (keyCode != ExtraKey)
            EXPECT_EQ(keyCode, usKeyCodeOfCharacter(QChar(c))) << char(c);
    }
    EXPECT_EQ(map->keyCodeOfCharacter(u'\r'), 28);
    EXPECT_EQ(map->keyCodeOfCharacter(u'\t'), 15);
    EXPECT_TRUE(map->description().contains(QStringLiteral("US table as fallback")));
}

TEST(KeyMapTest, XkbGermanLayoutMovesKeysAndFallsBackToTheUsTable)
{
    const std::unique_ptr<KeyMap> map = compiledLayout(QStringLiteral("de"));
    if (!map)
        ARVELLA_ENVIRONMENT_SKIP("xkbcommon cannot compile the de layout (is xkb-data installed?)");
    EXPECT_EQ(map->keyCodeOfCharacter(u'z'), 21); // where the US layout has y
    EXPECT_EQ(map->keyCodeOfCharacter(u'Y'), 44);
    // The US table has no key for this character, so code 12 can only come from the compiled
    // layout.
    EXPECT_EQ(map->keyCodeOfCharacter(QChar(u'\u00df')), 12);
    EXPECT_EQ(map->keyCodeOfCharacter(QChar(u'\u00c4')), 40);
    EXPECT_EQ(map->keyCodeOfCharacter(u'a'), 30);
    // No key of either layout types it.
    EXPECT_EQ(map->keyCodeOfCharacter(QChar(u'\u0416')), -1);
}

} // namespace
} // namespace arvella::platform
