#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace folvarin {

class UpdateFramework;

// Stands in front of the whole application: an installed program with a newer version on the
// update server must update before it can be used. Its own screens are in Portuguese only.
class UpdateGate : public QWidget
{
    Q_OBJECT
public:
    using ChildFactory = std::function<QWidget *(QWidget *parent)>;
    struct Limits {
        int checkMs = 12000;
        int applyMs = 300000;
    };

    // `makeChild` builds the root application once the gate lets the user through.
    UpdateGate(const QString &updateBaseUrl, UpdateFramework *updates, ChildFactory makeChild,
               QWidget *parent = nullptr);
    UpdateGate(const QString &updateBaseUrl, UpdateFramework *updates, ChildFactory makeChild,
               Limits limits, QWidget *parent = nullptr);

    static QString _normalizeBase(const QString &text);

    // Runs one check and, when an update exists, applies it. Also what "Tentar novamente" does.
    void _checkAndMaybeUpdate();

    bool isChecking() const { return m_checking; }
    bool isMandatory() const { return m_mandatory; }
    bool isUpdating() const { return m_updating; }
    std::optional<QString> error() const { return m_error; }
    bool hasPassed() const { return !m_checking && !m_mandatory && !m_error; }
    QWidget *child() const { return m_child; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool _isVelopackInstall() const;
    void fail(const QString &message);
    void redraw();
    // The gate's own screen, built the first time there is something to show on it.
    void buildScreen();

    QString m_updateBaseUrl;
    UpdateFramework *m_updates;
    ChildFactory m_makeChild;
    Limits m_limits;

    bool m_checking = true;
    bool m_mandatory = false;
    bool m_updating = false;
    std::optional<QString> m_error;
    bool m_started = false;
    quint64 m_run = 0; // answers of an earlier run are ignored

    QStackedLayout *m_stack;
    QWidget *m_screen = nullptr;
    QWidget *m_column = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
    QWidget *m_errorGap = nullptr;
    QLabel *m_errorLabel = nullptr;
    QPushButton *m_button = nullptr;
    QWidget *m_child = nullptr;
};

} // namespace folvarin
