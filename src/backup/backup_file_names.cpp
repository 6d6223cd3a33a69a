/*
 * Builds and recognises backup file names by string work alone, without touching the disk. The two
 * builders turn the instant into local time once and share the date and padding helpers. The
 * recogniser cuts a path to its last segment and ignores case, so it accepts what the builders
 * write as long as the user folder holds no path separator.
 */
#include "backup/backup_file_names.h"

#include <algorithm>

namespace folvarin {

namespace {

// Pads to two digits, so 7 gives "07"; a longer number is not cut.
QString two(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString datePart(const Timestamp &local)
{
    return QString::number(local.year()) + QLatin1Char('-') + two(local.month()) + QLatin1Char('-') + two(local.day());
}

} // namespace

QString BackupFileNames::fileName(const QString &path)
{
    // A missing separator counts as -1, so the later of the two wins: "C:\a/b.json" gives
    // "b.json". With neither, the path is returned whole; one ending in a separator gives an empty
    // name.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? path : path.mid(cut + 1);
}

QString BackupFileNames::visibleName(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const QChar::Category cat = c.category();
        if (cat != QChar::Other_Control && cat != QChar::Separator_Line && cat != QChar::Separator_Paragraph) {
            out += c;
        } else if (c == QLatin1Char('\n')) {
            out += QStringLiteral("\\n");
        } else if (c == QLatin1Char('\r')) {
            out += QStringLiteral("\\r");
        } else if (c == QLatin1Char('\t')) {
            out += QStringLiteral("\\t");
        } else {
            out += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
        }
    }
    return out;
}

bool BackupFileNames::_isBackupFileName(const QString &path)
{
    const QString name = fileName(path).toLower();
    const bool ending = name.endsWith(QLatin1String(".folvarin.json")) || name.endsWith(QLatin1String(".folvarin.enc"))
        || name.endsWith(QLatin1String(".folvarin.json.enc"));
    const bool prefix =
        name.startsWith(QLatin1String("folvarin_backup_")) || name.startsWith(QLatin1String("folvarin_auto_backup_"));
    return ending && prefix;
}

QString BackupFileNames::manualName(const QString &userFolder, const Timestamp &at, bool incremental)
{
    const Timestamp local = at.toLocal();
    return QStringLiteral("folvarin_backup_") + userFolder + QLatin1Char('_') + datePart(local)
        + (incremental ? QStringLiteral("_inc") : QString()) + QStringLiteral(".folvarin.json");
}

QString BackupFileNames::autoName(const QString &userFolder, const Timestamp &at)
{
    // Names go down to the minute: two automatic backups for one user within the same minute get
    // the same name.
    const Timestamp local = at.toLocal();
    return QStringLiteral("folvarin_auto_backup_") + userFolder + QLatin1Char('_') + datePart(local) + QLatin1Char('_')
        + two(local.hour()) + two(local.minute()) + QStringLiteral(".folvarin.json");
}

} // namespace folvarin
