/*
 * Builds one row of the backup history and hands its two button clicks to the callbacks it was
 * given. The labels are filled once in the constructor, the detail from the file as it is on the
 * disk at that moment, so a changed file needs a new tile. The tile itself neither restores nor
 * deletes.
 */
#include "backup/backup_history_tile.h"

#include "backup/backup_file_names.h"
#include "backup/backup_history.h"
#include "backup/backup_page_common.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace folvarin {

namespace {

// A name that is cut with an ellipsis when the row is narrow.
class ElidedName : public QLabel
{
public:
    using QLabel::QLabel;
    // A label without word wrap asks for the width of its whole text, which would stop the row
    // from shrinking and leave nothing to cut. Only the width is replaced.
    QSize minimumSizeHint() const override { return QSize(40, QLabel::minimumSizeHint().height()); }

protected:
    // Replaces the label's own painting. text() keeps the full name and the cut is worked out from
    // the current width at each paint, so a resize needs no extra handling.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(palette().color(foregroundRole()));
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }
};

QToolButton *iconButton(QStyle::StandardPixmap icon, const QString &tip, const QString &name, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

BackupHistoryTile::BackupHistoryTile(const QString &path, std::function<void()> onRestore,
                                     std::function<void()> onDelete, QWidget *parent)
    : QWidget(parent)
    , m_path(path)
{
    setObjectName(QStringLiteral("backupHistoryTile"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 0, 2);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    m_name = new ElidedName(BackupFileNames::visibleName(BackupFileNames::fileName(path)), this);
    m_name->setObjectName(QStringLiteral("backupHistoryName"));
    m_name->setToolTip(path);
    texts->addWidget(m_name);
    m_detail = new QLabel(detailText(), this);
    m_detail->setObjectName(QStringLiteral("backupHistoryDetail"));
    m_detail->setForegroundRole(QPalette::PlaceholderText);
    QFont f = m_detail->font();
    f.setPointSizeF(f.pointSizeF() * 0.9);
    m_detail->setFont(f);
    texts->addWidget(m_detail);
    // The stretch gives the spare width to the texts and keeps the buttons at the right edge.
    row->addLayout(texts, 1);
    m_restore = iconButton(QStyle::SP_BrowserReload, QStringLiteral("Restore"), QStringLiteral("backupHistoryRestore"), this);
    m_delete = iconButton(QStyle::SP_TrashIcon, QStringLiteral("Delete"), QStringLiteral("backupHistoryDelete"), this);
    row->addWidget(m_restore);
    row->addWidget(m_delete);
    // Calling an empty std::function throws, so a tile may be made without a callback and its
    // button then does nothing.
    connect(m_restore, &QToolButton::clicked, this, [onRestore] {
        if (onRestore)
            onRestore();
    });
    connect(m_delete, &QToolButton::clicked, this, [onDelete] {
        if (onDelete)
            onDelete();
    });
}

// Asks the disk at each call but does not update the label. A missing file gives the start of 1970
// and "0 B", one of 1536 bytes "1.5 KB".
QString BackupHistoryTile::detailText() const
{
    const QFileInfo info(m_path);
    const bool exists = info.exists();
    const QDateTime at = exists && info.lastModified().isValid() ? info.lastModified() : QDateTime::fromMSecsSinceEpoch(0);
    return backup_page::fmtDateTime(at) + QStringLiteral(" • ") + BackupHistory::sizeText(exists ? info.size() : 0);
}

} // namespace folvarin
