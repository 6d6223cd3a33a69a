#pragma once

#include <QWidget>

class QLabel;

namespace folvarin {

class UiState;

// The two small build lines of the shell's footer: installed version and the release feed's version.
class BuildInfoFooter : public QWidget
{
    Q_OBJECT
public:
    // `ui` gives the theme (may be null: dark); the lines follow both build-information notifiers.
    explicit BuildInfoFooter(UiState *ui, QWidget *parent = nullptr);

    QString localLine() const;
    QString serverLine() const;

private:
    void refresh();

    UiState *m_ui;
    QLabel *m_local;
    QLabel *m_server;
};

} // namespace folvarin
