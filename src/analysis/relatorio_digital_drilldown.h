#pragma once

#include "model/app_lang.h"
#include "model/pressuposto_item.h"
#include "model/pressuposto_tipo.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QVBoxLayout;

namespace folvarin {

// A month's budget items in a sheet that rises from the bottom of the window over a dimmed page:
// a drag handle, the title, a type filter and the list. Tapping the dimmed part, dragging the
// handle down or Escape closes it.
class RelatorioDigitalDrilldown : public QDialog
{
    Q_OBJECT
public:
    // The items to list for a filter (none: every type).
    using Fonte = std::function<std::vector<PressupostoItem>(std::optional<PressupostoTipo>)>;

    RelatorioDigitalDrilldown(QWidget *host, const QString &title, AppLang lang, std::optional<PressupostoTipo> filtro,
                              Fonte fonte);

    std::optional<PressupostoTipo> filtro() const { return m_filtro; }
    QComboBox *filtroCombo() const { return m_combo; }
    // Each listed item as "descricao | subtitle | value", in list order.
    QStringList linhas() const;

Q_SIGNALS:
    // -1: every type; otherwise the type's index.
    void filtroEscolhido(int tipoIndex);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void fillList();
    void placeOverHost();

    QWidget *m_host;
    AppLang m_lang;
    std::optional<PressupostoTipo> m_filtro;
    Fonte m_fonte;
    QWidget *m_panel = nullptr;
    QWidget *m_handle = nullptr;
    QComboBox *m_combo = nullptr;
    QVBoxLayout *m_list = nullptr;
    QStringList m_linhas;
    std::optional<int> m_dragStartY;
};

} // namespace folvarin
