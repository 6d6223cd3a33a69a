/*
 * Turns the session's e-mail into the author texts of exports; _exportIdentity trims it first, so
 * author can test for an empty field alone.
 */
#include "model/export/export_identity.h"

#include <QRegularExpression>

namespace folvarin {

QString ExportIdentity::author() const
{
    return email.isEmpty() ? QStringLiteral("(não autenticado)") : email;
}

QString ExportIdentity::authorLine() const
{
    return QStringLiteral("Autor: ") + author();
}

QString ExportIdentity::authorTag() const
{
    QString tag = email.trimmed().toLower();
    if (tag.isEmpty())
        return QStringLiteral("autor_desconhecido");
    // Dots map one for one ("a..b" gives "a__b"), while the pattern below folds a run of other
    // characters into one '_'; '@' must go before it to become "_at_".
    tag.replace(QLatin1Char('@'), QStringLiteral("_at_"));
    tag.replace(QLatin1Char('.'), QLatin1Char('_'));
    static const QRegularExpression other(QStringLiteral("[^a-z0-9_]+"));
    tag.replace(other, QStringLiteral("_"));
    return tag;
}

ExportIdentity _exportIdentity(const UserFileContext &ctx)
{
    ExportIdentity id;
    id.email = ctx.email.trimmed();
    // Nobody signed in is never the maker, even when the maker e-mail is not configured.
    id.isMakerAccount = !id.email.isEmpty() && id.email.toLower() == ctx.makerAccountEmail.trimmed().toLower();
    return id;
}

} // namespace folvarin
