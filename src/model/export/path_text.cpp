/*
 * Cleans text for use as a folder name and turns file system bytes into readable text; only
 * isExistingDir asks the disk, and no state is kept between calls.
 */
#include "model/export/path_text.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <QUtf8StringView>

namespace folvarin::detail {

// Works in passes: " a: b/" becomes " a_ b_", then "_a__b_", then "_a_b_", and after trimming
// "a_b". Text made only of replaced characters, spaces or '_' comes back empty.
QString sanitizeFolderName(const QString &text)
{
    QString replaced;
    replaced.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool bad = u < 32 || u == u'<' || u == u'>' || u == u':' || u == u'"' || u == u'/' || u == u'\\'
            || u == u'|' || u == u'?' || u == u'*';
        replaced += bad ? QChar(u'_') : c;
    }
    QString out;
    out.reserve(replaced.size());
    bool inSpace = false;
    for (QChar c : replaced) {
        if (c.isSpace()) {
            if (!inSpace)
                out += QLatin1Char('_');
            inSpace = true;
            continue;
        }
        inSpace = false;
        out += c;
    }
    // Runs are joined only now, because the space pass can put a '_' next to one already there.
    QString collapsed;
    collapsed.reserve(out.size());
    for (QChar c : out) {
        if (c == QLatin1Char('_') && collapsed.endsWith(QLatin1Char('_')))
            continue;
        collapsed += c;
    }
    while (collapsed.startsWith(QLatin1Char('_')))
        collapsed.remove(0, 1);
    while (collapsed.endsWith(QLatin1Char('_')))
        collapsed.chop(1);
    return collapsed;
}

QString chopSeparators(const QString &text)
{
    // A lone "/" comes back empty.
    QString out = text;
    while (out.endsWith(QLatin1Char('/')) || out.endsWith(QLatin1Char('\\')))
        out.chop(1);
    return out;
}

bool isExistingDir(const QString &path)
{
    // QFileInfo follows links, so a link to a folder counts as one.
    const QFileInfo info(path);
    return info.exists() && info.isDir();
}

QString readableName(const QByteArray &bytes)
{
    if (QUtf8StringView(bytes).isValidUtf8())
        return QString::fromUtf8(bytes);
    // The codec may be absent from the Qt build; Latin-1 accepts every byte.
    QStringDecoder windows("windows-1252");
    QString text = windows.isValid() ? QString(windows.decode(bytes)) : QString::fromLatin1(bytes);
    for (QChar &c : text) {
        if (c.category() == QChar::Other_Control)
            c = QChar::ReplacementCharacter;
    }
    return text;
}

} // namespace folvarin::detail
