#pragma once

#include "help/manual_book.h"
#include "platform/services.h"

#include <QImage>
#include <QWidget>

class QAction;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSplitter;
class QTextBrowser;
class QToolButton;
class QStackedWidget;

namespace folvarin {

class AppBar;

// The manual: search, index (or search results), the chapter and previous/next, and bookmarks.
class ManualBookScreen : public QWidget
{
    Q_OBJECT
public:
    ManualBookScreen(const Services &services, AppLang lang, std::optional<QString> initialId = std::nullopt,
                     QWidget *parent = nullptr);

    ManualBookState &state() { return m_state; }
    void setLang(AppLang lang);
    // Opens the bookmarks dialog (returns it; it deletes itself when closed).
    QWidget *openBookmarksDialog();
    // The chapter text with images from the web and relative images taken out (no request is made).
    static QString prepareMarkdown(const QString &markdown);
    // The image a chapter shows for `address`, read from the application's own assets only (the
    // logo 288 high, others no wider than `maxWidth`); anything else, missing or outside them, is
    // a transparent pixel, never a file of the disk.
    static QImage chapterImage(const QString &address, int maxWidth);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString t(const char *pt, const char *en) const;
    void paintIcons();
    void redraw();
    void layoutPanes();

    ManualBookState m_state;
    AppBar *m_bar = nullptr;
    QToolButton *m_star = nullptr;
    QLineEdit *m_search = nullptr;
    QAction *m_searchIcon = nullptr;
    QAction *m_clearSearch = nullptr;
    QPushButton *m_titlesChip = nullptr;
    QPushButton *m_contentChip = nullptr;
    QLabel *m_indexHeading = nullptr;
    QListWidget *m_index = nullptr;
    QLabel *m_chapterTitle = nullptr;
    QStackedWidget *m_chapterStack = nullptr;
    QTextBrowser *m_text = nullptr;
    QLabel *m_position = nullptr;
    QPushButton *m_prevButton = nullptr;
    QPushButton *m_nextButton = nullptr;
    QBoxLayout *m_panes = nullptr;
    QWidget *m_left = nullptr;
    QWidget *m_right = nullptr;
    QString m_shownContent;
};

// The Help section: four ways into the manual.
class AjudaPage : public QWidget
{
    Q_OBJECT
public:
    AjudaPage(const Services &services, AppLang lang, QWidget *parent = nullptr);
    void open(const std::optional<QString> &initialId);

private:
    void rebuild();
    Services m_services;
    AppLang m_lang;
};

} // namespace folvarin
