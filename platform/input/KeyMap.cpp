/*
 * Translates key numbers of the kernel, X11 and Qt into the engine's codes, and finds the key that
 * types a character. Fixed tables answer for evdev, Qt and US lookups, and X11 codes pass through
 * the evdev lookup after an offset. A KeyMap adds one xkb layout, compiled at construction into a
 * hash from character to key code, and turns to the US table for what the hash lacks. The
 * process-wide map is built on first use, which is also when the backend is consulted.
 */
#include "platform/input/KeyMap.h"

#include "platform/core/Platform.h"

#include <QFile>
#include <QHash>
#include <QTextStream>

#include <xkbcommon/xkbcommon.h>

#include <mutex>

namespace arvella::platform {

namespace {

// Linux input key codes above 88 that the engine has codes for: the extended keys at their
// set-1 code plus 128.
struct EvdevKey
{
    quint32 evdev;
    quint32 keyCode;
};
constexpr EvdevKey ExtendedEvdevKeys[] = {
    {96, 156},  // keypad Enter
    {97, 157},  // right Ctrl
    {98, 181},  // keypad /
    {99, 183},  // SysRq / Print
    {100, 184}, // right Alt
    {102, 199}, // Home
    {103, 200}, // Up
    {104, 201}, // Page Up
    {105, 203}, // Left
    {106, 205}, // Right
    {107, 207}, // End
    {108, 208}, // Down
    {109, 209}, // Page Down
    {110, 210}, // Insert
    {111, 211}, // Delete
    {119, 197}, // Pause
    {125, 219}, // left Win
    {126, 220}, // right Win
    {127, 221}, // Menu
};
// Codes up to this one (F12) are returned unchanged; above it a key counts only if the extended
// table lists it.
constexpr quint32 LastPlainEvdevKey = 88;
constexpr quint32 X11KeyCodeOffset = 8;

// The US layout, by key code: the character the key types, the one it types with Shift, and its
// virtual key.
struct UsKey
{
    quint8 keyCode;
    // 0 for a key without a character here. The keypad digits are such keys, so a search for a
    // digit finds the main row.
    char16_t plain;
    char16_t shifted;
    // Not unique: both Shift keys (42 and 54) have 0x10, and both Enter keys have 0x0D.
    quint8 virtualKey;
};
// Searches by character take the first match, so the order matters: "*" is found as the shifted 8
// (code 9) before the keypad's own key (code 55).
constexpr UsKey UsKeys[] = {
    {1, 27, 27, 0x1B},       {2, u'1', u'!', '1'},   {3, u'2', u'@', '2'},   {4, u'3', u'#', '3'},
    {5, u'4', u'$', '4'},    {6, u'5', u'%', '5'},   {7, u'6', u'^', '6'},   {8, u'7', u'&', '7'},
    {9, u'8', u'*', '8'},    {10, u'9', u'(', '9'},  {11, u'0', u')', '0'},  {12, u'-', u'_', 0xBD},
    {13, u'=', u'+', 0xBB},  {14, 8, 8, 0x08},       {15, 9, 9, 0x09},       {16, u'q', u'Q', 'Q'},
    {17, u'w', u'W', 'W'},   {18, u'e', u'E', 'E'},  {19, u'r', u'R', 'R'},  {20, u't', u'T', 'T'},
    {21, u'y', u'Y', 'Y'},   {22, u'u', u'U', 'U'},  {23, u'i', u'I', 'I'},  {24, u'o', u'O', 'O'},
    {25, u'p', u'P', 'P'},   {26, u'[', u'{', 0xDB}, {27, u']', u'}', 0xDD}, {28, u'\r', u'\n', 0x0D},
    {29, 0, 0, 0x11},        {30, u'a', u'A', 'A'},  {31, u's', u'S', 'S'},  {32, u'd', u'D', 'D'},
    {33, u'f', u'F', 'F'},   {34, u'g', u'G', 'G'},  {35, u'h', u'H', 'H'},  {36, u'j', u'J', 'J'},
    {37, u'k', u'K', 'K'},   {38, u'l', u'L', 'L'},  {39, u';', u':', 0xBA}, {40, u'\'', u'"', 0xDE},
    {41, u'`', u'~', 0xC0},  {42, 0, 0, 0x10},       {43, u'\\', u'|', 0xDC}, {44, u'z', u'Z', 'Z'},
    {45, u'x', u'X', 'X'},   {46, u'c', u'C', 'C'},  {47, u'v', u'V', 'V'},  {48, u'b', u'B', 'B'},
    {49, u'n', u'N', 'N'},   {50, u'm', u'M', 'M'},  {51, u',', u'<', 0xBC}, {52, u'.', u'>', 0xBE},
    {53, u'/', u'?', 0xBF},  {54, 0, 0, 0x10},       {55, u'*', u'*', 0x6A}, {56, 0, 0, 0x12},
    {57, u' ', u' ', 0x20},  {58, 0, 0, 0x14},       {59, 0, 0, 0x70},       {60, 0, 0, 0x71},
    {61, 0, 0, 0x72},        {62, 0, 0, 0x73},       {63, 0, 0, 0x74},       {64, 0, 0, 0x75},
    {65, 0, 0, 0x76},        {66, 0, 0, 0x77},       {67, 0, 0, 0x78},       {68, 0, 0, 0x79},
    {69, 0, 0, 0x90},        {70, 0, 0, 0x91},       {71, 0, 0, 0x67},       {72, 0, 0, 0x68},
    {73, 0, 0, 0x69},        {74, 0, 0, 0x6D},       {75, 0, 0, 0x64},       {76, 0, 0, 0x65},
    {77, 0, 0, 0x66},        {78, 0, 0, 0x6B},       {79, 0, 0, 0x61},       {80, 0, 0, 0x62},
    {81, 0, 0, 0x63},        {82, 0, 0, 0x60},       {83, 0, 0, 0x6E},       {87, 0, 0, 0x7A},
    {88, 0, 0, 0x7B},        {156, 0, 0, 0x0D},      {157, 0, 0, 0x11},      {181, 0, 0, 0x6F},
    {183, 0, 0, 0x2C},       {184, 0, 0, 0x12},      {197, 0, 0, 0x13},      {199, 0, 0, 0x24},
    {200, 0, 0, 0x26},       {201, 0, 0, 0x21},      {203, 0, 0, 0x25},      {205, 0, 0, 0x27},
    {207, 0, 0, 0x23},       {208, 0, 0, 0x28},      {209, 0, 0, 0x22},      {210, 0, 0, 0x2D},
    {211, 0, 0, 0x2E},       {219, 0, 0, 0x5B},      {220, 0, 0, 0x5C},      {221, 0, 0, 0x5D},
};

// Keys without a character, by Qt key.
struct QtNamedKey
{
    int qtKey;
    quint32 keyCode;
};
// A Qt key for a modifier does not tell left from right, so Control, Shift and Alt answer with the
// left key's code. Enter gives 28 here and 156 in the keypad table below.
constexpr QtNamedKey QtNamedKeys[] = {
    {Qt::Key_Escape, 1},     {Qt::Key_Backspace, 14},  {Qt::Key_Tab, 15},       {Qt::Key_Backtab, 15},
    {Qt::Key_Return, 28},    {Qt::Key_Enter, 28},      {Qt::Key_Control, 29},   {Qt::Key_Shift, 42},
    {Qt::Key_Alt, 56},       {Qt::Key_CapsLock, 58},   {Qt::Key_NumLock, 69},   {Qt::Key_ScrollLock, 70},
    {Qt::Key_Print, 183},    {Qt::Key_SysReq, 183},    {Qt::Key_AltGr, 184},    {Qt::Key_Pause, 197},
    {Qt::Key_Home, 199},     {Qt::Key_Up, 200},        {Qt::Key_PageUp, 201},   {Qt::Key_Left, 203},
    {Qt::Key_Right, 205},    {Qt::Key_End, 207},       {Qt::Key_Down, 208},     {Qt::Key_PageDown, 209},
    {Qt::Key_Insert, 210},   {Qt::Key_Delete, 211},    {Qt::Key_Meta, 219},     {Qt::Key_Super_L, 219},
    {Qt::Key_Super_R, 220},  {Qt::Key_Menu, 221},
};

// Keypad keys by Qt key, for events with the keypad modifier.
constexpr QtNamedKey QtKeypadKeys[] = {
    {Qt::Key_7, 71}, {Qt::Key_8, 72}, {Qt::Key_9, 73},        {Qt::Key_Minus, 74},    {Qt::Key_4, 75},
    {Qt::Key_5, 76}, {Qt::Key_6, 77}, {Qt::Key_Plus, 78},     {Qt::Key_1, 79},        {Qt::Key_2, 80},
    {Qt::Key_3, 81}, {Qt::Key_0, 82}, {Qt::Key_Period, 83},   {Qt::Key_Asterisk, 55}, {Qt::Key_Enter, 156},
    {Qt::Key_Slash, 181},
};

// The rule names of /etc/default/keyboard (XKBMODEL, XKBLAYOUT, XKBVARIANT, XKBOPTIONS), the
// system's keyboard configuration on Debian; empty when the file is missing.
struct RuleNames
{
    QByteArray model;
    QByteArray layout;
    QByteArray variant;
    QByteArray options;
};

// Reads the file line by line as NAME=value pairs. Names other than the four are ignored, and a
// name assigned twice keeps its last value.
RuleNames systemRuleNames()
{
    RuleNames names;
    QFile file(QStringLiteral("/etc/default/keyboard"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return names;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        const int equals = line.indexOf('=');
        // Skips comments, lines without "=" and lines with nothing before it.
        if (line.startsWith('#') || equals <= 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        QByteArray value = line.mid(equals + 1).trimmed();
        // Strips one pair of matching quotes, so "de" in quotes becomes plain de. The size check
        // keeps a lone quote character from counting as both ends of a pair.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        if (key == "XKBMODEL")
            names.model = value;
        else if (key == "XKBLAYOUT")
            names.layout = value;
        else if (key == "XKBVARIANT")
            names.variant = value;
        else if (key == "XKBOPTIONS")
            names.options = value;
    }
    return names;
}

// Takes engine key codes, not evdev ones: 55 is keypad "*", 71 to 83 the block from 7 to the
// period, 156 Enter and 181 "/".
bool isKeypadKey(int keyCode)
{
    return keyCode == 55 || (keyCode >= 71 && keyCode <= 83) || keyCode == 156 || keyCode == 181;
}

// Insertion into a layout's hash and lookup in it must both use this folding, or letters would be
// missed. Characters beyond 16 bits do not fit a QChar and stay as they are.
char32_t foldCase(char32_t c)
{
    if (c > 0xFFFF)
        return c;
    return QChar(char16_t(c)).toLower().unicode();
}

} // namespace

quint32 keyCodeOfEvdevKey(quint32 evdevCode)
{
    if (evdevCode >= 1 && evdevCode <= LastPlainEvdevKey)
        return evdevCode;
    for (const EvdevKey& key : ExtendedEvdevKeys) {
        if (key.evdev == evdevCode)
            return key.keyCode;
    }
    return 0;
}

quint32 keyCodeOfX11Key(quint32 x11KeyCode)
{
    // The comparison comes before the subtraction because the unsigned difference would wrap for
    // codes below 8. X11 code 36 gives evdev 28, Enter; 104 gives evdev 96 and so 156, keypad
    // Enter.
    return x11KeyCode > X11KeyCodeOffset ? keyCodeOfEvdevKey(x11KeyCode - X11KeyCodeOffset) : 0;
}

int usKeyCodeOfCharacter(QChar character)
{
    const char16_t c = character.unicode();
    if (c == 0)
        return -1;
    if (c == u'\n')
        return KeyCode::Enter;
    const char16_t lower = character.toLower().unicode();
    for (const UsKey& key : UsKeys) {
        if (key.plain == 0)
            continue;
        // "!" matches the shifted character of key 2, while "a" and "A" both lead to key 30.
        if (key.plain == c || key.shifted == c || key.plain == lower)
            return key.keyCode;
    }
    return -1;
}

quint32 keyCodeOfQtKey(int qtKey, bool keypad)
{
    // A key missing from the keypad table falls through to the general lookups, so Key_Home with
    // keypad set still answers 199.
    if (keypad) {
        for (const QtNamedKey& key : QtKeypadKeys) {
            if (key.qtKey == qtKey)
                return key.keyCode;
        }
    }
    for (const QtNamedKey& key : QtNamedKeys) {
        if (key.qtKey == qtKey)
            return key.keyCode;
    }
    // F1 to F10 have consecutive codes from 59, so F5 gives 63. F11 and F12 need cases of their
    // own, as 69 and 70 belong to NumLock and ScrollLock.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F10)
        return 59 + quint32(qtKey - Qt::Key_F1);
    if (qtKey == Qt::Key_F11)
        return 87;
    if (qtKey == Qt::Key_F12)
        return 88;
    // Qt's keys for printable characters are their (upper-case) Latin-1 codes.
    if (qtKey >= 0x20 && qtKey <= 0xFF) {
        const int code = usKeyCodeOfCharacter(QChar(char16_t(qtKey)));
        // Turns the character lookup's -1 into 0, this function's answer for no key; a plain cast
        // would give a huge code.
        return code > 0 ? quint32(code) : 0;
    }
    return 0;
}

quint32 virtualKeyOfKeyCode(quint32 keyCode)
{
    for (const UsKey& key : UsKeys) {
        if (key.keyCode == keyCode)
            return key.virtualKey;
    }
    return 0;
}

// ---- KeyMap --------------------------------------------------------------------------------------

struct KeyMap::Layout
{
    // The name as the compiled keymap reports it, whereas variant is the one that was asked for.
    QString name;
    QString variant;
    // Character (case folded) to key code, the lowest shift level winning.
    QHash<char32_t, int> keys;
};

namespace {

// Returns null when the context or the keymap cannot be made; a KeyMap holding null answers from
// the US table alone.
std::unique_ptr<KeyMap::Layout> compileLayout(const RuleNames& names)
{
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (context == nullptr)
        return nullptr;
    // The rules only borrow pointers into the byte arrays of names, which must stay unchanged
    // until the keymap is compiled.
    xkb_rule_names rules{};
    // Empty fields take the environment's XKB_DEFAULT_* values, then xkbcommon's defaults.
    rules.model = names.model.isEmpty() ? nullptr : names.model.constData();
    rules.layout = names.layout.isEmpty() ? nullptr : names.layout.constData();
    rules.variant = names.variant.isEmpty() ? nullptr : names.variant.constData();
    rules.options = names.options.isEmpty() ? nullptr : names.options.constData();
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &rules, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap == nullptr) {
        xkb_context_unref(context);
        return nullptr;
    }

    auto layout = std::make_unique<KeyMap::Layout>();
    // Index 0 is the first layout, here and in the loops below: of a configured list such as
    // "us,de" only the first one fills the table.
    layout->name = QString::fromUtf8(xkb_keymap_layout_get_name(keymap, 0));
    layout->variant = QString::fromUtf8(names.variant);
    // The main keys before the keypad, and level by level, so that a character typed without
    // Shift is found on the key that types it so, before a key that types it with Shift or AltGr,
    // and "*" or "+" on the main keys as the US table has them.
    for (int pass = 0; pass < 2; ++pass) {
    // In the usual key types the four levels are plain, Shift, AltGr and Shift with AltGr.
    for (xkb_level_index_t level = 0; level < 4; ++level) {
        for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= xkb_keymap_max_keycode(keymap); ++key) {
            const int keyCode = int(keyCodeOfX11Key(key));
            // Skips keys the engine has no code for, keys that belong to the other pass, and keys
            // with fewer levels than the one being read.
            if (keyCode == 0 || isKeypadKey(keyCode) != (pass == 1)
                || level >= xkb_keymap_num_levels_for_key(keymap, key, 0))
                continue;
            const xkb_keysym_t* symbols = nullptr;
            // The symbols belong to the keymap and are not freed here; a level without symbols
            // gives a count of 0.
            const int count = xkb_keymap_key_get_syms_by_level(keymap, key, 0, level, &symbols);
            for (int i = 0; i < count; ++i) {
                const char32_t c = xkb_keysym_to_utf32(symbols[i]);
                // Keysyms without a character, such as Shift or the arrows, convert to 0 and are
                // left out. The first key entered for a character stays, which is what makes the
                // loop order decide. On a German layout "z" is entered with code 21, where the US
                // table has 44.
                if (c != 0 && !layout->keys.contains(foldCase(c)))
                    layout->keys.insert(foldCase(c), keyCode);
            }
        }
    }
    }
    // The table holds copies only, so nothing in it refers to the keymap after this.
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return layout;
}

} // namespace

KeyMap::KeyMap() : m_layout(compileLayout(systemRuleNames())) {}

KeyMap::KeyMap(std::unique_ptr<Layout> layout) : m_layout(std::move(layout)) {}

// Defined here because destroying the unique_ptr needs the complete Layout, which the header only
// declares.
KeyMap::~KeyMap() = default;

std::unique_ptr<KeyMap> KeyMap::usOnly()
{
    // The constructor taking a layout is private, so make_unique could not call it.
    return std::unique_ptr<KeyMap>(new KeyMap(std::unique_ptr<Layout>()));
}

std::unique_ptr<KeyMap> KeyMap::forLayout(const QString& layout, const QString& variant)
{
    RuleNames names;
    names.layout = layout.toUtf8();
    names.variant = variant.toUtf8();
    // Model and options stay empty and /etc/default/keyboard is not read, so those two come from
    // the environment or xkbcommon's defaults.
    return std::unique_ptr<KeyMap>(new KeyMap(compileLayout(names)));
}

int KeyMap::keyCodeOfCharacter(QChar character) const
{
    if (character.isNull())
        return -1;
    if (m_layout) {
        // Control characters are keysyms of their keys (Return, Tab, BackSpace, Escape).
        char16_t c = character.unicode();
        // The Return key's symbol converts to a carriage return, so a line feed must be changed to
        // one to be found in the hash.
        if (c == u'\n')
            c = u'\r';
        const auto found = m_layout->keys.constFind(foldCase(c));
        if (found != m_layout->keys.constEnd())
            return *found;
    }
    // Reached without a layout or when no key of it types the character. The US table's code then
    // names a key by its position on a US keyboard.
    return usKeyCodeOfCharacter(character);
}

bool KeyMap::isCompiled() const
{
    return bool(m_layout);
}

QString KeyMap::description() const
{
    if (!m_layout)
        return QStringLiteral("US table");
    return QStringLiteral("xkb layout '%1' (variant '%2'), US table as fallback").arg(m_layout->name, m_layout->variant);
}

const KeyMap& keyMap()
{
    // Concurrent first callers wait until the one running the initializer is done. The map is not
    // replaced afterwards, so callers may keep the reference while the process runs normally.
    static std::once_flag once;
    static std::unique_ptr<KeyMap> map;
    std::call_once(once, [] {
        map = selectedBackend() == Backend::Sim ? KeyMap::usOnly() : std::make_unique<KeyMap>();
    });
    return *map;
}

} // namespace arvella::platform
