/*
 * Carries out the report's five ways out: copy, print, e-mail, save as PDF and save as attachment.
 * Each action builds the report afresh from the model, so it shows the inputs as they are when the
 * user asks. Results come back through signals: message carries text for the user, and finished
 * names the action at its end, after a failure too. Print, e-mail and attachment end in a
 * callback, so their finished signal may come after the method has returned.
 */
#include "simulators/eni_lda_report_actions.h"

#include "model/export/atomic_file.h"
#include "model/export/attachment_paths.h"
#include "model/export/private_temp.h"
#include "platform/backend/backend.h"
#include "platform/files/file_actions.h"
#include "platform/user_file_context.h"
#include "simulators/eni_lda_model.h"
#include "simulators/eni_lda_pdf.h"

#include <QDir>
#include <QPointer>

namespace folvarin {

// The model is held by pointer and read at each build, so it must not be null and must outlive the
// actions run on it.
EniLdaReportActions::EniLdaReportActions(const Services &services, EniLdaCliente cliente, const EniLdaModel *model,
                                         QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_cliente(std::move(cliente))
    , m_model(model)
{
}

QString EniLdaReportActions::t(const char *pt, const char *en) const
{
    // The language is read at each call, so a message sent from a callback uses the one set by
    // then.
    return QString::fromUtf8(m_pt ? pt : en);
}

EniLdaReportActions::Built EniLdaReportActions::build(const Timestamp &now) const
{
    // The order matters: the user decides isMaker, both decide the label, and the text needs all
    // of them. Without a backend the report is built as for nobody signed in.
    Built b;
    b.user = m_services.backend ? m_services.backend->currentSession() : std::nullopt;
    b.isMaker = EniLdaReport::isMakerAccount(b.user, m_services.config.makerAccountEmail);
    b.authorLabel = EniLdaReport::_authorLabel(b.user, b.isMaker, m_services.config.reportAuthorLabel);
    b.text = EniLdaReport::_buildReportText(*m_model, m_cliente, b.authorLabel, b.isMaker, now);
    return b;
}

void EniLdaReportActions::copyWithMessage(const QString &text)
{
    if (m_services.files)
        m_services.files->setClipboardText(text);
    Q_EMIT message(t("Relatório copiado.", "Report copied."));
}

void EniLdaReportActions::_copyReport()
{
    copyWithMessage(build(Timestamp::now()).text);
    Q_EMIT finished(QStringLiteral("copy"));
}

void EniLdaReportActions::_printReport()
{
    // One reading serves both the text and the file name.
    const Timestamp now = Timestamp::now();
    const QString text = build(now).text;
    const FileResult written =
        writePrivateTempFile(EniLdaReport::printFileName(now.toMSecsSinceEpoch()), EniLdaReport::printHtml(text));
    // finished is sent here too, so a listener waiting for the end of the action is not left
    // hanging.
    if (!written.ok || !m_services.files) {
        Q_EMIT finished(QStringLiteral("print"));
        return;
    }
    // The text is captured by value because the callback can run after this method's locals are
    // gone.
    m_services.files->openFile(written.path, this, [this, text](bool ok) {
        // A file the system cannot open goes to the clipboard instead.
        if (!ok)
            copyWithMessage(text);
        Q_EMIT finished(QStringLiteral("print"));
    });
}

void EniLdaReportActions::_emailReport()
{
    const Built b = build(Timestamp::now());
    if (!m_services.files) {
        Q_EMIT finished(QStringLiteral("email"));
        return;
    }
    // Copying comes before opening the mail program: the mail body tells the user to paste, and
    // the failure message below also says the report was copied.
    m_services.files->setClipboardText(b.text);
    const QString url = EniLdaReport::mailtoUrl(EniLdaReport::emailSubject(m_cliente, b.isMaker),
                                                EniLdaReport::emailBody(m_pt, b.isMaker, b.authorLabel));
    m_services.files->openUrl(url, this, [this](bool ok) {
        Q_EMIT message(ok ? t("Email aberto. Cole o relatório (Ctrl+V).", "Email opened. Paste the report (Ctrl+V).")
                          : t("Não foi possível abrir o email. O relatório foi copiado.",
                              "Could not open email. Report copied."));
        Q_EMIT finished(QStringLiteral("email"));
    });
}

std::optional<QString> EniLdaReportActions::writePdf(const Built &b, const Timestamp &now, QByteArray *bytes)
{
    EniLdaPdfInput in;
    in.ano = m_cliente.ano;
    in.authorLabel = b.authorLabel;
    in.clienteEmail = m_cliente.clienteEmail;
    in.empresaNome = m_cliente.empresaNome;
    in.clienteNome = m_cliente.clienteNome;
    in.isMakerAccount = b.isMaker;
    in.reportText = b.text;
    in.now = now;
    // The PDF is made before any folder, so a writer that fails leaves nothing on disk.
    const std::optional<QByteArray> pdf = _styledPdfBytes(in);
    if (!pdf)
        return std::nullopt;
    // A context function, when set, takes the place of the current user's context and so decides
    // where the file goes.
    const UserFileContext ctx = m_fileContext ? m_fileContext() : currentUserFileContext(m_services);
    const FileResult dir = AttachmentPaths::resolveClientAnoDir(ctx, m_cliente.ano, m_cliente.clienteId,
                                                                m_cliente.empresaNome,
                                                                EniLdaReport::attachmentSubfolder());
    // mkpath also succeeds when the folder already exists, so later reports go into the same one.
    if (!dir.ok || !QDir().mkpath(dir.path))
        return std::nullopt;
    // Two reports within the same minute share the stamped name: the later one gets a name of its own.
    const FileResult file = writeNewFileAtomically(dir.path, EniLdaReport::pdfFileName(m_cliente, now), *pdf);
    if (!file.ok)
        return std::nullopt;
    // Filled just after the file is written, so on failure the caller's buffer stays as it was.
    if (bytes)
        *bytes = *pdf;
    // Callers must use this path rather than build the name again, since the file may have been
    // given another name.
    return file.path;
}

void EniLdaReportActions::_savePdfLocal()
{
    const Timestamp now = Timestamp::now();
    const std::optional<QString> path = writePdf(build(now), now, nullptr);
    if (!path) {
        Q_EMIT message(t("Não foi possível gerar/guardar o PDF.", "Could not generate/save the PDF."));
        Q_EMIT finished(QStringLiteral("pdf"));
        return;
    }
    // The result of opening is ignored: the PDF is already saved, and the message gives its full
    // path.
    if (m_services.files)
        m_services.files->openFile(*path, this, {});
    Q_EMIT message(t("PDF guardado: ", "PDF saved: ") + *path);
    Q_EMIT finished(QStringLiteral("pdf"));
}

void EniLdaReportActions::_savePdfAsAttachment()
{
    // Checked before anything is written, because the row needs an owner and a PDF without one
    // would stay in the folder unregistered. A session can come just from the backend, so past
    // this test the backend is not null.
    const auto session = m_services.backend ? m_services.backend->currentSession() : std::nullopt;
    if (!session || session->userId.isEmpty()) {
        Q_EMIT message(t("Sessão inválida. Faz login novamente.", "Invalid session. Please sign in again."));
        Q_EMIT finished(QStringLiteral("attachment"));
        return;
    }
    const Timestamp now = Timestamp::now();
    QByteArray bytes;
    const std::optional<QString> path = writePdf(build(now), now, &bytes);
    if (!path) {
        Q_EMIT message(t("Não foi possível gerar/guardar o PDF.", "Could not generate/save the PDF."));
        Q_EMIT finished(QStringLiteral("attachment"));
        return;
    }
    // The bytes come from writePdf, so the row holds the same PDF as the file without reading it
    // back from disk.
    const Json row = EniLdaReport::anexoRow(session->userId, m_cliente, bytes, now);
    m_services.backend->insert(QStringLiteral("cliente_anexos"), row, this, [this](Result<Json>) {
        // The register row is only a record: the file is saved whether or not it went in.
        Q_EMIT message(t("PDF guardado em Anexos do cliente/ano.", "PDF saved in client/year Attachments."));
        Q_EMIT finished(QStringLiteral("attachment"));
    });
}

} // namespace folvarin
