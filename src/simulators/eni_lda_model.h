#pragma once

#include "model/json.h"

#include <QObject>
#include <QString>

#include <array>

namespace folvarin {

// The sole-trader versus company comparison: twenty text fields, every figure read from their
// current texts. Six fields are derived: a change of an input or a rate writes them at once, and
// the figures read them back as shown (at most two decimals). Plain code: the page binds its line
// edits to these texts and listens to fieldChanged.
class EniLdaModel : public QObject
{
    Q_OBJECT
public:
    enum Field {
        _faturacao,
        _salarios14,
        _ssEmpresa,
        _renda,
        _outros,
        _needMensal,
        _eniIrs,
        _eniSs,
        _ldaCustoGerente,
        _ldaIrc,
        _ldaIrsPessoal,
        _crescimento1,
        _crescimento2,
        _custosCrescimentoPct,
        _taxaSsEmpresaPct,
        _taxaEniIrsPct,
        _eniSsMensal,
        _ldaGerenteFactor,
        _taxaIrcPct,
        _taxaIrsPessoalPct,
    };
    static constexpr int kFieldCount = 20;
    enum class Kind { PlainInput, Derived, Growth, Rate, Assumption };

    struct FieldInfo {
        Field field;
        const char *documentKey;
        Kind kind;
        const char *startText;
    };
    // The twenty fields in the order used everywhere (listening, loading, saving).
    static const std::array<FieldInfo, kFieldCount> &fields();
    static const FieldInfo &info(Field f) { return fields()[size_t(f)]; }
    // Inputs and rates: a change of one of these recalculates the derived fields.
    static bool recalculates(Field f);

    // Default rates and assumptions.
    static constexpr double kTaxaSsEmpresaPadrao = 23.75;
    static constexpr double kTaxaEniIrsPadrao = 27.5;
    static constexpr double kEniSsMensalPadrao = 400;
    static constexpr double kLdaGerenteFactorPadrao = 1.79;
    static constexpr double kTaxaIrcPadrao = 21;
    static constexpr double kTaxaIrsPessoalPadrao = 8.33;

    struct ProjectionLine {
        int ano;
        double eni;
        double lda;
    };
    struct GrowthLine {
        int pctRounded; // the growth as shown (a whole number)
        double faturacao;
        double lucroEstimado;
    };

    // Fields at their start texts, derived fields computed.
    explicit EniLdaModel(QObject *parent = nullptr);

    QString text(Field f) const { return m_texts[size_t(f)]; }
    // A change of the field's text (typing, loading, clearing): fieldChanged runs when it differs,
    // and for an input or a rate the derived fields are recalculated.
    void setText(Field f, const QString &text);

    // "1.234,56" -> 1234.56, "1 000" -> 1000, "27,5" -> 27.5, "1.000" -> 1; unreadable -> 0.
    static double _parseNum(const QString &text);
    double _parseNum(Field f) const { return _parseNum(text(f)); }
    // A percent field as a fraction; blank, unreadable, zero or negative give the default.
    double _pctOrDefault(Field f, double defaultPct) const;
    // An amount or factor; only a blank field gives the default.
    double _numOrDefault(Field f, double defaultValue) const;
    // The text of a derived field: 23275, 63449.38, -1200; "0" when not finite.
    static QString _fmtNum(double value);
    // Writes a derived field, and notifies, only when its text changes.
    void _setNoNotify(Field f, double value);
    void _recalcDerived();
    // Money text of the summary and the report: 1 234 567,89 €; "—" when not finite.
    static QString _eur(double value);

    double _faturacaoAnual() const { return _parseNum(_faturacao); }
    double _salariosAnuais() const { return _parseNum(_salarios14); }
    double _ssEmp() const { return _parseNum(_ssEmpresa); }
    double _rendaAnual() const { return _parseNum(_renda); }
    double _outrosAnual() const { return _parseNum(_outros); }
    double _needMensalVal() const { return _parseNum(_needMensal); }
    double _eniIrsVal() const { return _parseNum(_eniIrs); }
    double _eniSsVal() const { return _parseNum(_eniSs); }
    double _ldaCustoGerenteVal() const { return _parseNum(_ldaCustoGerente); }
    double _ldaIrcVal() const { return _parseNum(_ldaIrc); }
    double _ldaIrsPessoalVal() const { return _parseNum(_ldaIrsPessoal); }
    double _totalGastosOperacionais() const;
    double _lucroOperacional() const;
    double _needAnual() const;
    double _eniEncargos() const;
    double _ldaImpostosTotais() const;
    double _poupanca() const;
    double _eniResultadoLiquido() const;
    double _eniCapitalAcum() const;
    double _ldaLucroTributavel() const;
    double _ldaLucroRetido() const;

    std::array<ProjectionLine, 5> projection() const;
    // (company retention - sole trader accumulation) x 5.
    double diferencaCincoAnos() const;
    // Growth 1, then growth 2.
    std::array<GrowthLine, 2> growthLines() const;

    // The stored document: the twenty keys in order, each a real. The two assumptions that fall
    // back to a default when blank store the value the figures used, so reopening computes the same.
    Json _toJson() const;
    // Sets the field of every key present and not null, in order (each a change of its own).
    void _fromJson(const Json &document);
    // Empties the inputs and the growth fields; the rates stay.
    void _clearAll();
    // The six rates and assumptions back to their start texts.
    void _resetAssumptionsToDefaults();

    // The text a loaded JSON value shows: 400000.0, 23.75, 7 (an integer), text as is.
    static QString jsonValueText(const Json &value);

Q_SIGNALS:
    void fieldChanged(int field);

private:
    std::array<QString, kFieldCount> m_texts;
    bool _recalculating = false;
};

} // namespace folvarin
