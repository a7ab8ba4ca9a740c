// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/SftpNames.h"

#include <QStringDecoder>

#include <algorithm>

namespace SftpNames {

namespace {

// The cap `highest` serves the first of three digits: with at most 3 there, the largest escape is
// 3*64 + 7*8 + 7 = 255, which still fits a byte.
bool isOctal(QChar c, char16_t highest = u'7')
{
    return c >= u'0' && c <= highest;
}

constexpr char16_t heldBase = 0xDC00;

bool isHeldByte(QChar c)
{
    return c.unicode() >= heldBase + 0x80 && c.unicode() <= heldBase + 0xFF;
}

// The length of the valid UTF-8 sequence at `i`, or 0.
int validSequence(const QByteArray& bytes, qsizetype i)
{
    // Reading past the end yields 0, which is no continuation byte, so a sequence cut off at the
    // end of the name comes out as invalid without further bounds checks.
    const auto byte = [&](qsizetype k) { return k < bytes.size() ? uchar(bytes[k]) : 0; };
    const uchar b = byte(i);
    const auto continuation = [&](qsizetype k) { return (byte(k) & 0xC0) == 0x80; };
    if (b < 0x80)
        return 1;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII characters.
    if (b >= 0xC2 && b <= 0xDF)
        return continuation(i + 1) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        const uchar b1 = byte(i + 1);
        if ((b == 0xE0 && b1 < 0xA0) || (b == 0xED && b1 >= 0xA0)) // overlong, surrogates
            return 0;
        return continuation(i + 1) && continuation(i + 2) ? 3 : 0;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        const uchar b1 = byte(i + 1);
        // After 0xF0 a second byte below 0x90 would be overlong; after 0xF4 one from 0x90 up would
        // lie beyond U+10FFFF.
        if ((b == 0xF0 && b1 < 0x90) || (b == 0xF4 && b1 >= 0x90))
            return 0;
        return continuation(i + 1) && continuation(i + 2) && continuation(i + 3) ? 4 : 0;
    }
    return 0;
}

} // namespace

bool hasEscapes(const QString& printed)
{
    // Asked for every listed name: a plain scan, no pattern.
    for (qsizetype i = printed.indexOf(u'\\'); i >= 0 && i + 3 < printed.size(); i = printed.indexOf(u'\\', i + 1))
        if (isOctal(printed[i + 1], u'3') && isOctal(printed[i + 2]) && isOctal(printed[i + 3]))
            return true;
    return false;
}

QString unescape(const QString& printed)
{
    QByteArray bytes = encode(printed);
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\\' && i + 3 < bytes.size() && bytes[i + 1] >= '0' && bytes[i + 1] <= '3' &&
            bytes[i + 2] >= '0' && bytes[i + 2] <= '7' && bytes[i + 3] >= '0' && bytes[i + 3] <= '7') {
            // Works on bytes, not characters, since one character may span several escapes:
            // "\303\251" gives 0xC3 0xA9, which decode() then joins into "é".
            out.append(char((bytes[i + 1] - '0') * 64 + (bytes[i + 2] - '0') * 8 + (bytes[i + 3] - '0')));
            i += 3;
        } else {
            out.append(bytes[i]);
        }
    }
    return decode(out);
}

QByteArray encode(const QString& text)
{
    QByteArray out;
    qsizetype start = 0;
    // Runs one step past the end so that the text after the last held byte is written too.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isHeldByte(text[i]))
            continue;
        out += QStringView(text).mid(start, i - start).toUtf8();
        if (i < text.size())
            out.append(char(text[i].unicode() - heldBase));
        start = i + 1;
    }
    return out;
}

QString decode(const QByteArray& bytes)
{
    QString out;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const int length = validSequence(bytes, i);
        if (length > 0) {
            i += length;
            continue;
        }
        out += QString::fromUtf8(bytes.constData() + start, i - start);
        out += QChar(char16_t(heldBase + uchar(bytes[i])));
        // Only the one bad byte is passed over and checking resumes right behind it: 0xC3 0x41
        // becomes U+DCC3 followed by "A". ASCII bytes are always valid, so a held byte is at least
        // 0x80.
        start = ++i;
    }
    out += QString::fromUtf8(bytes.constData() + start, bytes.size() - start);
    return out;
}

bool holdsBytes(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), isHeldByte);
}

} // namespace SftpNames
