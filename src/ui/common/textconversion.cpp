/*
 * Converts text between the program's byte strings and Qt strings. Table and caption bytes map one
 * byte to one character through Latin-1. System messages go through the local 8-bit encoding, and
 * names become std::filesystem paths the way each platform expects.
 */
#include "ui/common/textconversion.h"

#include <QFile>

namespace vextrel {

QString latin1Text(std::string_view bytes)
{
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string latin1Bytes(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString messageBoxText(std::string_view text)
{
    QString shown;
    shown.reserve(static_cast<qsizetype>(text.size()));
    // A CR LF pair or a lone CR becomes one line feed, and a lone LF passes as it is, so
    // "a\r\nb\rc" shows as the three lines a, b and c.
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (c == '\r') {
            if (k + 1 < text.size() && text[k + 1] == '\n')
                ++k;
            shown += QLatin1Char('\n');
        } else {
            shown += QLatin1Char(c);
        }
    }
    return shown;
}

QString buttonCaptionText(std::string_view caption)
{
    QString text = latin1Text(caption);
    // Each CR becomes its own line break, so a CR LF pair gives two line feeds here, unlike in
    // messageBoxText.
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QString fromSystemText(const std::string &text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

QString statusText(const Status &status)
{
    return fromSystemText(status.describe());
}

std::filesystem::path toFsPath(const QString &name)
{
#ifdef _WIN32
    // On Windows the wide string keeps the whole Unicode name; elsewhere QFile::encodeName gives
    // the bytes the file system expects.
    return std::filesystem::path(name.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(name).toStdString());
#endif
}

} // namespace vextrel
