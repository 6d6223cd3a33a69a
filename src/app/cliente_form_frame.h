#pragma once

class QVBoxLayout;
class QWidget;

namespace folvarin {

class AppBar;

// The frame of the client form pages: an app bar over a scrolling column at most 720 px wide.
struct ClienteFormFrame {
    AppBar *bar = nullptr;
    // Parent for the form's widgets; they go into `layout`.
    QWidget *body = nullptr;
    QVBoxLayout *layout = nullptr;

    static ClienteFormFrame build(QWidget *page);
};

} // namespace folvarin
