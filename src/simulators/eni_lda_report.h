#pragma once

#include "model/json.h"
#include "model/timestamp.h"
#include "platform/backend/backend.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace folvarin {

class EniLdaModel;

// The client-year a comparison belongs to, as the hub hands it over.
struct EniLdaCliente {
    QString clienteId;
    QString empresaNome;  // the client's name
    QString clienteNome;  // the contact person
    QString clienteEmail;
    int ano = 0;
};

// The comparison's technical report (in Portuguese whatever the page language) and the texts,
// names and rows its five ways out are made of.
class EniLdaReport
{
public:
    EniLdaReport() = delete;

    // Branding only, it guards nothing: the signed-in e-mail equals the maker's (never without one).
    static bool isMakerAccount(const std::optional<Session> &user, const QString &makerAccountEmail);
    // The maker's label; else the user's e-mail, else the user's id; "Utilizador" with nobody signed in.
    static QString _authorLabel(const std::optional<Session> &user, bool isMaker, const QString &makerAuthorLabel);
    // "Consultor: <label>" for the maker, else "Autor: <label>".
    static QString authorLine(const QString &authorLabel, bool isMaker);

    static QString _buildReportText(const EniLdaModel &model, const EniLdaCliente &cliente,
                                    const QString &authorLabel, bool isMaker, const Timestamp &now);

    // 2026-03-14 09:05
    static QString generationTime(const Timestamp &now);
    // 20260314_0905
    static QString fileStamp(const Timestamp &now);
    // The nine characters Windows rejects become "_", white space runs one space, trimmed.
    static QString _safeFileName(const QString &name);
    // ENI_vs_LDA_<company>_<year>_<stamp>.pdf, cleaned.
    static QString pdfFileName(const EniLdaCliente &cliente, const Timestamp &now);
    static QString attachmentSubfolder() { return QStringLiteral("ENI_vs_LDA"); }

    // The register row of a PDF saved as an attachment.
    static Json anexoRow(const QString &ownerId, const EniLdaCliente &cliente, const QByteArray &pdf,
                         const Timestamp &now);

    // folvarin_eni_lda_<ms>.html
    static QString printFileName(qint64 msSinceEpoch);
    // The print page: the report escaped inside a pre element; the browser prints it on load.
    static QByteArray printHtml(const QString &reportText);

    static QString emailSubject(const EniLdaCliente &cliente, bool isMaker);
    static QString emailBody(bool pt, bool isMaker, const QString &authorLabel);
    // mailto:?subject=..&body=.., both encoded as URI components (a space as %20).
    static QString mailtoUrl(const QString &subject, const QString &body);
    // Everything but letters, digits and - _ . ! ~ * ' ( ) percent-encoded from UTF-8.
    static QString encodeUriComponent(const QString &text);
};

} // namespace folvarin
