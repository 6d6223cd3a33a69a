#pragma once

#include <QWidget>

namespace folvarin {

class AppBar;

// Stands in for a screen that is not built yet: a title bar and one centred line.
class PlaceholderPage : public QWidget
{
    Q_OBJECT
public:
    explicit PlaceholderPage(const QString &title, bool withBack = true, QWidget *parent = nullptr);

    QString title() const;
    void setTitle(const QString &title);

private:
    AppBar *m_bar = nullptr;
};

} // namespace folvarin
