/*
 * Runs a page's load and shows its progress or failure in a one-line frame. The static builders
 * wrap calls to ClienteAnoLoader into load functions, and all() joins several into one. start()
 * stores such a function and retry() runs it, numbering the run in m_generation so that a late
 * answer from an older run is ignored. The answer goes through display(), which sets text, style
 * and visibility, and then out to the page by finished().
 */
#include "planning/cliente_ano_load_line.h"

#include "planning/pressupostos_document.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>

#include <memory>

namespace folvarin {

ClienteAnoLoadLine::ClienteAnoLoadLine(AppLang lang, QWidget *parent)
    : QFrame(parent), m_lang(lang)
{
    setObjectName(QStringLiteral("clienteAnoLoadLine"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 12, 8);
    row->setSpacing(12);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("loadLineText"));
    // The error text comes from outside this class; as plain text, any markup characters in it are
    // shown literally.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    row->addWidget(m_text, 1);
    m_retry = new QPushButton(this);
    m_retry->setObjectName(QStringLiteral("loadLineRetry"));
    m_retry->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_retry, 0, Qt::AlignVCenter);
    connect(m_retry, &QPushButton::clicked, this, &ClienteAnoLoadLine::retry);
    // The level selectors match the dynamic property set in display(); with an empty level neither
    // background applies.
    setStyleSheet(QStringLiteral(
        "QFrame#clienteAnoLoadLine[level=\"info\"] { background: rgba(0,229,255,0.10); }"
        "QFrame#clienteAnoLoadLine[level=\"error\"] { background: rgba(229,72,77,0.16); }"
        "QFrame#clienteAnoLoadLine QLabel { background: transparent; }"
        "QFrame#clienteAnoLoadLine QPushButton { padding: 4px 12px; border: 1px solid palette(mid); border-radius: 8px; }"));
    // An explicit hide keeps Qt from showing the line along with its parent, and makes isHidden()
    // true for the first display(State::Loading).
    QFrame::setVisible(false);
    m_showAfter.setSingleShot(true);
    m_showAfter.setInterval(kShowDelayMs);
    connect(&m_showAfter, &QTimer::timeout, this, [this] {
        if (m_state == State::Loading)
            QFrame::setVisible(true);
    });
}

QString ClienteAnoLoadLine::t(const char *pt, const char *en) const
{
    return QString::fromUtf8(m_lang == AppLang::pt ? pt : en);
}

ClienteAnoLoadLine::LoadFn ClienteAnoLoadLine::clienteAno(ClienteAnoLoader *loader, ClientePtr cliente, int ano,
                                                          QStringList tables)
{
    // An empty function means there is nothing to load: all() drops it and retry() treats it as
    // done.
    if (!loader || !cliente)
        return {};
    // The returned function is kept for retries and may outlive the loader, so it holds a guarded
    // pointer.
    QPointer<ClienteAnoLoader> guard(loader);
    return [guard, cliente, ano, tables](QObject *context, ClienteAnoLoader::Done done) {
        // A loader that is gone still answers, as a success without error, so the caller is not
        // left waiting.
        if (!guard) {
            done(true, QString());
            return;
        }
        guard->ensureLoaded(cliente, ano, tables, context, std::move(done));
    };
}

ClienteAnoLoadLine::LoadFn ClienteAnoLoadLine::pessoalDosAnos(ClienteAnoLoader *loader, ClientePtr cliente, int ano)
{
    if (!loader || !cliente)
        return {};
    QPointer<ClienteAnoLoader> guard(loader);
    return [guard, cliente, ano](QObject *context, ClienteAnoLoader::Done done) {
        if (!guard) {
            done(true, QString());
            return;
        }
        guard->ensurePessoalLoaded(cliente, ano, context, std::move(done));
    };
}

ClienteAnoLoadLine::LoadFn ClienteAnoLoadLine::clienteAnoComPessoal(ClienteAnoLoader *loader, ClientePtr cliente,
                                                                    int ano)
{
    return all({clienteAno(loader, cliente, ano), pessoalDosAnos(loader, cliente, ano)});
}

// For 2025 this joins the full load of 2025 and its staff years with the budget table alone of
// 2024.
ClienteAnoLoadLine::LoadFn ClienteAnoLoadLine::clienteAnoEAnterior(ClienteAnoLoader *loader, ClientePtr cliente,
                                                                   int ano)
{
    // The year before's staff counts as one of the client's years, like every other.
    return all({clienteAnoComPessoal(loader, cliente, ano),
                clienteAno(loader, cliente, ano - 1, {PressupostosDocument::table()})});
}

ClienteAnoLoadLine::LoadFn ClienteAnoLoadLine::ano(ClienteAnoLoader *loader,
                                                   std::function<std::vector<ClientePtr>()> clientes, int ano)
{
    if (!loader)
        return {};
    QPointer<ClienteAnoLoader> guard(loader);
    return [guard, clientes, ano](QObject *context, ClienteAnoLoader::Done done) {
        if (!guard) {
            done(true, QString());
            return;
        }
        guard->ensureYearLoaded(clientes ? clientes() : std::vector<ClientePtr>{}, ano, context, std::move(done));
    };
}

ClienteAnoLoadLine::LoadFn ClienteAnoLoadLine::all(std::vector<LoadFn> loads)
{
    std::vector<LoadFn> real;
    for (LoadFn &l : loads) {
        if (l)
            real.push_back(std::move(l));
    }
    if (real.empty())
        return {};
    if (real.size() == 1)
        return real.front();
    return [real](QObject *context, ClienteAnoLoader::Done done) {
        struct State {
            int pending = 0;
            bool ok = true;
            QString error;
            ClienteAnoLoader::Done done;
        };
        auto state = std::make_shared<State>();
        // The full count is set before any load starts, because a load may answer inside its own
        // call. Counting up as they start would let the first of two go from 1 to 0 and report the
        // end too early.
        state->pending = int(real.size());
        state->done = std::move(done);
        for (const LoadFn &l : real) {
            l(context, [state](bool ok, const QString &error) {
                // Later failures leave the first error in place: if the second and third of three
                // loads fail, done gets false and the second's error.
                if (!ok && state->ok) {
                    state->ok = false;
                    state->error = error;
                }
                if (--state->pending == 0 && state->done)
                    state->done(state->ok, state->error);
            });
        }
    };
}

void ClienteAnoLoadLine::start(LoadFn load)
{
    m_load = std::move(load);
    retry();
}

void ClienteAnoLoadLine::ensureYear(ClienteAnoLoader *loader, std::function<std::vector<ClientePtr>()> clientes,
                                    int ano)
{
    if (!loader || !clientes)
        return;
    const std::vector<ClientePtr> list = clientes();
    if (loader->isYearLoaded(list, ano))
        return;
    // The addresses are only compared, never followed. Order counts, so the same clients in
    // another order are a new list.
    std::vector<const Cliente *> keys;
    keys.reserve(list.size());
    for (const ClientePtr &c : list)
        keys.push_back(c.get());
    // Without this check, a page that recomputes on finished() would start a failed read again
    // each time, without end.
    if (m_state != State::Idle && ano == m_yearAsked && keys == m_yearClientes)
        return;
    // Noted before start(), since the load may answer at once and finished() may bring the page
    // straight back here.
    m_yearAsked = ano;
    m_yearClientes = std::move(keys);
    // The class name is needed because the parameter ano hides the function ano.
    start(ClienteAnoLoadLine::ano(loader, std::move(clientes), ano));
}

void ClienteAnoLoadLine::retry()
{
    // finished() is emitted even with nothing to read, so a page that draws on it still draws.
    if (!m_load) {
        display(State::Done);
        Q_EMIT finished(true);
        return;
    }
    // If run 2 starts while run 1 is on its way, run 1's answer finds 1 != 2 and changes nothing.
    const int generation = ++m_generation;
    // Shared with the callback, which may run long after this function has returned.
    auto answered = std::make_shared<bool>(false);
    QPointer<ClienteAnoLoadLine> self(this);
    // Only the state is set here, not the display: the load may answer inside the next call, and
    // then no loading text or timer is needed.
    m_state = State::Loading;
    m_load(this, [self, generation, answered](bool ok, const QString &error) {
        *answered = true;
        if (!self || generation != self->m_generation)
            return;
        self->m_error = ok ? QString() : error;
        self->display(ok ? State::Done : State::Failed);
        Q_EMIT self->finished(ok);
    });
    // Everything was in memory already: the line never flashes.
    if (!*answered && self && generation == m_generation)
        display(State::Loading);
}

void ClienteAnoLoadLine::setLang(AppLang lang)
{
    m_lang = lang;
    // Redrawing in the current state translates the text; a show delay already running is not
    // restarted.
    display(m_state);
}

QString ClienteAnoLoadLine::text() const
{
    return m_text->text();
}

void ClienteAnoLoadLine::display(State state)
{
    m_state = state;
    QString level;
    switch (state) {
    case State::Idle:
    case State::Done:
        m_text->clear();
        break;
    case State::Loading:
        m_text->setText(t("A carregar os dados guardados…", "Loading the saved data…"));
        level = QStringLiteral("info");
        break;
    case State::Failed:
        m_text->setText(t("Não foi possível carregar os dados guardados (%1). Os valores mostrados podem estar "
                          "incompletos.",
                          "Could not load the saved data (%1). The figures shown may be incomplete.")
                            .arg(m_error));
        level = QStringLiteral("error");
        break;
    }
    m_retry->setText(t("Tentar novamente", "Try again"));
    m_retry->setVisible(state == State::Failed);
    setProperty("level", level);
    // Qt does not reapply property selectors when a property changes, so the style is polished
    // again to pick up the new level.
    style()->unpolish(this);
    style()->polish(this);
    // isHidden() tells whether the line itself was hidden, not whether its page is on screen.
    if (state == State::Loading && isHidden()) {
        // Shown if the read is still on its way by then; a line on screen (a retry) stays.
        if (!m_showAfter.isActive())
            m_showAfter.start();
        return;
    }
    // A read that ends after 150 ms of a 400 ms delay stops the timer here, so the line never
    // appears.
    m_showAfter.stop();
    QFrame::setVisible(state == State::Loading || state == State::Failed);
}

} // namespace folvarin
