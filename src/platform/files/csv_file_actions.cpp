/*
 * Writes a table to a CSV file, then passes its path to the file actions service to be shown or
 * printed. Both actions stop at the first failure, show a toast with the reason and return the
 * failed result.
 */
#include "platform/files/csv_file_actions.h"

#include "model/export/csv_writer.h"
#include "model/export/private_temp.h"
#include "platform/files/file_actions.h"
#include "platform/services.h"
#include "platform/ui/toast.h"
#include "platform/user_file_context.h"

#include <QWidget>

namespace folvarin {

namespace {

// Any language but pt gets the English text; the literals hold accents, hence fromUtf8.
QString t(AppLang lang, const char *pt, const char *en)
{
    return QString::fromUtf8(lang == AppLang::pt ? pt : en);
}

} // namespace

FileResult CsvFileActions::exportAndReveal(QWidget *page, const Services &services, AppLang lang,
                                           const QString &baseName, const QStringList &header,
                                           const QList<QVariantList> &rows)
{
    const FileResult written = _writeCsv(baseName, header, rows, currentUserFileContext(services));
    if (!written.ok) {
        showToast(page, t(lang, "Não foi possível exportar o CSV: ", "Could not export the CSV: ") + written.error);
        return written;
    }
    showToast(page, t(lang, "Exportado para CSV (Excel): ", "Exported to CSV (Excel): ") + written.path);
    // Without a file service the export still counts: the file is written and the toast names its
    // path.
    if (services.files)
        services.files->revealFile(written.path, page);
    return written;
}

FileResult CsvFileActions::print(QWidget *page, const Services &services, AppLang lang, const QString &baseName,
                                 const QStringList &header, const QList<QVariantList> &rows)
{
    // `written` first holds the folder, then the file put in it, so one check below covers both
    // failures.
    FileResult written = privateTempDir();
    if (written.ok)
        written = _writeCsv(baseName, header, rows, currentUserFileContext(services), written.path);
    if (!written.ok) {
        showToast(page, t(lang, "Não foi possível preparar a impressão: ", "Could not prepare the printout: ")
                            + written.error);
        return written;
    }
    if (services.files)
        services.files->printFile(written.path, page);
    // An ok result means the file was written; the outcome of printing is not awaited.
    return written;
}

} // namespace folvarin
