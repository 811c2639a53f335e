/*
 * Turns a character into the code of its key on the US layout: arithmetic for 1 to 9, a table for
 * letters and a switch for the rest. The shift state is lost, since both characters of a key give
 * the same code.
 */
#include "engine/responses/CharacterKeys.h"

namespace arvella {

int usLayoutKeyCode(QChar character)
{
    const char16_t c = character.toLower().unicode();
    if (c >= u'1' && c <= u'9')
        return 2 + (c - u'1');
    if (c >= u'a' && c <= u'z') {
        // Scan codes of a..z on the standard layout.
        static constexpr int Letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                            49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
        // 'Q' is lowered to 'q', index 16, which gives code 16; 'a' is index 0 and gives 30.
        return Letters[c - u'a'];
    }
    switch (c) {
    // Zero follows 9 on the key row and so gets 11; the formula for 1 to 9 would give it 1, the
    // code of escape.
    case u'0':
    case u')':
        return 11;
    case u'!':
        return 2;
    case u'@':
        return 3;
    case u'#':
        return 4;
    case u'$':
        return 5;
    case u'%':
        return 6;
    case u'^':
        return 7;
    case u'&':
        return 8;
    case u'*':
        return 9;
    case u'(':
        return 10;
    case u'-':
    case u'_':
        return 12;
    case u'=':
    case u'+':
        return 13;
    case u'\b':
        return 14;
    case u'\t':
        return 15;
    case u'[':
    case u'{':
        return 26;
    case u']':
    case u'}':
        return 27;
    case u'\r':
    case u'\n':
        return 28;
    case u';':
    case u':':
        return 39;
    case u'\'':
    case u'"':
        return 40;
    case u'`':
    case u'~':
        return 41;
    case u'\\':
    case u'|':
        return 43;
    case u',':
    case u'<':
        return 51;
    case u'.':
    case u'>':
        return 52;
    case u'/':
    case u'?':
        return 53;
    case u' ':
        return 57;
    case 27:
        return 1; // escape
    default:
        return -1;
    }
}

int characterKeyCode(QChar character)
{
    return usLayoutKeyCode(character);
}

} // namespace arvella
