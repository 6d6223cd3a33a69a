#pragma once

#include "backup/client_attachments.h"
#include "platform/services.h"

#include <QWidget>

#include <optional>

class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace folvarin {

class AppBar;

// The client-year's attachment folder as a list of files, newest first: open, print, reveal and
// delete each, open the folder and copy its path. It works on the file system only.
class ClientAttachmentsPage : public QWidget
{
    Q_OBJECT
public:
    ClientAttachmentsPage(const Services &services, QString clienteId, QString nome, int ano, QString langCode,
                          QWidget *parent = nullptr);

    void _refresh();
    // A file by its bytes (a listed name need not be UTF-8); the program's own paths convert.
    void _openFile(const NativePath &file);
    void _tryPrintFile(const NativePath &file);
    void _openFolderSelect(const NativePath &file);
    // Asks first (no password).
    void _deleteFile(const NativePath &file);
    void _openFolderAction();
    void _copyFolderPath();

    // The texts in another language, as when the user switches it with the page open.
    void setLangCode(const QString &langCode);

    bool loading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &dir() const { return m_dir; }
    const std::vector<_AttachmentFile> &files() const { return m_files; }

private:
    QString t(const char *pt, const char *en) const;
    void _snack(const QString &text);
    void redraw();
    void retranslate();
    QWidget *fileRow(const _AttachmentFile &f, QWidget *parent);
    void runAction(_AttachmentAction action, const NativePath &file);
    // The folder a deletion of `file` must stay inside: the one it was listed in.
    NativePath folderOf(const NativePath &file) const;
    void _openFolder(const QString &folder);
    std::optional<QString> resolveFolder();

    Services m_services;
    QString m_clienteId;
    QString m_nome;
    int m_ano;
    QString m_langCode;

    bool m_loading = true;
    int m_listingsAsked = 0; // a listing that ends after a later one was asked is dropped
    std::optional<QString> m_error;
    std::optional<QString> m_dir;
    std::vector<_AttachmentFile> m_files;

    AppBar *m_bar = nullptr;
    QToolButton *m_refreshButton = nullptr;
    QToolButton *m_openFolderButton = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
};

} // namespace folvarin
