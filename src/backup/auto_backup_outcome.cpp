/*
 * Turns the result of a weekly backup run into one line for the user and into a fixed name and
 * back. The line starts with a time and ends with text chosen by the outcome; the names do not
 * depend on the language, so reading one back gives the same outcome.
 */
#include "backup/auto_backup_outcome.h"

namespace folvarin {

// Gives a null string when there is no outcome or no time. Only a failure shows `detail`; a
// written backup's file is left out of the line.
QString AutoBackupOutcome::describe(bool isPt) const
{
    if (kind == Kind::None || !at)
        return QString();
    const QString when = at->toLocal().toQDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    const QString head = (isPt ? QStringLiteral("Última verificação automática: ") : QStringLiteral("Last automatic check: "))
        + when + QStringLiteral(" — ");
    switch (kind) {
    case Kind::Written:
        return head + (isPt ? QStringLiteral("backup criado.") : QStringLiteral("backup created."));
    case Kind::Failed:
        return head + (isPt ? QStringLiteral("falhou: ") : QStringLiteral("failed: ")) + detail;
    case Kind::SkippedNoPassword:
        return head
            + (isPt ? QStringLiteral("ignorado: sem password guardada.") : QStringLiteral("skipped: no remembered password."));
    case Kind::None:
        break;
    }
    return QString();
}

QString AutoBackupOutcome::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Written: return QStringLiteral("written");
    case Kind::Failed: return QStringLiteral("failed");
    case Kind::SkippedNoPassword: return QStringLiteral("skipped_no_password");
    case Kind::None: break;
    }
    return QString();
}

// The match is exact, case included. An unknown name becomes None, for which describe() gives no
// line.
AutoBackupOutcome::Kind AutoBackupOutcome::kindFromName(const QString &name)
{
    if (name == QLatin1String("written"))
        return Kind::Written;
    if (name == QLatin1String("failed"))
        return Kind::Failed;
    if (name == QLatin1String("skipped_no_password"))
        return Kind::SkippedNoPassword;
    return Kind::None;
}

} // namespace folvarin
