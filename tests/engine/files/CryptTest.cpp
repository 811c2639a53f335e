/*
 * Checks the stream cipher and the password encryption built on it, first against fixed known
 * answers and then by round trips. The Rc4 tests read the bare key stream and cut one message into
 * pieces. The ARCrypt tests follow a password from text through passwordBytes and deriveKey to
 * cipher bytes and back, and the last two do the same for the string functions, whose cipher text
 * is hexadecimal. The tests share no state, so their order is free.
 */
#include "engine/files/ARCrypt.h"
#include "engine/files/Rc4.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

using namespace arvella;

namespace {

QByteArray hex(const char* digits)
{
    return QByteArray::fromHex(digits);
}

} // namespace

// Key-stream bytes at several offsets for keys of 40 and 128 bits (RFC 6229).
TEST(Rc4, KeyStreamKnownAnswers)
{
    struct Case
    {
        const char* key;
        int offset;
        const char* stream;
    };
    const Case cases[] = {
        {"0102030405", 0, "b2396305f03dc027ccc3524a0a1118a8"},
        {"0102030405", 16, "6982944f18fc82d589c403a47a0d0919"},
        {"0102030405", 240, "28cb1132c96ce286421dcaadb8b69eae"},
        {"0102030405", 4096, "ff25b58995996707e51fbdf08b34d875"},
        {"833222772a", 0, "80ad97bdc973df8a2e879e92a497efda"},
        {"833222772a", 256, "f0daf5bab3d596839857846f73fbfe5a"},
        {"0102030405060708090a0b0c0d0e0f10", 0, "9ac7cc9a609d1ef7b2932899cde41b97"},
        {"0102030405060708090a0b0c0d0e0f10", 16, "5248c4959014126a6e8a84f11d1a9e1c"},
        {"0102030405060708090a0b0c0d0e0f10", 4096, "a36a4c301ae8ac13610ccbc12256cacc"},
    };
    for (const Case& c : cases) {
        // Encrypting zero bytes yields the key stream itself.
        Rc4 cipher(hex(c.key));
        // A fresh cipher starts at stream position 0, so the bytes before the offset have to be
        // produced too. For offset 240 this makes 256 bytes, and mid(240) leaves the last 16, the
        // length of the expected 32 hex digits.
        const QByteArray stream = cipher.apply(QByteArray(c.offset + 16, '\0'));
        EXPECT_EQ(stream.mid(c.offset).toHex(), QByteArray(c.stream)) << c.key << " @" << c.offset;
    }
}

TEST(Rc4, StreamContinuesAcrossCalls)
{
    const QByteArray key = hex("0102030405");
    const QByteArray data = QByteArray("The stream is one, however it is cut.");
    Rc4 whole(key);
    const QByteArray expected = whole.apply(data);
    Rc4 inParts(key);
    // The 37 bytes are cut into pieces of 5, 11 and 21. The joined result matches only if the
    // cipher keeps its position between calls; starting again at each call would spoil everything
    // after byte 5.
    QByteArray joined = inParts.apply(data.left(5));
    joined += inParts.apply(data.mid(5, 11));
    joined += inParts.apply(data.mid(16));
    EXPECT_EQ(joined, expected);
    // The cipher xors data with the key stream, so a second pass with the same key gives the data
    // back. It takes a new object, because the first one has already moved 37 bytes along its
    // stream.
    EXPECT_EQ(Rc4(key).apply(expected), data);
}

// RFC 1321 test suite.
TEST(ARCrypt, Md5KnownAnswers)
{
    struct Case
    {
        QByteArray message;
        const char* digest;
    };
    // The last two messages, of 62 and 80 bytes, no longer fit one 64-byte MD5 block with their
    // padding, so they also test the step from one block to the next.
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {QByteArray("1234567890").repeated(8), "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ARCrypt::md5(c.message).toHex(), QByteArray(c.digest)) << c.message.constData();
}

// The key is the first 5 digest bytes and 11 zero bytes; ciphertexts computed independently.
TEST(ARCrypt, KeyDerivationAndCiphertextKnownAnswers)
{
    struct Case
    {
        QString password;
        PasswordEncoding encoding;
        const char* key;
        QByteArray plain;
        const char* cipher;
    };
    // "secret" is plain ASCII, so both encodings give one key, while the accented password is C3
    // A9 at its end in UTF-8 and E9 in Latin-1 and gives two. The explicit length 11 keeps the
    // zero byte in the plaintext; without it the text would end before that byte. 11 bytes give 22
    // hex digits: nothing is added to the ciphertext.
    const Case cases[] = {
        {"secret", PasswordEncoding::Utf8, "5ebe2294ec0000000000000000000000", QByteArray("<trial t1>\0", 11),
         "33be109366b602de394512"},
        {"secret", PasswordEncoding::Latin1, "5ebe2294ec0000000000000000000000", QByteArray("<trial t1>\0", 11),
         "33be109366b602de394512"},
        {QStringLiteral("caf\u00e9"), PasswordEncoding::Utf8, "07117fe4a10000000000000000000000",
         QByteArray("<trial t1>\0", 11), "67637bb4b01a622a8a0977"},
        {QStringLiteral("caf\u00e9"), PasswordEncoding::Latin1, "961f50f6280000000000000000000000",
         QByteArray("<trial t1>\0", 11), "3976bdee75b130c306ea96"},
        {"pass", PasswordEncoding::Latin1, "1a1dc91c900000000000000000000000", "ABC", "6f096a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password.toStdString());
        const QByteArray keyBytes = passwordBytes(c.password, c.encoding);
        EXPECT_EQ(ARCrypt::deriveKey(keyBytes).toHex(), QByteArray(c.key));
        QByteArray cipher;
        ASSERT_TRUE(ARCrypt::encrypt(c.plain, keyBytes, cipher));
        EXPECT_EQ(cipher.toHex(), QByteArray(c.cipher));
        QByteArray plain;
        ASSERT_TRUE(ARCrypt::decrypt(cipher, keyBytes, plain));
        EXPECT_EQ(plain, c.plain);
    }
}

TEST(ARCrypt, PasswordBytes)
{
    struct Case
    {
        QString password;
        QByteArray utf8;
        QByteArray latin1;
        bool nonAscii;
    };
    // The literal with the euro sign is split before "b" because a hex escape takes in each hex
    // digit that follows it, and "b" is one.
    const Case cases[] = {
        {"", "", "", false},
        {"Pass 1!", "Pass 1!", "Pass 1!", false},
        {QStringLiteral("\u00e9t\u00e9"), "\xc3\xa9t\xc3\xa9", "\xe9t\xe9", true},
        // Above U+00FF one "?" per character, also for one outside the basic plane.
        {QStringLiteral("a\u20acb"), "a\xe2\x82\xac" "b", "a?b", true},
        {QString::fromUcs4(U"x\U0001F600y"), "x\xf0\x9f\x98\x80y", "x?y", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(passwordBytes(c.password, PasswordEncoding::Utf8), c.utf8);
        EXPECT_EQ(passwordBytes(c.password, PasswordEncoding::Latin1), c.latin1);
        EXPECT_EQ(hasNonAsciiCharacters(c.password), c.nonAscii);
    }
}

TEST(ARCrypt, StringCipher)
{
    EXPECT_EQ(encryptString("ABC", "pass"), QStringLiteral("6F096A"));

    struct Case
    {
        QString text;
        QString passPhrase;
    };
    // Each character here is at most U+00FF and takes one byte, which the size check below relies
    // on: the 11 characters of the second text give 22 digits. The row of 300 runs past the 256
    // entries of the cipher's state.
    const Case roundTrips[] = {
        {"ABC", "pass"},
        {QStringLiteral("Gr\u00fc\u00dfe, caf\u00e9"), QStringLiteral("cl\u00e9")},
        {QString(300, QLatin1Char('x')), "p"},
    };
    for (const Case& c : roundTrips) {
        const QString cipher = encryptString(c.text, c.passPhrase);
        EXPECT_EQ(cipher, cipher.toUpper());
        EXPECT_EQ(cipher.size(), c.text.size() * 2);
        EXPECT_EQ(decryptString(cipher, c.passPhrase), c.text);
        EXPECT_EQ(decryptString(cipher.toLower(), c.passPhrase), c.text);
    }

    // Empty inputs give empty results.
    EXPECT_TRUE(encryptString("", "pass").isEmpty());
    EXPECT_TRUE(encryptString("ABC", "").isEmpty());
    EXPECT_TRUE(decryptString("", "pass").isEmpty());
    EXPECT_TRUE(decryptString("6F096A", "").isEmpty());
}

TEST(ARCrypt, StringCipherReadsHexLeniently)
{
    struct Case
    {
        QString hexText;
        QString expected;
    };
    // In the first row the byte 0x6F xor the key stream byte 0x2E gives 0x41, "A".
    const Case cases[] = {
        {"6F096A", "ABC"},
        {"6f-09 6a", "ABC"}, // non-digits skipped
        {"6F:09:6A\n", "ABC"},
        // Pairs are taken from the end: the leftover "F" is the first byte, 0x0F, which the key
        // stream byte 0x2E turns into "!".
        {"F096A", "!BC"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decryptString(c.hexText, "pass"), c.expected) << c.hexText.toStdString();

    // A zero byte in the plaintext ends the text.
    QByteArray cipher;
    // The bytes are encrypted directly so that the zero byte is surely part of the ciphertext. All
    // three bytes are decrypted, yet only the text before the zero comes back.
    ARCrypt::encrypt(QByteArray("A\0C", 3), passwordBytes("pass", PasswordEncoding::Latin1), cipher);
    EXPECT_EQ(decryptString(QString::fromLatin1(cipher.toHex()), "pass"), QStringLiteral("A"));
}
