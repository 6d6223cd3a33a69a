#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace folvarin {

// One row of the backup history: the file's name, its time and size, Restore and Delete.
class BackupHistoryTile : public QWidget
{
    Q_OBJECT
public:
    BackupHistoryTile(const QString &path, std::function<void()> onRestore, std::function<void()> onDelete,
                      QWidget *parent = nullptr);

    QString path() const { return m_path; }
    QString detailText() const;
    QToolButton *restoreButton() const { return m_restore; }
    QToolButton *deleteButton() const { return m_delete; }

    // 2026-03-07 09:05
    static QString _fmtDateTime(const QDateTime &at);

private:
    QString m_path;
    QLabel *m_name = nullptr;
    QLabel *m_detail = nullptr;
    QToolButton *m_restore = nullptr;
    QToolButton *m_delete = nullptr;
};

} // namespace folvarin
