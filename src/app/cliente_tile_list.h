#pragma once

class QLabel;
class QScrollArea;
class QString;
class QVBoxLayout;
class QWidget;

namespace folvarin {

class FilledButton;

// The body of the client list pages: a large title with an add button, over a scrolling column
// of tiles or, when there are none, a centred text.
struct ClienteTileList {
    QLabel *title = nullptr;
    FilledButton *add = nullptr;
    QScrollArea *scroll = nullptr;
    // Parent for the tiles.
    QWidget *host = nullptr;
    QVBoxLayout *list = nullptr;
    QLabel *empty = nullptr;

    // Adds the parts to `into`, owned by `page`, with the given object names.
    static ClienteTileList build(QWidget *page, QVBoxLayout *into, const QString &titleName,
                                 const QString &addName, const QString &emptyName);

    // Removes the tiles (deleted later, as one may be handling a click).
    void clear();
    // After the tiles are added: pushes them up and shows the list or the empty text.
    void finish(bool none);
    // The list, or the empty text when there is nothing in it.
    void showEmpty(bool none);
};

} // namespace folvarin
