/*
 * Shows the attachments of one client and year and lets the user open, print, reveal or delete
 * each. A refresh lists the folders in the background and brings the result back into the loading
 * flag, the error, the folder path and the file list; redraw then rebuilds the whole body from
 * those members alone. Row clicks and menu entries meet in one dispatcher, which hands the file on
 * by its native path. A successful deletion starts a new refresh instead of editing the list in
 * place.
 */
#include "backup/client_attachments_page.h"

#include "backup/base_folder_move.h"
#include "model/export/attachment_paths.h"
#include "platform/background_work.h"
#include "platform/files/file_actions.h"
#include "platform/ui/app_bar.h"
#include "platform/ui/confirm_dialog.h"
#include "platform/ui/shell_icons.h"
#include "platform/ui/toast.h"
#include "platform/ui/ui_state.h"
#include "platform/user_file_context.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace folvarin {

namespace {

// A client-year's folder and its files, with those a move given up left in another place.
struct FolderListing {
    // When this failed, `listing` was never filled and keeps its default of not ok, so the error
    // to show is the one held here.
    FileResult folder;
    ClientAttachments::Listing listing;
};

// Called from the background work, so it takes all it needs as arguments and touches no widget or
// page member.
FolderListing listFolder(const UserFileContext &ctx, int ano, const QString &clienteId, const QString &nome)
{
    FolderListing out;
    out.folder = AttachmentPaths::resolveClientAnoDir(ctx, ano, clienteId, nome);
    if (!out.folder.ok)
        return out;
    // The same relative folder is looked up under each root that an abandoned move left behind, so
    // files stranded there still appear in the list.
    const QStringList elsewhere = ClientAttachments::sameFolderUnder(
        AttachmentPaths::resolveUserAnexosRoot(ctx).path, out.folder.path,
        BaseFolderMove::leftAttachmentRoots(AttachmentPaths::userTag(ctx)));
    out.listing = ClientAttachments::list(out.folder.path, elsewhere);
    return out;
}

// The kind of file as a small coloured tag.
QPixmap fileIcon(AttachmentIcon kind, const QPalette &palette)
{
    struct Look {
        const char *text;
        QColor colour;
    };
    // The generic kind keeps this look. Its grey comes from the palette and so follows the theme,
    // while the other kinds have fixed colours.
    Look look{"FILE", palette.color(QPalette::PlaceholderText)};
    switch (kind) {
    case AttachmentIcon::pdf: look = {"PDF", QColor(0xd3, 0x2f, 0x2f)}; break;
    case AttachmentIcon::table: look = {"XLS", QColor(0x2e, 0x7d, 0x32)}; break;
    case AttachmentIcon::image: look = {"IMG", QColor(0x15, 0x65, 0xc0)}; break;
    case AttachmentIcon::text: look = {"TXT", QColor(0x6d, 0x4c, 0x41)}; break;
    case AttachmentIcon::generic: break;
    }
    const qreal dpr = 2.0;
    // The pixmap holds 72 by 72 pixels, but with the ratio set it measures 36 by 36, and the
    // drawing below uses those logical units. The ratio has to be set before the painter starts.
    QPixmap pm(QSize(36, 36) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(look.colour, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(4.5, 2.5, 27, 31), 4, 4);
    QFont f = p.font();
    f.setPixelSize(9);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(4, 2, 28, 32), Qt::AlignCenter, QString::fromLatin1(look.text));
    return pm;
}

// One line cut with an ellipsis at whatever width the row leaves it, so the menu stays on screen.
class ElidedLabel : public QLabel
{
public:
    using QLabel::QLabel;
    // A zero minimum width lets the layout squeeze the label below the length of its text; the
    // height still comes from QLabel.
    QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

protected:
    // Replaces QLabel's own painting and cuts the text anew on each paint, so a resize needs no
    // extra handling and text() stays whole. The colour is read through the foreground role, which
    // is how the subtitle gets its paler shade.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(palette().color(foregroundRole()));
        p.setFont(font());
        p.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width()));
    }
};

// A list entry that opens its file when clicked.
class EntryRow : public QFrame
{
public:
    std::function<void()> onClick;
    using QFrame::QFrame;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release must fall inside the row, so pressing and then dragging away cancels the
        // click. The menu button handles its own mouse events, so using it does not open the file.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick)
            onClick();
        // The base class runs after the callback, so the callback must not destroy the row at
        // once; redraw keeps to this by using deleteLater.
        QFrame::mouseReleaseEvent(event);
    }
};

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setObjectName(QStringLiteral("attachmentsDivider"));
    // A plain frame line is drawn in the WindowText colour, so fading that role to 15 percent
    // gives a faint line that still suits light and dark themes.
    QPalette pal = line->palette();
    QColor c = pal.color(QPalette::WindowText);
    c.setAlphaF(0.15);
    pal.setColor(QPalette::WindowText, c);
    line->setPalette(pal);
    return line;
}

} // namespace

ClientAttachmentsPage::ClientAttachmentsPage(const Services &services, QString clienteId, QString nome, int ano,
                                             QString langCode, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_clienteId(std::move(clienteId))
    , m_nome(std::move(nome))
    , m_ano(ano)
    , m_langCode(std::move(langCode))
{
    setObjectName(QStringLiteral("clientAttachmentsPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The title stays empty until retranslate sets it, as do the tooltips of the two buttons.
    m_bar = new AppBar(QString(), true, this);
    const QColor fg = palette().color(QPalette::WindowText);
    m_refreshButton = new QToolButton;
    m_refreshButton->setObjectName(QStringLiteral("attachmentsRefresh"));
    m_refreshButton->setAutoRaise(true);
    m_refreshButton->setText(QStringLiteral("⟳"));
    connect(m_refreshButton, &QToolButton::clicked, this, &ClientAttachmentsPage::_refresh);
    m_bar->addTrailing(m_refreshButton);
    m_openFolderButton = new QToolButton;
    m_openFolderButton->setObjectName(QStringLiteral("attachmentsOpenFolder"));
    m_openFolderButton->setAutoRaise(true);
    m_openFolderButton->setIcon(ShellIcons::icon(ShellIcons::Attach, fg));
    connect(m_openFolderButton, &QToolButton::clicked, this, &ClientAttachmentsPage::_openFolderAction);
    m_bar->addTrailing(m_openFolderButton);
    outer->addWidget(m_bar);

    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("attachmentsBody"));
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(16, 12, 16, 12);
    outer->addWidget(m_body, 1);
    // Needs the bar and both buttons to exist already, since it writes to all three.
    retranslate();
    // Without a UI state the page keeps the language it was given. Any language other than English
    // is shown as Portuguese.
    if (m_services.ui) {
        connect(m_services.ui, &UiState::langChanged, this,
                [this](AppLang lang) { setLangCode(lang == AppLang::en ? QStringLiteral("en") : QStringLiteral("pt")); });
    }
    // Comes last because it redraws at once, and redraw needs the body layout.
    _refresh();
}

void ClientAttachmentsPage::setLangCode(const QString &langCode)
{
    if (langCode == m_langCode)
        return;
    // The texts change without reading the disk again: retranslate covers the bar, and redraw
    // rebuilds the body from the listing already held.
    m_langCode = langCode;
    retranslate();
    redraw();
}

void ClientAttachmentsPage::retranslate()
{
    m_bar->setTitle(t("Anexos", "Attachments") + QStringLiteral(" — ") + m_nome + QStringLiteral(" • ")
                    + QString::number(m_ano));
    m_bar->setToolTip(m_bar->title());
    m_refreshButton->setToolTip(t("Atualizar", "Refresh"));
    m_openFolderButton->setToolTip(t("Abrir pasta", "Open folder"));
}

// Only the start of the code counts, in any case, so "pt", "PT" and "pt-BR" choose the first text
// and everything else, an empty code included, the second. The literals hold accents and are read
// as UTF-8.
QString ClientAttachmentsPage::t(const char *pt, const char *en) const
{
    return QString::fromUtf8(m_langCode.toLower().startsWith(QLatin1String("pt")) ? pt : en);
}

void ClientAttachmentsPage::_snack(const QString &text) { showToast(this, text); }

// Works the folder out afresh on the calling thread, for the times when no listing has supplied
// one. The reason for a failure is dropped; callers only learn that there is no folder.
std::optional<QString> ClientAttachmentsPage::resolveFolder()
{
    const FileResult r = AttachmentPaths::resolveClientAnoDir(currentUserFileContext(m_services), m_ano,
                                                             m_clienteId, m_nome);
    if (!r.ok)
        return std::nullopt;
    return r.path;
}

void ClientAttachmentsPage::_refresh()
{
    // The old folder and files stay in their members while the new listing runs, so a deletion
    // confirmed meanwhile can still find the folder of its file. Only the body switches to the
    // busy bar.
    m_loading = true;
    m_error.reset();
    redraw();
    // The folders are walked on a pool thread (one of them may be on a disk that is slow or away),
    // and only the latest listing asked for is shown, never on a page that has gone.
    const int asked = ++m_listingsAsked;
    // The context and the client's details are copied into the job here, so the worker does not
    // read members that this thread may change.
    runInBackground(this,
                    [ctx = currentUserFileContext(m_services), ano = m_ano, clienteId = m_clienteId, nome = m_nome] {
                        return listFolder(ctx, ano, clienteId, nome);
                    },
                    [this, asked](FolderListing listed) {
                        // If refresh is pressed twice, the jobs carry 1 and 2 while the counter
                        // stands at 2. Result 1 is dropped whenever it arrives, and the busy bar
                        // stays until result 2 comes.
                        if (asked != m_listingsAsked)
                            return;
                        m_loading = false;
                        if (!listed.folder.ok || !listed.listing.ok) {
                            // A folder that could not be resolved was never listed, so its own
                            // error is the one with a message. On either failure the previous
                            // folder and files are kept, hidden behind the error text.
                            m_error = listed.folder.ok ? listed.listing.error : listed.folder.error;
                        } else {
                            m_dir = listed.folder.path;
                            m_files = std::move(listed.listing.files);
                        }
                        redraw();
                    });
}

void ClientAttachmentsPage::redraw()
{
    // takeAt hands over the layout item but not its widget, so each is released separately; a
    // stretch has no widget. deleteLater keeps the old widgets alive until control is back in the
    // event loop, as one of them may still be handling an event.
    while (QLayoutItem *item = m_bodyLayout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    // The order of the tests matters: loading hides an error, and an error hides the files of an
    // earlier listing.
    if (m_loading) {
        auto *busy = new QProgressBar(m_body);
        busy->setObjectName(QStringLiteral("attachmentsLoading"));
        // An empty range makes the bar run without showing a percentage, as the amount of work is
        // not known.
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setFixedWidth(160);
        m_bodyLayout->addStretch(1);
        m_bodyLayout->addWidget(busy, 0, Qt::AlignCenter);
        m_bodyLayout->addStretch(1);
        return;
    }
    if (m_error) {
        auto *text = new QLabel(t("Erro a carregar anexos:", "Error loading attachments:") + QLatin1Char('\n')
                                    + *m_error,
                                m_body);
        text->setObjectName(QStringLiteral("attachmentsError"));
        // The message can contain a path, and a name with "<" in it must not be taken for markup.
        text->setTextFormat(Qt::PlainText);
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        m_bodyLayout->addStretch(1);
        m_bodyLayout->addWidget(text);
        m_bodyLayout->addStretch(1);
        return;
    }
    if (m_dir) {
        auto *row = new QWidget(m_body);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto *path = new QLabel(t("Pasta: ", "Folder: ") + *m_dir, row);
        path->setObjectName(QStringLiteral("attachmentsFolder"));
        path->setTextFormat(Qt::PlainText);
        path->setWordWrap(true);
        // A long path wraps to two lines at most, with the full text in the tooltip; the ignored
        // width below keeps it from widening the page.
        path->setMaximumHeight(path->fontMetrics().lineSpacing() * 2 + 2);
        path->setTextInteractionFlags(Qt::TextSelectableByMouse);
        path->setToolTip(*m_dir);
        path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        h->addWidget(path, 1);
        auto *copy = new QPushButton(t("Copiar", "Copy"), row);
        copy->setObjectName(QStringLiteral("attachmentsCopy"));
        connect(copy, &QPushButton::clicked, this, &ClientAttachmentsPage::_copyFolderPath);
        h->addWidget(copy);
        m_bodyLayout->addWidget(row);
    }
    m_bodyLayout->addWidget(divider(m_body));
    // Tested after the folder row is added, so the path and its copy button are there even when
    // the folder has no files.
    if (m_files.empty()) {
        auto *text = new QLabel(t("Ainda não há anexos para este cliente/ano.", "No attachments yet for this client/year.")
                                    + QStringLiteral("\n\n")
                                    + t("Dica: os relatórios exportados devem ser guardados nesta pasta para aparecerem aqui.",
                                        "Tip: exported reports should be saved into this folder to show here."),
                                m_body);
        text->setObjectName(QStringLiteral("attachmentsEmpty"));
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        m_bodyLayout->addStretch(1);
        m_bodyLayout->addWidget(text);
        // One part of the spare height goes above the text and two below, which places it higher
        // than the centre.
        m_bodyLayout->addStretch(2);
        return;
    }
    auto *scroll = new QScrollArea(m_body);
    scroll->setObjectName(QStringLiteral("attachmentsList"));
    // The list takes the width of the viewport. With the horizontal bar off, this makes long names
    // shorten and keeps the menu buttons in view.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget(scroll);
    auto *v = new QVBoxLayout(list);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    for (size_t i = 0; i < m_files.size(); ++i) {
        // Dividers go between rows only: three files get two.
        if (i > 0)
            v->addWidget(divider(list));
        v->addWidget(fileRow(m_files[i], list));
    }
    // Takes up the spare height, so a few rows stay at the top instead of spreading out.
    v->addStretch(1);
    scroll->setWidget(list);
    m_bodyLayout->addWidget(scroll, 1);
}

QWidget *ClientAttachmentsPage::fileRow(const _AttachmentFile &f, QWidget *parent)
{
    auto *row = new EntryRow(parent);
    row->setObjectName(QStringLiteral("attachmentEntry"));
    row->setProperty("file", f.file);
    row->setCursor(Qt::PointingHandCursor);
    // The callbacks below hold this copy and not a reference to `f`, because a refresh replaces
    // the file list while rows and dialogs may still be in use. It is built from the bytes, as the
    // readable text may not lead back to the file.
    const NativePath file = NativePath::fromBytes(f.nativeFile);
    row->onClick = [this, file] { runAction(_AttachmentAction::open, file); };
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(8, 8, 4, 8);
    h->setSpacing(12);
    auto *icon = new QLabel(row);
    icon->setObjectName(QStringLiteral("attachmentIcon"));
    icon->setPixmap(fileIcon(ClientAttachments::_iconFor(f.name), palette()));
    h->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new ElidedLabel(row);
    name->setObjectName(QStringLiteral("attachmentName"));
    name->setTextFormat(Qt::PlainText);
    name->setToolTip(f.name);
    // The text's own width is ignored here, which together with the zero minimum lets the name
    // give way to the menu button.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    name->setText(f.name);
    QFont nf = name->font();
    nf.setBold(true);
    name->setFont(nf);
    QString sub = ClientAttachments::fmtDate(f.modified) + QStringLiteral(" • ") + ClientAttachments::_fmtSize(f.size);
    // The two are equal for a file directly in the folder, so the path is added only for one
    // further down, such as "sub/a.pdf".
    if (f.relPath != f.name)
        sub += QStringLiteral(" • ") + f.relPath;
    // Empty for the client-year's own folder, so only files left elsewhere by a move get this
    // note.
    if (!f.elsewhere.isEmpty())
        sub += QStringLiteral(" • ") + t("noutra pasta: ", "in another folder: ") + QDir::toNativeSeparators(f.elsewhere);
    auto *subtitle = new ElidedLabel(sub, row);
    subtitle->setObjectName(QStringLiteral("attachmentSubtitle"));
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setForegroundRole(QPalette::PlaceholderText);
    subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(name);
    texts->addWidget(subtitle);
    h->addLayout(texts, 1);

    auto *menuButton = new QToolButton(row);
    menuButton->setObjectName(QStringLiteral("attachmentMenu"));
    menuButton->setAutoRaise(true);
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menuButton->setIcon(ShellIcons::icon(ShellIcons::More, palette().color(QPalette::WindowText)));
    menuButton->setToolTip(t("Opções", "Options"));
    // The button does not take ownership in setMenu; it is the parent given here that frees the
    // menu along with the row.
    auto *menu = new QMenu(menuButton);
    menu->setObjectName(QStringLiteral("attachmentActions"));
    // Captures the menu pointer and the file by value, and each action's handler takes its own
    // copy of the file, so the handlers outlive this call.
    auto add = [this, menu, file](const QString &text, _AttachmentAction action) {
        QAction *a = menu->addAction(text);
        a->setData(int(action));
        connect(a, &QAction::triggered, this, [this, file, action] { runAction(action, file); });
        return a;
    };
    add(t("Abrir", "Open"), _AttachmentAction::open);
    add(t("Imprimir", "Print"), _AttachmentAction::print);
    add(t("Mostrar na pasta", "Show in folder"), _AttachmentAction::showInFolder);
    menu->addSeparator();
    QAction *del = add(t("Apagar", "Delete"), _AttachmentAction::delete_);
    del->setIcon(ShellIcons::icon(ShellIcons::Delete, QColor(0xd3, 0x2f, 0x2f)));
    menuButton->setMenu(menu);
    h->addWidget(menuButton);
    return row;
}

void ClientAttachmentsPage::runAction(_AttachmentAction action, const NativePath &file)
{
    switch (action) {
    case _AttachmentAction::open: _openFile(file); break;
    case _AttachmentAction::print: _tryPrintFile(file); break;
    case _AttachmentAction::showInFolder: _openFolderSelect(file); break;
    case _AttachmentAction::delete_: _deleteFile(file); break;
    }
}

void ClientAttachmentsPage::_openFile(const NativePath &file)
{
    if (!file.exists()) {
        _snack(t("Ficheiro não encontrado.", "File not found."));
        return;
    }
    // The file service may be absent, in which case the action ends without a message.
    if (!m_services.files)
        return;
    m_services.files->openFile(file, this, [this](bool ok) {
        if (!ok)
            _snack(t("Não foi possível abrir o ficheiro.", "Could not open file."));
    });
}

void ClientAttachmentsPage::_tryPrintFile(const NativePath &file)
{
    if (!file.exists()) {
        _snack(t("Ficheiro não encontrado.", "File not found."));
        return;
    }
    if (!m_services.files)
        return;
    // When printing fails the file is opened instead, so the user can print from there. That path
    // checks again that the file exists and reports its own failure.
    m_services.files->printFileOnly(file, this, [this, file](bool ok) {
        if (!ok)
            _openFile(file);
    });
}

void ClientAttachmentsPage::_openFolderSelect(const NativePath &file)
{
    if (!file.exists()) {
        _snack(t("Ficheiro não encontrado.", "File not found."));
        return;
    }
    if (!m_services.files)
        return;
    m_services.files->revealFile(file, this, [this](bool ok) {
        if (!ok)
            _snack(t("Não foi possível mostrar o ficheiro na pasta.", "Could not show file in folder."));
    });
}

// Finds the folder a listed file came from, matching by bytes. A file found in another place has
// to be deleted against that place, since the deletion refuses whatever lies outside the folder it
// is given. A file no longer in the list gets the page's folder, or an empty path when none is
// known.
NativePath ClientAttachmentsPage::folderOf(const NativePath &file) const
{
    for (const _AttachmentFile &f : m_files) {
        if (f.nativeFile == file.bytes())
            return NativePath::fromBytes(f.nativeFolder);
    }
    return m_dir.value_or(QString());
}

void ClientAttachmentsPage::_deleteFile(const NativePath &file)
{
    if (!file.entryExists()) {
        _snack(t("Ficheiro já não existe.", "File no longer exists."));
        return;
    }
    ConfirmDialog *dialog = ConfirmDialog::ask(
        this, t("Apagar anexo?", "Delete attachment?"), t("Esta ação não pode ser anulada.", "This action cannot be undone."),
        t("Cancelar", "Cancel"), t("Apagar", "Delete"), [this, file](bool yes) {
            if (!yes)
                return;
            // Looked up after the answer and not before the question, so it uses the list as it
            // stands when the user confirms.
            NativePath folder = folderOf(file);
            if (folder.isEmpty())
                folder = resolveFolder().value_or(QString());
            switch (ClientAttachments::remove(folder, file)) {
            case ClientAttachments::DeleteOutcome::deleted:
                _snack(t("Anexo apagado.", "Attachment deleted."));
                // The new listing is what removes the row; the file list is not edited here.
                _refresh();
                break;
            case ClientAttachments::DeleteOutcome::missing:
                _snack(t("Ficheiro já não existe.", "File no longer exists."));
                break;
            // Also the answer for a link or anything else that is not a regular file, and for a
            // folder that cannot be resolved.
            case ClientAttachments::DeleteOutcome::outside:
                _snack(t("Não foi possível apagar: o ficheiro não está na pasta de anexos deste cliente/ano.",
                         "Could not delete: the file is not inside this client/year's attachment folder."));
                break;
            case ClientAttachments::DeleteOutcome::failed:
                _snack(t("Não foi possível apagar.", "Could not delete."));
                break;
            }
        }, /*destructive=*/true);
    dialog->setObjectName(QStringLiteral("attachmentDeleteDialog"));
    dialog->yesButton()->setIcon(ShellIcons::icon(ShellIcons::Delete, dialog->palette().color(QPalette::ButtonText)));
    // A destructive question: Enter does not delete.
    dialog->yesButton()->setDefault(false);
    dialog->noButton()->setDefault(true);
}

void ClientAttachmentsPage::_openFolderAction()
{
    std::optional<QString> folder = m_dir ? m_dir : resolveFolder();
    // Creates the folder when it is missing and succeeds when it is already there, so the button
    // also works before the first file has been saved.
    if (!folder || !QDir().mkpath(*folder))
        return;
    _openFolder(*folder);
}

void ClientAttachmentsPage::_openFolder(const QString &folder)
{
    if (!m_services.files)
        return;
    // A folder goes through the same call as a file; only the failure text differs.
    m_services.files->openFile(folder, this, [this](bool ok) {
        if (!ok)
            _snack(t("Não foi possível abrir a pasta.", "Could not open folder."));
    });
}

void ClientAttachmentsPage::_copyFolderPath()
{
    // No folder is known until a first listing has succeeded, and then there is nothing to copy.
    // The toast appears only after the text was handed to the clipboard.
    if (!m_dir || !m_services.files)
        return;
    m_services.files->setClipboardText(*m_dir);
    _snack(t("Caminho copiado.", "Path copied."));
}

} // namespace folvarin
