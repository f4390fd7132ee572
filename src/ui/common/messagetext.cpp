/*
 * Turns byte strings that end lines with CR into QString text for message boxes and button
 * captions, taking each byte as one Latin-1 character.
 */
#include "ui/common/messagetext.h"

namespace vextrel {

QString messageBoxText(const std::string &text)
{
    QString shown;
    shown.reserve(static_cast<qsizetype>(text.size()));
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        // A CR LF pair gives one line break, as does a lone CR; for example "a", CR, LF, "b"
        // becomes two lines.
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

QString buttonCaptionText(const std::string &caption)
{
    QString text = QString::fromLatin1(caption.data(), static_cast<qsizetype>(caption.size()));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace vextrel
