#pragma once

#include "model/app_lang.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace folvarin {

// The sheet that rises from the bottom of the window to pick a symbol: a search field over the
// built-in list and a last row for typing another symbol. A click on a row closes it with that
// symbol (or the other-symbol marker); its close button, Escape or a click beside it close it with none.
class CarteiraSymbolPicker : public QWidget
{
    Q_OBJECT
public:
    // Lays itself over `host`'s window and shows at once.
    CarteiraSymbolPicker(QWidget *host, const QString &label, const QStringList &symbols, AppLang lang);

    // The symbols the list shows now (the other-symbol row left out).
    QStringList shownSymbols() const;
    void setQuery(const QString &text);
    // Closes as a click on that row would (a symbol, or CarteiraSymbols::otherMarker()).
    void choose(const QString &symbol);
    void dismiss();

    // `done` gets the symbol, or none; then `_askText` answers for the other-symbol row.
    static void _pickSymbol(QWidget *host, const QString &label, const QStringList &symbols, AppLang lang,
                            std::function<void(std::optional<QString>)> done);
    // A dialog with one field: OK gives its text trimmed and upper-cased (even when empty), Cancel none.
    static void _askText(QWidget *parent, const QString &hint, const QString &title, AppLang lang,
                         std::function<void(std::optional<QString>)> done);

Q_SIGNALS:
    void finished(const QString &symbol, bool chosen);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void place();
    void finish(const QString &symbol, bool chosen);

    QStringList m_symbols;
    AppLang m_lang;
    QWidget *m_sheet = nullptr;
    QLineEdit *m_search = nullptr;
    QListWidget *m_list = nullptr;
    bool m_done = false;
};

} // namespace folvarin
