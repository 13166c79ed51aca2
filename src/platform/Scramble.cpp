#include "platform/Scramble.h"

#include "platform/Errors.h"

namespace {

int hexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9') return c.unicode() - '0';
    if (c >= u'A' && c <= u'F') return c.unicode() - 'A' + 10;
    return -1;
}

QByteArray combine(QByteArray bytes, const QByteArray& key)
{
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(bytes[i] ^ key[i % key.size()]);
    return bytes;
}

} // namespace

QString BinToHexText(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

void HexTextToBinary(const QString& text, QByteArray& buffer, int count)
{
    if (text.size() < 2 * qsizetype(count))
        throw AppError(QStringLiteral("Invalid text in HexTextToBinary"));
    if (buffer.size() < count)
        buffer.resize(count);
    for (int i = 0; i < count; ++i) {
        const int high = hexDigit(text[2 * i]);
        const int low = hexDigit(text[2 * i + 1]);
        if (high < 0)
            continue;
        buffer[i] = char(high << 4 | (low < 0 ? 0 : low));
    }
}

QString ScrambleText(const QString& text, const QString& key)
{
    const QString marker = QString::fromLatin1(ScrambleMarker);
    if (key.isEmpty() || text.startsWith(marker))
        return text;
    return marker + BinToHexText(combine(text.toUtf8(), key.toUtf8()));
}

QString UnscrambleText(const QString& text, const QString& key)
{
    const QString marker = QString::fromLatin1(ScrambleMarker);
    if (key.isEmpty() || !text.startsWith(marker))
        return text;
    const QString hex = text.mid(marker.size());
    if (hex.isEmpty())
        return {};
    const int count = int(hex.size() / 2);
    QByteArray buffer(count, 'A');
    HexTextToBinary(hex, buffer, count);
    return QString::fromUtf8(combine(buffer, key.toUtf8()));
}
