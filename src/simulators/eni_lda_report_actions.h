#pragma once

#include "model/export/user_file_context.h"
#include "platform/services.h"
#include "simulators/eni_lda_report.h"

#include <QObject>

#include <functional>

namespace folvarin {

class EniLdaModel;

// The comparison report's five ways out: copy, print (HTML in the private temporary folder),
// e-mail (mailto), "Gerar PDF" and "Guardar como anexo" (the client-year's attachment folder plus its
// cliente_anexos row). Each builds the report afresh for the user signed in at that moment. The page
// shows what `message` says in a snack bar; `finished` ends every action, whatever its outcome.
class EniLdaReportActions : public QObject
{
    Q_OBJECT
public:
    EniLdaReportActions(const Services &services, EniLdaCliente cliente, const EniLdaModel *model,
                        QObject *parent = nullptr);

    void setPt(bool pt) { m_pt = pt; }
    // Where the folder rules look; by default the session, preferences and standard folders.
    void setFileContextProvider(std::function<UserFileContext()> provider) { m_fileContext = std::move(provider); }

    // The report for the user signed in now, and the branding it used.
    struct Built {
        QString text;
        QString authorLabel;
        bool isMaker = false;
        std::optional<Session> user;
    };
    Built build(const Timestamp &now) const;

    void _copyReport();
    void _printReport();
    void _emailReport();
    void _savePdfLocal();
    void _savePdfAsAttachment();

Q_SIGNALS:
    void message(const QString &text);
    void finished(const QString &action);

private:
    QString t(const char *pt, const char *en) const;
    // The PDF written into the client-year's comparison folder under a name no other file has; the path, or null.
    std::optional<QString> writePdf(const Built &built, const Timestamp &now, QByteArray *bytes);
    void copyWithMessage(const QString &text);

    Services m_services;
    EniLdaCliente m_cliente;
    const EniLdaModel *m_model;
    bool m_pt = true;
    std::function<UserFileContext()> m_fileContext;
};

} // namespace folvarin
