/*
 * Checks what the recovery dialog collects and works out how a session can be opened from the
 * pasted text, without keeping any state. sessionSource reads the parameters through _parseQuery,
 * prefers a refresh token and otherwise falls back to a code with an optional hash. The checks
 * return a message in the language picked by `pt`, and an empty optional means that the input
 * passed.
 */
#include "app/recovery_rules.h"

#include <QUrl>
#include <QUrlQuery>

namespace folvarin {

namespace {

QString tr2(bool pt, const char *p, const char *e)
{
    return pt ? QString::fromUtf8(p) : QString::fromUtf8(e);
}

// Name=value pairs joined by "&", percent-decoded ("+" is a space, as in a form query).
std::optional<QMap<QString, QString>> splitQueryString(const QString &text)
{
    QMap<QString, QString> out;
    if (text.isEmpty())
        return out;
    const QStringList pairs = text.split(QLatin1Char('&'), Qt::SkipEmptyParts);
    for (const QString &pair : pairs) {
        // Only the first "=" separates, so "token=ab=cd" keeps the value "ab=cd".
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        QString name = eq < 0 ? pair : pair.left(eq);
        QString value = eq < 0 ? QString() : pair.mid(eq + 1);
        // Done before percent-decoding, so that an encoded plus, "%2B", still comes out as a real
        // "+".
        name.replace(QLatin1Char('+'), QLatin1Char(' '));
        value.replace(QLatin1Char('+'), QLatin1Char(' '));
        const QString n = QUrl::fromPercentEncoding(name.toUtf8());
        // A pair without a name, such as "=x", rejects the whole text, and _parseQuery then takes
        // no parameters from it.
        if (n.isEmpty())
            return std::nullopt;
        out.insert(n, QUrl::fromPercentEncoding(value.toUtf8()));
    }
    return out;
}

} // namespace

QMap<QString, QString> RecoveryRules::_parseQuery(const QString &text)
{
    QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('#')))
        t.remove(0, 1);

    const QUrl url(t, QUrl::TolerantMode);
    if (!url.isValid())
        return splitQueryString(t).value_or(QMap<QString, QString>());

    QMap<QString, QString> out;
    if (url.hasQuery()) {
        // Taken still encoded, so it is decoded only once: a "%26" inside a value must not become
        // a separator.
        if (auto q = splitQueryString(url.query(QUrl::FullyEncoded)))
            out = *q;
    }
    if (url.hasFragment()) {
        if (auto f = splitQueryString(url.fragment(QUrl::FullyEncoded))) {
            for (auto it = f->cbegin(); it != f->cend(); ++it)
                out.insert(it.key(), it.value());
        }
    }
    return out;
}

RecoveryRules::SessionSource RecoveryRules::sessionSource(const QString &pasted)
{
    const QString t = pasted.trimmed();
    const QMap<QString, QString> params = _parseQuery(t);
    SessionSource s;
    const QString refresh = params.value(QStringLiteral("refresh_token"));
    if (!refresh.isEmpty()) {
        s.refreshToken = refresh;
        return s;
    }
    // Without a token parameter the whole trimmed text is the code, so "123456" is used as it
    // stands.
    s.code = params.contains(QStringLiteral("token")) ? params.value(QStringLiteral("token")) : t;
    s.tokenHash = params.value(QStringLiteral("token_hash"));
    return s;
}

std::optional<QString> RecoveryRules::emailProblem(const QString &email, bool pt)
{
    const QString e = email.trimmed();
    if (e.isEmpty() || !e.contains(QLatin1Char('@')))
        return tr2(pt, "Introduz um email válido.", "Enter a valid email.");
    return std::nullopt;
}

std::optional<QString> RecoveryRules::applyProblem(const QString &email, const QString &pasted,
                                                   const QString &password, const QString &confirmation, bool pt)
{
    const QString e = email.trimmed();
    if (e.isEmpty() || !e.contains(QLatin1Char('@')))
        return tr2(pt, "Introduz o email associado à conta.", "Enter the email linked to the account.");
    if (pasted.trimmed().isEmpty())
        return tr2(pt, "Cola o link/código recebido no email.", "Paste the link/code you received by email.");
    // Passwords are not trimmed, unlike the other fields: spaces count towards the length and the
    // comparison.
    if (password.size() < 8)
        return tr2(pt, "A palavra-passe deve ter pelo menos 8 caracteres.", "Password must be at least 8 characters.");
    if (password != confirmation)
        return tr2(pt, "As palavras-passe não coincidem.", "Passwords don't match.");
    return std::nullopt;
}

bool RecoveryRules::sessionMatchesEmail(const QString &sessionEmail, const QString &typedEmail)
{
    const QString a = sessionEmail.trimmed();
    // A session without an address matches nothing, not even an empty typed one.
    return !a.isEmpty() && a.compare(typedEmail.trimmed(), Qt::CaseInsensitive) == 0;
}

} // namespace folvarin
