#pragma once

#include "model/app_lang.h"
#include "model/funcionario.h"
#include "model/year_month.h"
#include "planning/pessoal_ui.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>

class QComboBox;
class QLabel;
class QLineEdit;
class QCheckBox;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace folvarin {

// One employee of a client-year, one month at a time: header, the month's cost with its inputs
// (base values or the month's own override) and the month's profitability. Every edit changes the
// employee object itself; the page saves nothing by itself, its "save now" asks the opener.
class FuncionarioDetailPage : public QWidget
{
    Q_OBJECT
public:
    // Writes the year now and tells whether it was written.
    using OnSave = std::function<void(std::function<void(bool)> written)>;

    FuncionarioDetailPage(FuncionarioPtr funcionario, int ano, AppLang lang, OnSave onSave,
                          QWidget *parent = nullptr);

    const FuncionarioPtr &funcionario() const { return m_funcionario; }
    int selMonth() const { return m_selMonth; }
    YearMonth ym() const { return YearMonth(m_ano, m_selMonth); }
    int revision() const { return _revision; }

    void setSelMonth(int month);
    void setLang(AppLang lang);
    // "Guardar agora".
    void saveNow();

    // The month's override becomes a copy of the base values; the fields show them at once.
    void copyBaseToMonth();
    // The month's override goes; the fields show the base values again.
    void clearMonth();

Q_SIGNALS:
    // Any change of the employee (the opener redraws its own figures).
    void changed();
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString t(const char *pt, const char *en) const;
    void rebuild();
    void refreshFigures();

    QWidget *_headerCard(Funcionario &f);
    QWidget *_custosCard(Funcionario &f);
    QWidget *_rentabilidadeCard(Funcionario &f);
    QWidget *_numField(const QString &key, const QString &label, std::function<void(double)> onChanged, double value,
                       bool enabled = true);
    QWidget *_intField(const QString &key, int value, const QString &label, std::function<void(int)> onChanged);
    QWidget *_switchField(const QString &key, const QString &label, std::function<void(bool)> onChanged, bool value);
    QWidget *_valueTile(const QString &key, const QString &label, const QString &value);
    QWidget *card(const QString &name);
    void edited();
    QString identity(const QString &kind, const QString &label) const;

    FuncionarioPtr m_funcionario;
    int m_ano;
    AppLang m_lang;
    OnSave m_onSave;
    int m_selMonth;
    int _revision = 0;
    bool m_closed = false;

    PessoalUi::TopBar m_bar;
    QScrollArea *m_scroll = nullptr;
    // Labels that follow every edit, by name.
    std::map<QString, QPointer<QLabel>> m_values;
    QPointer<QLineEdit> m_vehicleField;
};

} // namespace folvarin
