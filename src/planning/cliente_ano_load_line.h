#pragma once

#include "model/app_lang.h"
#include "model/cliente.h"
#include "planning/cliente_ano_loader.h"

#include <QFrame>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;

namespace folvarin {

// The line a page shows under its title while the stored data of its figures is being read, and a
// clear error with "Tentar novamente" when it could not be read. The page gives it the load to run
// and redraws on finished(); with nothing to read the line never shows. A read shows the line only
// once it has lasted showDelayMs: a quick one (a start's year, read in a tenth of a second) moves
// no page down and back up, and draws no frames for it; a failure shows at once.
class ClienteAnoLoadLine : public QFrame
{
    Q_OBJECT
public:
    enum class State { Idle, Loading, Failed, Done };
    using LoadFn = std::function<void(QObject *context, ClienteAnoLoader::Done done)>;

    explicit ClienteAnoLoadLine(AppLang lang, QWidget *parent = nullptr);

    // One client-year (every document, or only `tables`).
    static LoadFn clienteAno(ClienteAnoLoader *loader, ClientePtr cliente, int ano, QStringList tables = {});
    // The staff of every year whose employees count in the year's payroll (the client's years).
    static LoadFn pessoalDosAnos(ClienteAnoLoader *loader, ClientePtr cliente, int ano);
    // One client-year with the staff of every year its payroll counts: what a page showing payroll
    // or cash reads.
    static LoadFn clienteAnoComPessoal(ClienteAnoLoader *loader, ClientePtr cliente, int ano);
    // That, and the budget of the year before, which its comparisons read.
    static LoadFn clienteAnoEAnterior(ClienteAnoLoader *loader, ClientePtr cliente, int ano);
    // One year of every client; `clientes` is asked for the list when the load (or a retry) starts.
    static LoadFn ano(ClienteAnoLoader *loader, std::function<std::vector<ClientePtr>()> clientes, int ano);
    // Several loads at once; done when all have ended, with the first failure.
    static LoadFn all(std::vector<LoadFn> loads);

    // Runs `load` now (and again on each retry). Without a load the line stays hidden.
    void start(LoadFn load);
    // For the pages across all clients, asked on every recompute: reads `ano` of the listed clients
    // unless it is in memory, or this same year and list were already asked for (a read on its way,
    // ended, or failed: then the retry button asks again).
    void ensureYear(ClienteAnoLoader *loader, std::function<std::vector<ClientePtr>()> clientes, int ano);
    void retry();
    void setLang(AppLang lang);

    State state() const { return m_state; }
    const QString &error() const { return m_error; }
    QString text() const;
    QPushButton *retryButton() const { return m_retry; }

    static constexpr int kShowDelayMs = 400;
    int showDelayMs() const { return m_showAfter.interval(); }
    void setShowDelayMs(int ms) { m_showAfter.setInterval(ms); }

Q_SIGNALS:
    // The load ended; the page redraws with what memory holds now.
    void finished(bool ok);

private:
    void display(State state);
    QString t(const char *pt, const char *en) const;

    AppLang m_lang;
    LoadFn m_load;
    State m_state = State::Idle;
    QString m_error;
    int m_generation = 0;
    int m_yearAsked = 0;
    std::vector<const Cliente *> m_yearClientes;
    QLabel *m_text = nullptr;
    QPushButton *m_retry = nullptr;
    // Started when a read begins off screen; the line shows when it fires with the read on its way.
    QTimer m_showAfter;
};

} // namespace folvarin
