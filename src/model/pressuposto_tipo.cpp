/*
 * Turns a budget item type into its stored name and its on-screen label, and a stored name back
 * into its type. One table holds the three texts of a type, with its rows in the enumeration's
 * order, so the way out is an index and the way back a scan over kPressupostoTipos. Both readers
 * compare with the same column the writer returns, which is what lets a written name be read
 * again.
 */
#include "model/pressuposto_tipo.h"

namespace folvarin {

namespace {

struct TipoText {
    const char *name;
    const char16_t *pt;
    const char16_t *en;
};

// Indexed by the enumeration's order.
constexpr TipoText kTexts[] = {
    {"receita", u"Receita (faturação)", u"Revenue (invoiced)"},
    {"mercadorias", u"Mercadorias / Matérias\u2011primas (custo)", u"Merchandise / Raw materials (expense)"},
    {"fse", u"FSE (serviços externos)", u"External services"},
    {"depreciacao", u"Depreciação / Amortização (custo)", u"Depreciation (expense)"},
    {"outroProveito", u"Outro proveito", u"Other income"},
    {"outroGasto", u"Outro gasto", u"Other expense"},
    {"ativo", u"Aquisição de ativo (CAPEX)", u"Asset purchase (CAPEX)"},
    {"ativoFinanceiro", u"Ativo financeiro (Carteira)", u"Financial assets (Portfolio)"},
    {"recebimentoClientes", u"Recebimento de clientes (caixa +)", u"Customer receipts (cash +)"},
    {"recebimentoOutros", u"Outros recebimentos (caixa +)", u"Other receipts (cash +)"},
    {"pagamentoFornecedores", u"Pagamento a fornecedores (caixa -)", u"Supplier payments (cash -)"},
    {"pagamentoOutros", u"Outros pagamentos (caixa -)", u"Other payments (cash -)"},
    {"dividaFornecedores", u"Dívida a fornecedores (passivo +)", u"Supplier debt (liability +)"},
    {"financiamentoEntrada", u"Financiamento (entrada de caixa +)", u"Financing inflow (cash +)"},
    {"financiamentoSaida", u"Financiamento (saída de caixa -)", u"Financing outflow (cash -)"},
};
// A type listed without a row here, or a row without its type, stops the build. Two swapped rows
// still compile, so a new row must go at its type's own position.
static_assert(std::size(kTexts) == kPressupostoTipos.size());

const TipoText &texts(PressupostoTipo t)
{
    return kTexts[pressupostoTipoIndex(t)];
}

} // namespace

QString pressupostoTipoName(PressupostoTipo tipo)
{
    return QString::fromLatin1(texts(tipo).name);
}

std::optional<PressupostoTipo> pressupostoTipoFromStoredName(std::string_view utf8)
{
    for (PressupostoTipo t : kPressupostoTipos) {
        // The whole text has to match, not just its start: "ativoFinanceiro" is not taken for
        // "ativo", although that row is tried first.
        if (utf8 == texts(t).name)
            return t;
    }
    return std::nullopt;
}

std::optional<PressupostoTipo> pressupostoTipoFromName(const QString &name)
{
    for (PressupostoTipo t : kPressupostoTipos) {
        if (name == QLatin1String(texts(t).name))
            return t;
    }
    return std::nullopt;
}

QString _tipoLabel(PressupostoTipo tipo, AppLang lang)
{
    return QString::fromUtf16(lang == AppLang::pt ? texts(tipo).pt : texts(tipo).en);
}

} // namespace folvarin
