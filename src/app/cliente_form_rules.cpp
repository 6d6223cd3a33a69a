/*
 * Checks and filters the text of the client form fields. The checks share one pattern: trim,
 * handle the empty text first, then test the content and return a message in the asked language,
 * or an empty string for a pass. The filters work earlier, on raw input, and keep only allowed
 * characters. Everything is static and holds no state but two regular expressions, each built on
 * first use.
 */
#include "app/cliente_form_rules.h"

#include "app/email_address.h"

#include <QRegularExpression>

namespace folvarin {

namespace {

QString t(AppLang lang, const char *pt, const char *en)
{
    return QString::fromUtf8(lang == AppLang::pt ? pt : en);
}

const QRegularExpression &lettersRe()
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-zÀ-ÖØ-öø-ÿ\\s'.-]+$"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QRegularExpression &letterCharRe()
{
    static const QRegularExpression re(QStringLiteral("[A-Za-zÀ-ÖØ-öø-ÿ\\s'.-]"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

QString required(AppLang lang) { return t(lang, "Campo obrigatório", "Required field"); }

} // namespace

bool ClienteFormRules::_emailValido(const QString &text)
{
    return isEmailAddress(text);
}

bool ClienteFormRules::_apenasLetrasEspacos(const QString &text)
{
    const QString s = text.trimmed();
    // The `+` in the pattern and the anchors mean the whole text must consist of allowed
    // characters; a digit anywhere makes it fail.
    return !s.isEmpty() && lettersRe().match(s).hasMatch();
}

QString ClienteFormRules::nifError(const QString &text, AppLang lang)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return required(lang);
    // Only the length is compared, so 8 or 10 characters fail and 9 pass; which characters they
    // are is left to filterDigits.
    if (s.size() != nifLength)
        return t(lang, "O NIF deve ter 9 dígitos", "Tax ID must have 9 digits");
    return {};
}

QString ClienteFormRules::nomeError(const QString &text, AppLang lang)
{
    if (text.trimmed().isEmpty())
        return required(lang);
    if (!_apenasLetrasEspacos(text))
        return t(lang, "Usa apenas letras", "Letters only");
    return {};
}

QString ClienteFormRules::responsavelError(const QString &text, bool isRequired, AppLang lang)
{
    // A blank optional field passes here and must not reach the letters test, which rejects empty
    // text.
    if (text.trimmed().isEmpty())
        return isRequired ? required(lang) : QString();
    if (!_apenasLetrasEspacos(text))
        return t(lang, "Usa apenas letras", "Letters only");
    return {};
}

QString ClienteFormRules::emailError(const QString &text, bool isRequired, AppLang lang)
{
    if (text.trimmed().isEmpty())
        return isRequired ? required(lang) : QString();
    if (!_emailValido(text))
        return t(lang, "Email inválido (falta @)", "Invalid email");
    return {};
}

QString ClienteFormRules::telemovelError(const QString &text, bool isRequired, AppLang lang)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return isRequired ? required(lang) : QString();
    if (s.size() < telemovelMinLength)
        return t(lang, "Número muito curto", "Number too short");
    return {};
}

QString ClienteFormRules::filterDigits(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        // The range covers the ten ASCII digits only; QChar::isDigit would also let digits of
        // other scripts through.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out.append(c);
    }
    return out;
}

QString ClienteFormRules::filterLetters(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        // Characters are tested one by one, so "Ana2 Sá" becomes "Ana Sá". An accent that arrives
        // as a separate combining mark is dropped and its base letter stays.
        if (letterCharRe().match(QString(c)).hasMatch())
            out.append(c);
    }
    return out;
}

} // namespace folvarin
