/*
 * Builds the form for a new client and turns its input into a Cliente. The shared text fields sit
 * above widgets for the year, client type and e-mail language, all created without translated
 * texts, which retranslate() sets at the end of the constructor and after each language change.
 * The year is mirrored in m_anoAssociado as the selection changes, while the type and e-mail
 * language are read from their combo boxes only on saving. save() validates the fields, adds the
 * id and these choices, and emits the result.
 */
#include "app/criar_cliente_page.h"

#include "model/gerar_id.h"

#include "platform/ui/app_bar.h"
#include "app/cliente_form_fields.h"
#include "app/cliente_form_frame.h"
#include "platform/ui/filled_button.h"
#include "platform/ui/ui_state.h"

#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace folvarin {

CriarClientePage::CriarClientePage(const Services &services, AppLang lang, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_lang(lang)
    , m_anoAssociado(QDate::currentDate().year())
{
    setObjectName(QStringLiteral("criarClientePage"));
    const ClienteFormFrame frame = ClienteFormFrame::build(this);
    m_bar = frame.bar;
    QWidget *body = frame.body;
    QVBoxLayout *layout = frame.layout;

    m_fields = new ClienteFormFields(false, lang, body);
    layout->addWidget(m_fields);

    m_anoLabel = new QLabel(body);
    m_anoCombo = new QComboBox(body);
    m_anoCombo->setMinimumHeight(34);
    m_anoCombo->setObjectName(QStringLiteral("anoCombo"));
    // The number is stored as item data as well as text, so the selection and lookup below work on
    // integers.
    for (int ano : _anosOpcoes())
        m_anoCombo->addItem(QString::number(ano), ano);
    // m_anoAssociado starts as the current year, the middle entry of the list, so findData() gives
    // index 4.
    m_anoCombo->setCurrentIndex(m_anoCombo->findData(m_anoAssociado));
    // Connected only after filling: the first addItem() selects index 0, which would otherwise
    // overwrite m_anoAssociado with the oldest year before the line above looks it up.
    connect(m_anoCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The index is -1 when nothing is selected; the last year is then kept.
        if (index >= 0)
            m_anoAssociado = m_anoCombo->itemData(index).toInt();
    });
    m_anoHelp = new QLabel(body);
    m_anoHelp->setWordWrap(true);
    m_anoHelp->setObjectName(QStringLiteral("anoHelp"));
    auto *anoBox = new QVBoxLayout;
    anoBox->setSpacing(4);
    anoBox->addWidget(m_anoLabel);
    anoBox->addWidget(m_anoCombo);
    anoBox->addWidget(m_anoHelp);
    layout->addLayout(anoBox);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    m_tipoLabel = new QLabel(body);
    m_tipoCombo = new QComboBox(body);
    m_tipoCombo->setMinimumHeight(34);
    m_tipoCombo->setObjectName(QStringLiteral("tipoCombo"));
    // The data is what save() stores, whatever the language. The visible texts are set by position
    // in retranslate(), so the order of these two items must match the indexes there.
    m_tipoCombo->addItem(QString(), QStringLiteral("consultoria"));
    m_tipoCombo->addItem(QString(), QStringLiteral("software"));
    m_idiomaLabel = new QLabel(body);
    m_idiomaCombo = new QComboBox(body);
    m_idiomaCombo->setMinimumHeight(34);
    m_idiomaCombo->setObjectName(QStringLiteral("idiomaCombo"));
    // The enum is stored as an int, which save() casts back. This is the client's e-mail language
    // and is independent of the page's m_lang.
    m_idiomaCombo->addItem(QStringLiteral("PT"), int(AppLang::pt));
    m_idiomaCombo->addItem(QStringLiteral("EN"), int(AppLang::en));
    grid->addWidget(m_tipoLabel, 0, 0);
    grid->addWidget(m_tipoCombo, 1, 0);
    grid->addWidget(m_idiomaLabel, 0, 1);
    grid->addWidget(m_idiomaCombo, 1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    layout->addSpacing(6);
    m_save = new FilledButton(QString(), body);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setDefault(true);
    layout->addWidget(m_save, 0, Qt::AlignLeft);
    m_idNote = new QLabel(body);
    m_idNote->setObjectName(QStringLiteral("idNote"));
    QFont small = m_idNote->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_idNote->setFont(small);
    m_idNote->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(m_idNote);
    layout->addStretch(1);

    connect(m_save, &QPushButton::clicked, this, &CriarClientePage::save);
    if (m_services.ui)
        connect(m_services.ui, &UiState::langChanged, this, &CriarClientePage::setLang);
    retranslate();
}

QString CriarClientePage::_gerarId()
{
    // The namespace is needed: an unqualified call would find this member and recurse without end.
    return folvarin::_gerarId();
}

std::vector<int> CriarClientePage::_anosOpcoes()
{
    const int now = QDate::currentDate().year();
    std::vector<int> out;
    // Both ends are included, which gives nine years: 2020 to 2028 when the current year is 2024.
    for (int y = now - 4; y <= now + 4; ++y)
        out.push_back(y);
    return out;
}

QString CriarClientePage::t(const char *pt, const char *en) const
{
    // The literals hold accented letters, so they are decoded as UTF-8.
    return QString::fromUtf8(m_lang == AppLang::pt ? pt : en);
}

void CriarClientePage::setLang(AppLang lang)
{
    // Set first, because t() picks the text by m_lang.
    m_lang = lang;
    m_fields->setLang(lang);
    retranslate();
}

void CriarClientePage::retranslate()
{
    m_bar->setTitle(t("Criar Cliente", "Create Client"));
    m_anoLabel->setText(t("Associar ao ano", "Associate to year"));
    m_anoHelp->setText(t("Podes adicionar o mesmo cliente a outros anos mais tarde (no separador \"Anos\").",
                         "You can add this client to other years later (in the \"Years\" tab)."));
    m_tipoLabel->setText(t("Tipo de cliente", "Client type"));
    // Changes the text alone; the selected item and its data stay as they were.
    m_tipoCombo->setItemText(0, t("Consultoria (apoio mensal)", "Consulting (monthly support)"));
    m_tipoCombo->setItemText(1, t("Software (licença completa)", "Software (full license)"));
    m_idiomaLabel->setText(t("Idioma do email", "Email language"));
    m_save->setText(t("Guardar Cliente", "Save Client"));
    m_idNote->setText(t("ID é gerado automaticamente.", "ID is generated automatically."));
}

void CriarClientePage::save()
{
    // With invalid fields nothing is emitted and the page stays as it is.
    if (!m_fields->validate())
        return;
    ClienteFields f = m_fields->values();
    // Made at the moment of saving, not when the page opens. This and the next three assignments
    // replace whatever values() returned for those members.
    f.id = _gerarId();
    f.anos = {m_anoAssociado};
    f.tipoCliente = m_tipoCombo->currentData().toString();
    f.idiomaPreferido = AppLang(m_idiomaCombo->currentData().toInt());
    // f is moved from here and must not be read afterwards.
    Q_EMIT saved(std::make_shared<Cliente>(std::move(f)));
}

} // namespace folvarin
