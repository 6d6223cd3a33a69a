#pragma once

#include "model/app_lang.h"

#include <QString>
#include <QStyle>

#include <functional>
#include <initializer_list>
#include <optional>

class QDateTime;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace folvarin {

class BackupSwitch;
class Timestamp;

// What the Backups page's parts share: their texts' language, the failure text they raise
// themselves, and the few widget shapes every card of the page uses.
namespace backup_page {

inline QString text(AppLang lang, const char *pt, const char *en)
{
    return QString::fromUtf8(lang == AppLang::pt ? pt : en);
}

// The text that follows a failure prefix for a failure the page raises itself.
QString raised(const QString &message);

// 2026-03-07 09:05 (the history and the last automatic backup)
QString fmtDateTime(const QDateTime &at);
// 07/03/2026 09:05 (the last manual backup)
QString formatDt(const Timestamp &at);

QLabel *hintLabel(QWidget *parent, const QString &name);
// A wrapped plain text that can be selected, as a folder's path wants to be.
QLabel *selectableText(QWidget *parent, const QString &name);
// `widgets` side by side from the left; the rest of the row stays empty.
QHBoxLayout *leftRow(std::initializer_list<QWidget *> widgets);
QPushButton *actionButton(QWidget *parent, const QString &name, QStyle::StandardPixmap icon);
// A ring in place of the button's icon while its action runs, and the button disabled.
void showBusy(QPushButton *b, bool busy);
// A switch row: title and explanatory line on the left, the switch on the right.
QWidget *switchRow(QWidget *parent, BackupSwitch *sw, QLabel *title, QLabel *line, QLabel *extra = nullptr);

// The backup password prompt; `done` gets the text typed, trimmed, or nothing when cancelled.
void _askPasswordDialog(QWidget *parent, AppLang lang, const QString &message, const QString &title,
                        std::function<void(std::optional<QString>)> done);
// The same for a password that enciphers: typed twice, a mismatch refused.
void _askNewPasswordDialog(QWidget *parent, AppLang lang, const QString &message, const QString &title,
                           std::function<void(std::optional<QString>)> done);

} // namespace backup_page

} // namespace folvarin
