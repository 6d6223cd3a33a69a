/*
 * Supplies the titles, subtitles and Markdown text of the legal documents in Portuguese or
 * English. title and subtitle hold their words in the code, while markdown reads the text from the
 * resource that resourcePath names, afresh at each call.
 */
#include "app/account_legal_docs.h"

#include <QFile>

namespace folvarin {

QString AccountLegalDocs::title(Doc doc, bool isPt)
{
    switch (doc) {
    case Privacy: return isPt ? QStringLiteral("Política de Privacidade") : QStringLiteral("Privacy Policy");
    case Terms: return isPt ? QStringLiteral("Termos de Utilização") : QStringLiteral("Terms of Service");
    case Dpa: return QStringLiteral("DPA (B2B)");
    }
    return {};
}

QString AccountLegalDocs::subtitle(Doc doc, bool isPt)
{
    switch (doc) {
    case Privacy: return isPt ? QStringLiteral("Versão completa na app") : QStringLiteral("Full version in-app");
    case Terms:
        return isPt ? QStringLiteral("Licença de uso, conta, responsabilidades e limites do serviço")
                    : QStringLiteral("Licence of use, account, responsibilities and limits of the service");
    case Dpa:
        return isPt ? QStringLiteral("Para clientes empresariais (responsável/subcontratante)")
                    : QStringLiteral("For business customers (controller/processor)");
    }
    return {};
}

QString AccountLegalDocs::resourcePath(Doc doc, bool isPt)
{
    // The last branch takes every value other than Privacy and Terms, so a new Doc needs its own
    // name here or it would load the DPA. Terms in English gives ":/legal/termos_en.md".
    const char *name = doc == Privacy ? "privacidade" : doc == Terms ? "termos" : "dpa";
    return QStringLiteral(":/legal/%1_%2.md").arg(QLatin1String(name), isPt ? QStringLiteral("pt") : QStringLiteral("en"));
}

QString AccountLegalDocs::markdown(Doc doc, bool isPt)
{
    QFile file(resourcePath(doc, isPt));
    // A failed open is not reported separately: the caller sees an empty text and has to handle
    // that itself.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace folvarin
