/*
 * Collects a support request, checks it and sends it through a backend function, reporting the
 * outcome in a toast and a signal. Each input lives in m_fields under its key, and retranslation,
 * styling, checking and clearing all walk that hash. A press goes through validate(), then the
 * busy state, then the session check, and only then the network call. From the busy state on,
 * every path ends in finishSend(), which frees the button again. The attempt number and _sending
 * together decide whether a late timer or answer still counts.
 */
#include "app/account_contact_email_form.h"

#include "app/account_icons.h"
#include "app/app_theme.h"
#include "platform/ui/filled_button.h"
#include "platform/backend/backend.h"
#include "platform/ui/toast.h"
#include "platform/ui/ui_state.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace folvarin {

namespace {

struct FieldLabels {
    const char *key;
    const char *pt;
    const char *en;
};

// Each key here must match one passed to makeField(), as retranslate() finds the label by it.
const FieldLabels kFieldLabels[] = {
    {"company", "Empresa", "Company"},
    {"nif", "NIF (opcional)", "Tax ID (optional)"},
    {"name", "Nome", "Name"},
    {"phone", "Contacto (opcional)", "Phone (optional)"},
    {"locality", "Localidade (opcional)", "City (optional)"},
    {"email", "Email", "Email"},
    {"subject", "Assunto", "Subject"},
    {"message", "Mensagem", "Message"},
};

const FieldLabels &labelsOf(const QString &key)
{
    for (const FieldLabels &s : kFieldLabels) {
        if (key == QLatin1String(s.key))
            return s;
    }
    // An unknown key gets the company labels, so the caller has a valid reference in every case.
    return kFieldLabels[0];
}

} // namespace

ContactEmailForm::ContactEmailForm(const Services &services, AppLang lang, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_lang(lang)
{
    setObjectName(QStringLiteral("contactEmailForm"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    auto *typeBox = new QWidget(this);
    auto *typeCol = new QVBoxLayout(typeBox);
    typeCol->setContentsMargins(0, 0, 0, 0);
    typeCol->setSpacing(4);
    m_categoriaLabel = new QLabel(typeBox);
    m_categoriaLabel->setObjectName(QStringLiteral("categoriaLabel"));
    m_categoriaBox = new QComboBox(typeBox);
    m_categoriaBox->setObjectName(QStringLiteral("categoriaBox"));
    // Items start without text; retranslate() fills it in from the item data. The order matters:
    // index 0 is info and index 1 is help wherever the current index is set.
    m_categoriaBox->addItem(QString(), QStringLiteral("info"));
    m_categoriaBox->addItem(QString(), QStringLiteral("help"));
    m_categoriaLabel->setBuddy(m_categoriaBox);
    typeCol->addWidget(m_categoriaLabel);
    typeCol->addWidget(m_categoriaBox);
    col->addWidget(typeBox);
    // activated fires for a user's choice only, so the setCurrentIndex() inside setCategoria()
    // does not come back here.
    connect(m_categoriaBox, &QComboBox::activated, this, [this](int index) {
        setCategoria(m_categoriaBox->itemData(index).toString());
    });

    // Two fields on a line share its width 3 to 2 (or 2 to 3).
    auto pair = [this, col](const QString &a, int shareA, const QString &b, int shareB) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        // Top alignment keeps both inputs level when an error line makes just one of the fields
        // taller.
        row->addWidget(makeField(a, this), shareA, Qt::AlignTop);
        row->addWidget(makeField(b, this), shareB, Qt::AlignTop);
        col->addLayout(row);
    };
    pair(QStringLiteral("company"), 3, QStringLiteral("nif"), 2);
    pair(QStringLiteral("name"), 3, QStringLiteral("phone"), 2);
    pair(QStringLiteral("locality"), 2, QStringLiteral("email"), 3);
    col->addWidget(makeField(QStringLiteral("subject"), this));
    col->addWidget(makeField(QStringLiteral("message"), this));

    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("contactNote"));
    m_note->setWordWrap(true);
    QFont nf = m_note->font();
    nf.setPointSizeF(nf.pointSizeF() * 0.88);
    m_note->setFont(nf);
    m_note->setForegroundRole(QPalette::PlaceholderText);
    col->addWidget(m_note);

    m_send = new FilledButton(QString(), this);
    m_send->setObjectName(QStringLiteral("contactSendButton"));
    m_send->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    col->addWidget(m_send);
    connect(m_send, &QPushButton::clicked, this, &ContactEmailForm::_send);

    m_deadline.setSingleShot(true);
    // Runs after the fields are made, because it styles what m_fields holds.
    applyFieldStyle();
    // A step of 30 degrees every 80 ms makes a full turn in 12 steps, 960 ms.
    m_spin.setInterval(80);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        m_spinAngle = (m_spinAngle + 30) % 360;
        updateButton();
    });
    // Comes last: it writes to the labels, the note and the button, which must all exist by then.
    retranslate();
}

QWidget *ContactEmailForm::makeField(const QString &key, QWidget *parent)
{
    // Builds one field and registers it under its key. Exactly one of line and text is set, text
    // for the message and line for the rest; the other methods test line and otherwise use text
    // without a further check.
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("field_") + key);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    Field f;
    f.label = new QLabel(box);
    f.label->setObjectName(QStringLiteral("label_") + key);
    col->addWidget(f.label);
    if (key == QLatin1String("message")) {
        f.text = new QPlainTextEdit(box);
        f.text->setObjectName(QStringLiteral("input_") + key);
        // Tab moves on to the next widget instead of typing a tab into the message.
        f.text->setTabChangesFocus(true);
        const int line = f.text->fontMetrics().lineSpacing();
        // Room for six lines plus 14 pixels for frame and padding: a line spacing of 17 gives 116.
        f.text->setFixedHeight(line * 6 + 14);
        col->addWidget(f.text);
        f.label->setBuddy(f.text);
    } else {
        f.line = new QLineEdit(box);
        f.line->setObjectName(QStringLiteral("input_") + key);
        // Hints steer an on-screen keyboard but do not filter what is typed, so validate() still
        // has to check the text.
        if (key == QLatin1String("nif"))
            f.line->setInputMethodHints(Qt::ImhDigitsOnly);
        else if (key == QLatin1String("phone"))
            f.line->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        else if (key == QLatin1String("email"))
            f.line->setInputMethodHints(Qt::ImhEmailCharactersOnly);
        col->addWidget(f.line);
        f.label->setBuddy(f.line);
    }
    f.error = new QLabel(box);
    f.error->setObjectName(QStringLiteral("error_") + key);
    QFont ef = f.error->font();
    ef.setPointSizeF(ef.pointSizeF() * 0.85);
    f.error->setFont(ef);
    QPalette ep = f.error->palette();
    // Without a ui state the colour is picked as for the dark theme.
    ep.setColor(QPalette::WindowText, AppTheme::errorColour(!m_services.ui || m_services.ui->isDark()));
    f.error->setPalette(ep);
    f.error->hide();
    col->addWidget(f.error);
    col->addStretch(1);
    // The hash keeps a copy of f, so later changes such as shownError must go through m_fields.
    // The widgets belong to their Qt parents, not to the hash.
    m_fields.insert(key, f);
    return box;
}

QString ContactEmailForm::t(const char *pt, const char *en) const
{
    return QString::fromUtf8(isPt() ? pt : en);
}

void ContactEmailForm::setLang(AppLang lang)
{
    if (lang == m_lang)
        return;
    // Stored before retranslating, since t() and isPt() read it.
    m_lang = lang;
    retranslate();
}

void ContactEmailForm::retranslate()
{
    m_categoriaLabel->setText(t("Tipo de pedido", "Request type"));
    for (int i = 0; i < m_categoriaBox->count(); ++i)
        m_categoriaBox->setItemText(i, ContactEmailMessage::_categoriaLabel(m_categoriaBox->itemData(i).toString(), isPt()));
    // Follows m_categoria, so the selection survives a language change.
    m_categoriaBox->setCurrentIndex(m_categoria == QLatin1String("help") ? 1 : 0);
    for (auto it = m_fields.begin(); it != m_fields.end(); ++it) {
        const FieldLabels &s = labelsOf(it.key());
        it->label->setText(t(s.pt, s.en));
    }
    // Fields store the kind of error rather than its text, so messages already on screen change
    // language too.
    showErrors();
    m_note->setText(t("Nota: a mensagem é enviada para o suporte. O seu email não é exposto publicamente.",
                      "Note: the message is sent to support. Your email is not publicly exposed."));
    updateButton();
}

void ContactEmailForm::changeEvent(QEvent *event)
{
    // A palette change can arrive before the constructor has made the button, hence the null test.
    // Both calls restyle children only, so they raise no further palette change on the form
    // itself.
    if (event->type() == QEvent::PaletteChange && m_send) {
        applyFieldStyle();
        updateButton();
    }
    QWidget::changeEvent(event);
}

void ContactEmailForm::applyFieldStyle()
{
    // Explicit colours on the inputs only, set again on every theme change: a sheet on the form
    // would pin its palette and stop it following the theme.
    const QPalette pal = palette();
    const QString sheet = QStringLiteral(
        "%1 { border: 1px solid %2; border-radius: 6px; padding: 5px 8px; background: %3; color: %4; }"
        "%1:focus { border: 1px solid %5; }");
    auto styled = [&](const char *type) {
        return sheet.arg(QLatin1String(type), pal.color(QPalette::Mid).name(), pal.color(QPalette::Base).name(),
                         pal.color(QPalette::Text).name(), pal.color(QPalette::Highlight).name());
    };
    // as_const avoids detaching the shared hash in a loop that only reads it.
    for (const Field &f : std::as_const(m_fields)) {
        if (f.line)
            f.line->setStyleSheet(styled("QLineEdit"));
        if (f.text)
            f.text->setStyleSheet(styled("QPlainTextEdit"));
    }
}

void ContactEmailForm::updateButton()
{
    // The busy label must stay legible on the faded, disabled button.
    QPalette pal = palette();
    // While sending, the button is disabled and so draws from the Disabled group; the ordinary
    // text colour is put there for label and spinner alike.
    const QColor busy = pal.color(QPalette::Active, QPalette::WindowText);
    pal.setColor(QPalette::Disabled, QPalette::HighlightedText, busy);
    m_send->setPalette(pal);
    const QColor fg = pal.color(QPalette::Active, QPalette::HighlightedText);
    if (_sending) {
        m_send->setText(t("A enviar...", "Sending..."));
        m_send->setIcon(AccountIcons::spinner(busy, m_spinAngle));
    } else {
        m_send->setText(t("Enviar", "Send"));
        m_send->setIcon(AccountIcons::icon(AccountIcons::Send, fg, 18));
    }
    // The state comes from _sending alone, so callers must set that flag before calling this.
    m_send->setEnabled(!_sending);
    m_send->updateGeometry();
}

void ContactEmailForm::setCategoria(const QString &key)
{
    // Any key other than help becomes info, so m_categoria holds one of these two values only.
    m_categoria = key == QLatin1String("help") ? key : QStringLiteral("info");
    m_categoriaBox->setCurrentIndex(m_categoria == QLatin1String("help") ? 1 : 0);
}

QString ContactEmailForm::fieldText(const QString &key) const
{
    const auto it = m_fields.constFind(key);
    // An unknown key reads as empty text, the same as a field left blank.
    if (it == m_fields.constEnd())
        return {};
    return it->line ? it->line->text() : it->text->toPlainText();
}

void ContactEmailForm::setFieldText(const QString &key, const QString &text)
{
    const auto it = m_fields.find(key);
    if (it == m_fields.end())
        return;
    // Only the text changes; an error already shown stays until the next validate() or reset().
    if (it->line)
        it->line->setText(text);
    else
        it->text->setPlainText(text);
}

QString ContactEmailForm::errorText(const QString &key) const
{
    const auto it = m_fields.constFind(key);
    // Read from the stored error rather than from the label, so it holds even while the form is
    // hidden.
    if (it == m_fields.constEnd() || !it->shownError)
        return {};
    return ContactEmailMessage::fieldErrorText(*it->shownError, isPt());
}

QWidget *ContactEmailForm::fieldWidget(const QString &key) const
{
    const auto it = m_fields.constFind(key);
    if (it == m_fields.constEnd())
        return nullptr;
    return it->line ? static_cast<QWidget *>(it->line) : it->text;
}

ContactEmailMessage::Fields ContactEmailForm::fields() const
{
    ContactEmailMessage::Fields f;
    // The texts are passed on as typed, with surrounding spaces; trimming is left to whoever uses
    // them.
    f.categoria = m_categoria;
    f.company = fieldText(QStringLiteral("company"));
    f.nif = fieldText(QStringLiteral("nif"));
    f.name = fieldText(QStringLiteral("name"));
    f.phone = fieldText(QStringLiteral("phone"));
    f.locality = fieldText(QStringLiteral("locality"));
    f.email = fieldText(QStringLiteral("email"));
    f.subject = fieldText(QStringLiteral("subject"));
    f.message = fieldText(QStringLiteral("message"));
    return f;
}

bool ContactEmailForm::validate()
{
    using M = ContactEmailMessage;
    bool ok = true;
    // No early exit: every field is checked, so all the problems show at once. Phone and locality
    // match no branch, which leaves e empty and lets them pass with any content.
    for (auto it = m_fields.begin(); it != m_fields.end(); ++it) {
        const QString key = it.key();
        const QString text = fieldText(key);
        std::optional<M::FieldError> e;
        if (key == QLatin1String("email"))
            e = M::checkEmail(text);
        else if (key == QLatin1String("nif"))
            e = M::checkNif(text);
        else if (key == QLatin1String("company") || key == QLatin1String("name") || key == QLatin1String("subject")
                 || key == QLatin1String("message"))
            e = M::checkRequired(text);
        // Overwrites the previous result, so a corrected field loses its message on the next
        // press.
        it->shownError = e;
        ok = ok && !e;
    }
    showErrors();
    return ok;
}

void ContactEmailForm::showErrors()
{
    for (auto it = m_fields.begin(); it != m_fields.end(); ++it) {
        it->error->setVisible(it->shownError.has_value());
        it->error->setText(it->shownError ? ContactEmailMessage::fieldErrorText(*it->shownError, isPt()) : QString());
    }
}

void ContactEmailForm::snack(const QString &text)
{
    showToast(this, text);
}

void ContactEmailForm::_send()
{
    using M = ContactEmailMessage;
    // The disabled button already stops a second click, but this method is public and can be
    // called directly.
    if (_sending)
        return;
    if (!validate())
        return;
    // From here on each way out must go through finishSend(), or the button would stay busy.
    _sending = true;
    m_spin.start();
    updateButton();

    const M::Fields f = fields();
    // A blank field caught here counts as a failed send, with a toast and sendFinished(false),
    // whereas a failed validate() emits nothing.
    if (f.email.trimmed().isEmpty() || f.subject.trimmed().isEmpty() || f.message.trimmed().isEmpty())
        return finishSend(false, M::errorText(M::missingFieldsReason(), isPt()));
    // The function takes the sender from the session: without a signed-in token nothing goes out,
    // so a typed address can never pass for the account's own.
    const std::optional<Session> session = m_services.backend ? m_services.backend->currentSession() : std::nullopt;
    // A null backend also ends here, as it yields no session, so m_services.backend can be
    // dereferenced below.
    if (!session || session->accessToken.isEmpty())
        return finishSend(false, M::errorText(M::noSessionReason(isPt()), isPt()));

    // Both callbacks capture this number. If attempt 1 times out and the user sends again as
    // attempt 2, a late answer to 1 finds 1 != 2 and is dropped. Without a second send, _sending
    // being false drops it.
    const quint64 attempt = ++m_attempt;
    // Captured by value so that the outcome is worded in the language of the send, even if
    // setLang() runs while waiting.
    const bool pt = isPt();
    // Removes the previous send's handler; otherwise each send would leave one more connected to
    // the timer.
    disconnect(&m_deadline, nullptr, this, nullptr);
    connect(&m_deadline, &QTimer::timeout, this, [this, attempt, pt] {
        if (attempt == m_attempt && _sending)
            finishSend(false, M::errorText(M::timeoutReason(pt), pt));
    });
    // Started before the call, so the answer finds a running timer to stop, however early it
    // comes.
    m_deadline.start(m_timeoutMs);
    m_services.backend->invokeFunction(M::kFunction, M::body(f, pt),
                                       M::headers(session->accessToken, m_services.config.backendAnonKey),
                                       m_timeoutMs, this, [this, attempt, pt](Result<Json> r) {
        // An answer after the time-out was already reported belongs to no send.
        if (attempt != m_attempt || !_sending)
            return;
        m_deadline.stop();
        // The error is dereferenced only once ok() has proved false.
        if (!r.ok())
            return finishSend(false, M::errorText(M::failureReason(*r.error, pt), pt));
        if (M::isSuccess(r.value)) {
            // Only a confirmed success clears the form, and it does so before sendFinished(true),
            // so listeners find it empty.
            reset();
            return finishSend(true, M::sentText(pt));
        }
        // The backend did answer, but without success: the toast carries the detail from its
        // reply, and the typed text stays for another try.
        finishSend(false, M::notSentText(M::detail(r.value), pt));
    });
}

void ContactEmailForm::finishSend(bool sent, const QString &snackText)
{
    // Has no effect on the early exits of _send(), where the timer was not started.
    m_deadline.stop();
    snack(snackText);
    _sending = false;
    m_spin.stop();
    updateButton();
    // Emitted last, when _sending is already false and the button restored, so a connected slot
    // may start another send at once.
    Q_EMIT sendFinished(sent);
}

void ContactEmailForm::reset()
{
    // Puts the form back to its initial content, request type included. It leaves _sending and the
    // attempt number alone, as finishSend() still has to close the send.
    setCategoria(QStringLiteral("info"));
    for (auto it = m_fields.begin(); it != m_fields.end(); ++it) {
        it->shownError.reset();
        if (it->line)
            it->line->clear();
        else
            it->text->clear();
    }
    // Hides the error labels, since the loop above cleared only the stored errors.
    showErrors();
}

} // namespace folvarin
