#include "app/cliente_form_fields.h"

#include "app/app_theme.h"
#include "app/cliente_form_rules.h"

#include <QEvent>

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace folvarin {

namespace {

// The characters of `text` that `kept` (a subsequence of it) leaves out, in order.
QString droppedCharacters(const QString &text, const QString &kept)
{
    QString out;
    int k = 0;
    for (const QChar c : text) {
        if (k < kept.size() && kept.at(k) == c)
            ++k;
        else
            out.append(c);
    }
    return out;
}

// Filters what the user types or pastes; text set by the program stays as it is. `dropped` hears
// what each edit lost (empty when it lost nothing), so the field can say why.
void installFilter(QLineEdit *edit, std::function<QString(const QString &)> filter,
                   std::function<void(const QString &)> dropped)
{
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, filter, dropped](const QString &text) {
        const QString filtered = filter(text);
        dropped(droppedCharacters(text, filtered));
        if (filtered == text)
            return;
        const int cursor = edit->cursorPosition();
        const int removedBeforeCursor = int(text.left(cursor).size() - filter(text.left(cursor)).size());
        edit->setText(filtered);
        edit->setCursorPosition(qBound(0, cursor - removedBeforeCursor, int(filtered.size())));
    });
}

} // namespace

ClienteFormFields::ClienteFormFields(bool allRequired, AppLang lang, QWidget *parent)
    : QWidget(parent)
    , m_allRequired(allRequired)
    , m_lang(lang)
{
    setObjectName(QStringLiteral("clienteFormFields"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    static const char *const names[FieldCount] = {"nif", "nome", "responsavel", "email", "telemovel"};
    for (int i = 0; i < FieldCount; ++i) {
        auto *box = new QVBoxLayout;
        box->setSpacing(4);
        Row &row = m_rows[i];
        row.label = new QLabel(this);
        row.edit = new QLineEdit(this);
        row.edit->setObjectName(QStringLiteral("%1Field").arg(QLatin1String(names[i])));
        row.edit->setMinimumHeight(36);
        row.error = new QLabel(this);
        row.error->setObjectName(QStringLiteral("%1Error").arg(QLatin1String(names[i])));
        row.error->hide();
        row.label->setBuddy(row.edit);
        box->addWidget(row.label);
        box->addWidget(row.edit);
        box->addWidget(row.error);
        layout->addLayout(box);
    }

    auto noteOf = [this](Field field) { return [this, field](const QString &lost) { setDropped(field, lost); }; };
    m_rows[Nif].edit->setInputMethodHints(Qt::ImhDigitsOnly);
    installFilter(m_rows[Nif].edit, [](const QString &s) {
        return ClienteFormRules::filterDigits(s, ClienteFormRules::nifLength);
    }, noteOf(Nif));
    installFilter(m_rows[Nome].edit, &ClienteFormRules::filterLetters, noteOf(Nome));
    installFilter(m_rows[Responsavel].edit, &ClienteFormRules::filterLetters, noteOf(Responsavel));
    m_rows[Email].edit->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_rows[Telemovel].edit->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    installFilter(m_rows[Telemovel].edit, [](const QString &s) {
        return ClienteFormRules::filterDigits(s, ClienteFormRules::telemovelMaxLength);
    }, noteOf(Telemovel));

    applyStyle();
    retranslate();
}

void ClienteFormFields::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        applyStyle();
    QWidget::changeEvent(event);
}

void ClienteFormFields::applyStyle()
{
    // Outlined fields in the colours of the current theme (set again when the theme changes).
    const QPalette pal = palette();
    const bool dark = pal.color(QPalette::Window).lightness() < 128;
    const QString sheet = QStringLiteral(
        "QLineEdit { border: 1px solid %1; border-radius: 6px; padding: 6px 10px; background: %2; color: %3; }"
        "QLineEdit:focus { border: 2px solid %4; padding: 5px 9px; }")
        .arg(pal.color(QPalette::Mid).name(), pal.color(QPalette::Base).name(),
             pal.color(QPalette::Text).name(), pal.color(QPalette::Highlight).name());
    const QString errorSheet = QStringLiteral("color: %1;").arg(AppTheme::errorColour(dark).name());
    for (Row &row : m_rows) {
        row.edit->setStyleSheet(sheet);
        row.error->setStyleSheet(errorSheet);
    }
}

void ClienteFormFields::setLang(AppLang lang)
{
    if (lang == m_lang)
        return;
    m_lang = lang;
    retranslate();
}

void ClienteFormFields::setValues(const Cliente &cliente)
{
    m_rows[Nif].edit->setText(cliente.nif());
    m_rows[Nome].edit->setText(cliente.nome());
    m_rows[Responsavel].edit->setText(cliente.responsavel());
    m_rows[Email].edit->setText(cliente.email());
    m_rows[Telemovel].edit->setText(cliente.telemovel());
}

QString ClienteFormFields::errorText(Field field) const
{
    return m_rows[field].error->isHidden() ? QString() : m_rows[field].error->text();
}

QString ClienteFormFields::droppedNote(Field field, const QString &lost, AppLang lang)
{
    if (lost.isEmpty())
        return {};
    const bool pt = lang == AppLang::pt;
    QString rule;
    switch (field) {
    case Nif: rule = pt ? QStringLiteral("Só algarismos, até 9") : QStringLiteral("Digits only, up to 9"); break;
    case Telemovel: rule = pt ? QStringLiteral("Só algarismos, até 15") : QStringLiteral("Digits only, up to 15"); break;
    default: rule = pt ? QStringLiteral("Usa apenas letras") : QStringLiteral("Letters only"); break;
    }
    // Each refused character once, in the order typed.
    QString shown;
    for (const QChar c : lost) {
        if (shown.contains(c))
            continue;
        shown.append(c);
    }
    return rule + (pt ? QStringLiteral(": não aceite \u201C") : QStringLiteral(": not accepted \u201C")) + shown
        + QStringLiteral("\u201D");
}

void ClienteFormFields::setDropped(Field field, const QString &lost)
{
    // Kept until the next press of the save button, so a refused "+" is still named after the
    // digits typed behind it.
    if (lost.isEmpty())
        return;
    Row &row = m_rows[field];
    row.dropped += lost;
    row.droppedPt = droppedNote(field, row.dropped, AppLang::pt);
    row.droppedEn = droppedNote(field, row.dropped, AppLang::en);
    showErrors();
}

QString ClienteFormFields::check(Field field, AppLang lang) const
{
    const QString text = m_rows[field].edit->text();
    switch (field) {
    case Nif: return ClienteFormRules::nifError(text, lang);
    case Nome: return ClienteFormRules::nomeError(text, lang);
    case Responsavel: return ClienteFormRules::responsavelError(text, m_allRequired, lang);
    case Email: return ClienteFormRules::emailError(text, m_allRequired, lang);
    case Telemovel: return ClienteFormRules::telemovelError(text, m_allRequired, lang);
    case FieldCount: break;
    }
    return {};
}

bool ClienteFormFields::validate()
{
    m_validated = true;
    bool ok = true;
    for (int i = 0; i < FieldCount; ++i) {
        Row &row = m_rows[i];
        row.dropped.clear();
        row.droppedPt.clear();
        row.droppedEn.clear();
        row.errorPt = check(Field(i), AppLang::pt);
        row.errorEn = check(Field(i), AppLang::en);
        if (!row.errorPt.isEmpty())
            ok = false;
    }
    showErrors();
    return ok;
}

void ClienteFormFields::showErrors()
{
    // What the last edit dropped, else the messages of the last press of the save button, worded in
    // the current language.
    for (Row &row : m_rows) {
        const bool pt = m_lang == AppLang::pt;
        const QString dropped = pt ? row.droppedPt : row.droppedEn;
        const QString text = !dropped.isEmpty() ? dropped : (pt ? row.errorPt : row.errorEn);
        row.error->setText(text);
        row.error->setVisible(!text.isEmpty());
    }
}

ClienteFields ClienteFormFields::values() const
{
    ClienteFields f;
    f.nif = m_rows[Nif].edit->text().trimmed();
    f.nome = m_rows[Nome].edit->text().trimmed();
    f.responsavel = m_rows[Responsavel].edit->text().trimmed();
    f.email = m_rows[Email].edit->text().trimmed();
    f.telemovel = m_rows[Telemovel].edit->text().trimmed();
    return f;
}

void ClienteFormFields::retranslate()
{
    const bool pt = m_lang == AppLang::pt;
    m_rows[Nif].label->setText(pt ? QStringLiteral("NIF (9 dígitos)") : QStringLiteral("Tax ID (9 digits)"));
    m_rows[Nome].label->setText(pt ? QStringLiteral("Nome do Cliente") : QStringLiteral("Client Name"));
    m_rows[Responsavel].label->setText(pt ? QStringLiteral("Pessoa Responsável") : QStringLiteral("Contact Person"));
    m_rows[Email].label->setText(QStringLiteral("Email"));
    m_rows[Telemovel].label->setText(pt ? QStringLiteral("Telemóvel") : QStringLiteral("Mobile"));
    showErrors();
}

} // namespace folvarin
