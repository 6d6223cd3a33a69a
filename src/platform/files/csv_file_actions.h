#pragma once

#include "model/app_lang.h"
#include "model/export/file_result.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class QWidget;

namespace folvarin {

struct Services;

// The export and print actions of the pages whose figures leave as a CSV table. A file that
// cannot be written is neither revealed nor printed: the page says so, in its language, and why.
class CsvFileActions
{
public:
    // Into the user's export folder; then "Exportado para CSV (Excel): <path>" and the file is
    // shown in the file manager.
    static FileResult exportAndReveal(QWidget *page, const Services &services, AppLang lang, const QString &baseName,
                                      const QStringList &header, const QList<QVariantList> &rows);
    // Into the private temporary folder (another local user can neither plant nor read it), then
    // to the printer, or to its default program when printing fails. No message on success.
    static FileResult print(QWidget *page, const Services &services, AppLang lang, const QString &baseName,
                            const QStringList &header, const QList<QVariantList> &rows);
};

} // namespace folvarin
