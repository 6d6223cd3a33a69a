/*
 * Turns backend failures into short text with secrets masked. backendErrorText gathers the
 * session's two tokens, bounds a huge message, passes it through maskSecrets and last through
 * shortErrorText. errorPageText stands apart: it reduces an HTML body to one line through
 * withoutMarkup. Nothing is kept between calls but the compiled patterns.
 */
#include "platform/backend/backend_error_text.h"

#include <QRegularExpression>

namespace folvarin {

// Exact values go first, then the patterns from specific to general. Each step sees the output of
// the one before, so later patterns have to leave "***" alone.
QString maskSecrets(const QString &text, const QStringList &secrets)
{
    static const QString mask = QStringLiteral("***");
    QString out = text;
    for (const QString &s : secrets) {
        // Very short values would mask ordinary words.
        if (s.size() >= 8)
            out.replace(s, mask);
    }
    static const QRegularExpression bearer(QStringLiteral("(bearer\\s+)[^\\s\"',;]+"),
                                           QRegularExpression::CaseInsensitiveOption);
    out.replace(bearer, QStringLiteral("\\1") + mask);
    // The third part is optional, so a token that ends after its second part is still masked.
    static const QRegularExpression jwt(QStringLiteral("eyJ[A-Za-z0-9_\\-]+\\.[A-Za-z0-9_\\-]+(\\.[A-Za-z0-9_\\-]*)?"));
    out.replace(jwt, mask);
    static const QRegularExpression supabaseKey(QStringLiteral("sb_(publishable|secret)_[A-Za-z0-9_\\-]+"));
    out.replace(supabaseKey, mask);
    // The lookahead skips values already masked and the word "bearer". "Authorization: Bearer abc"
    // is "Authorization: Bearer ***" by now; without the lookahead "Bearer" would be masked as
    // well. The optional quotes let JSON match: "token":"abc" becomes "token":"***".
    static const QRegularExpression keyValue(
        QStringLiteral("\\b(apikey|api[_-]?key|anon[_-]?key|service[_-]?role[_-]?key|access[_-]?token|refresh[_-]?token|"
                       "token|secret|password|authorization)(\\s*[\"']?\\s*[:=]\\s*[\"']?)(?!\\*\\*\\*|bearer\\b)([^\\s\"'&,;}]+)"),
        QRegularExpression::CaseInsensitiveOption);
    out.replace(keyValue, QStringLiteral("\\1\\2") + mask);
    return out;
}

QString shortErrorText(const QString &text, int maxChars)
{
    // Only the start is looked at, so a huge text costs nothing.
    QString out = text.left(qMax(0, maxChars) + 1024).trimmed();
    static const QRegularExpression breaks(QStringLiteral("\\s*[\\r\\n]+\\s*"));
    out.replace(breaks, QStringLiteral(" "));
    // The "…" comes on top of the limit: with 300, a text of 300 characters stays whole and one of
    // 301 becomes up to 300 and the "…".
    if (out.size() > maxChars) {
        out.truncate(maxChars);
        // A cut inside a surrogate pair would leave half a character.
        if (!out.isEmpty() && out.back().isHighSurrogate())
            out.chop(1);
        out = out.trimmed() + QStringLiteral("…");
    }
    return out;
}

namespace {

QString withoutMarkup(QString html)
{
    // Removed together with their content, before the tags: stripping tags alone would leave
    // script and style source in the text. The back reference makes a block end at its own closing
    // tag.
    static const QRegularExpression hidden(
        QStringLiteral("<!--.*?-->|<(script|style|head)\\b[^>]*>.*?</\\1\\s*>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    html.remove(hidden);
    // The second alternative catches a tag left open at the end of the text. Tags become blanks so
    // that words on both sides do not run together.
    static const QRegularExpression tag(QStringLiteral("<[^>]*>|<[^>]*$"));
    html.replace(tag, QStringLiteral(" "));
    static const QRegularExpression numeric(QStringLiteral("&#(x[0-9a-fA-F]{1,6}|[0-9]{1,7});"));
    QRegularExpressionMatch m;
    qsizetype from = 0;
    while ((m = numeric.match(html, from)).hasMatch()) {
        const QString n = m.captured(1);
        bool ok = false;
        const uint code = n.startsWith(QLatin1Char('x')) ? n.mid(1).toUInt(&ok, 16) : n.toUInt(&ok, 10);
        // Zero, surrogates and codes above 0x10FFFF are no characters and become a blank; "&#x41;"
        // becomes "A".
        const QString ch = ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)
            ? QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1)
            : QStringLiteral(" ");
        html.replace(m.capturedStart(), m.capturedLength(), ch);
        // Continues behind the decoded character, which takes two units above 0xFFFF. A decoded
        // "&" is thus not read again as the start of another numeric reference.
        from = m.capturedStart() + ch.size();
    }
    html.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    html.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    html.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    html.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    html.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    html.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    // Last, so that "&amp;lt;" ends as the literal "&lt;" and not as "<".
    html.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return html.simplified();
}

} // namespace

std::optional<QString> errorPageText(int status, const QString &body)
{
    const QString t = body.trimmed();
    static const QRegularExpression page(QStringLiteral("<(!doctype\\s+html|html|head|body|title|h1|center)\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    // Both tests are needed: JSON that quotes a page does not start with "<", and other markup has
    // to contain one of these tags to count.
    if (!t.startsWith(QLatin1Char('<')) || !page.match(t).hasMatch())
        return std::nullopt;
    static const QRegularExpression title(QStringLiteral("<title\\b[^>]*>(.*?)</title\\s*>"),
                                          QRegularExpression::CaseInsensitiveOption
                                              | QRegularExpression::DotMatchesEverythingOption);
    // Without a title the capture is empty, and so is the text; the whole page is then used.
    QString text = withoutMarkup(title.match(t).captured(1));
    if (text.isEmpty())
        text = withoutMarkup(t);
    const QString code = QString::number(status);
    if (text.isEmpty())
        return QStringLiteral("HTTP ") + code;
    // "502 Bad Gateway" reads "HTTP 502 Bad Gateway", without the status twice.
    if (text.startsWith(code + QLatin1Char(' ')) || text == code)
        return QStringLiteral("HTTP ") + text;
    // Status 503 with the title "Service Unavailable" gives "HTTP 503: Service Unavailable".
    return QStringLiteral("HTTP ") + code + QStringLiteral(": ") + text;
}

// Without a backend or a session only the patterns of maskSecrets apply.
QString backendErrorText(const QString &message, const Backend *backend)
{
    QStringList secrets;
    if (backend) {
        if (const std::optional<Session> s = backend->currentSession())
            secrets << s->accessToken << s->refreshToken;
    }
    // Masked before the cut, so the cut never leaves part of a token readable. A huge text is first
    // cut far beyond what is shown, dropping the word that the cut split.
    QString text = message;
    // 300 * 4 + 4096 = 5296 characters.
    const qsizetype limit = kMaxErrorTextChars * 4 + 4096;
    const bool cut = text.size() > limit;
    if (cut) {
        text.truncate(limit);
        // Stops at the characters that also end a bearer token in maskSecrets. A text with none of
        // them is removed whole and shows as "…" alone.
        static const QRegularExpression tail(QStringLiteral("[^\\s\"',;]*$"));
        text.remove(tail);
    }
    QString shown = shortErrorText(maskSecrets(text, secrets));
    // Joined line breaks can bring the rest under the limit, so shortErrorText may not have marked
    // the earlier cut.
    if (cut && !shown.endsWith(QStringLiteral("…")))
        shown += QStringLiteral("…");
    return shown;
}

QString backendErrorText(const BackendError &error, const Backend *backend)
{
    return backendErrorText(error.message, backend);
}

} // namespace folvarin
