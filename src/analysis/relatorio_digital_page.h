#pragma once

#include "model/pressuposto_tipo.h"
#include "model/timestamp.h"
#include "planning/demonstracoes_page.h"
#include "platform/ui/app_logo.h"

#include <QPointer>
#include <QString>

#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QTableWidget;
class QToolButton;
class QVBoxLayout;

namespace folvarin {

class DemonstracoesCard;
class RelatorioDigitalDrilldown;
class RelatorioDigitalTile;
struct RelatorioDigitalFigures;

// The read-only digital report of a client-year at a chosen month: break-even, indicator tiles,
// the month-by-month table, the opinions and the text report, which can be copied, mailed and
// printed. Every figure comes from RelatorioDigitalFigures; the page only lays them out.
class RelatorioDigitalPage : public DemonstracoesPage
{
    Q_OBJECT
public:
    RelatorioDigitalPage(const Services &services, ClientePtr cliente, int ano, AppLang lang,
                         QWidget *parent = nullptr);

    int selectedMonth() const { return _selectedMonth; }
    std::optional<PressupostoTipo> filtroTipo() const { return _filtroTipo; }
    bool showFullText() const { return _showFullText; }
    bool showAllMonths() const { return _showAllMonths; }
    const Timestamp &pedidoEm() const { return _pedidoEm; }
    // The text built at the last redraw; the actions send this one.
    const QString &reportText() const { return m_texto; }
    // The sheet on screen, if any.
    RelatorioDigitalDrilldown *drilldown() const;

    void selectMonth(int month);
    void setShowAllMonths(bool on);
    void setShowFullText(bool on);

    // Where the maker account's print takes its logo from (a resource path by default).
    void setLogoPath(const QString &path) { m_logoPath = path; }

    void _showDrilldown(int mes, const QString &title);
    void _copiar();
    void _enviarEmail();
    void _imprimir();

protected:
    void redraw() override;
    ClienteAnoLoadLine::LoadFn dataLoad() const override;

private:
    QWidget *buildHeader();
    QWidget *buildBreakEvenRow();
    DemonstracoesCard *buildTileCard(const QString &objectName, QLabel **title, std::vector<RelatorioDigitalTile *> &into,
                                     int count, double ratio, const std::vector<int> &icons);
    QWidget *buildMonthCard();
    QWidget *buildOpinionsCard();
    QWidget *buildTextCards();

    void redrawTiles(const RelatorioDigitalFigures &f);
    void redrawMonthTable();
    void redrawOpinions(const RelatorioDigitalFigures &f);
    void fillBlock(QVBoxLayout *block, const QString &title, const QStringList &texts, const QColor &colour, int icon);
    QString drillTitle() const;

    int _selectedMonth = 12;
    bool m_monthChosen = false; // by the user: a late load no longer moves it
    std::optional<PressupostoTipo> _filtroTipo;
    bool _showFullText = false;
    bool _showAllMonths = false;
    Timestamp _pedidoEm;
    QString m_texto;
    QString m_logoPath = kAppLogoResource;

    QToolButton *m_email = nullptr;
    QToolButton *m_print = nullptr;
    QLabel *m_headerText = nullptr;
    QComboBox *m_month = nullptr;
    QLabel *m_allMonthsLabel = nullptr;
    QCheckBox *m_allMonths = nullptr;
    QLabel *m_beTitle = nullptr;
    QLabel *m_beValue = nullptr;
    QLabel *m_beSubtitle = nullptr;
    QLabel *m_beArrow = nullptr;
    QLabel *m_distTitle = nullptr;
    QProgressBar *m_distBar = nullptr;
    QLabel *m_distText = nullptr;
    QLabel *m_kpiTitle = nullptr;
    QLabel *m_peopleTitle = nullptr;
    QLabel *m_riskTitle = nullptr;
    std::vector<RelatorioDigitalTile *> m_kpi;
    std::vector<RelatorioDigitalTile *> m_people;
    std::vector<RelatorioDigitalTile *> m_risk;
    DemonstracoesCard *m_monthCard = nullptr;
    QLabel *m_monthTitle = nullptr;
    QLabel *m_monthHint = nullptr;
    QTableWidget *m_table = nullptr;
    QLabel *m_opinionsTitle = nullptr;
    QVBoxLayout *m_positives = nullptr;
    QVBoxLayout *m_alerts = nullptr;
    QVBoxLayout *m_advice = nullptr;
    QLabel *m_textTitle = nullptr;
    QToolButton *m_copy = nullptr;
    QToolButton *m_toggle = nullptr;
    DemonstracoesCard *m_textCard = nullptr;
    QLabel *m_text = nullptr;
    QPointer<RelatorioDigitalDrilldown> m_drilldown;
};

} // namespace folvarin
