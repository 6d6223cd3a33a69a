#pragma once

#include <QString>

#include <array>

namespace folvarin {

// The business type the diagnosis judges by; it moves the profitability and people limits only.
enum class DiagnosticoTipoNegocio { servicos, comercio, industria };

inline constexpr std::array<DiagnosticoTipoNegocio, 3> kDiagnosticoTiposNegocio = {
    DiagnosticoTipoNegocio::servicos, DiagnosticoTipoNegocio::comercio, DiagnosticoTipoNegocio::industria};

// "Serviços", "Comércio", "Indústria"
QString diagnosticoTipoNegocioLabel(DiagnosticoTipoNegocio tipo);

// A traffic light, from good to bad.
enum class Semaforo { ok, warn, risk };

// "OK", "ATENÇÃO", "RISCO"
QString semaforoLabel(Semaforo sem);

// One automatic alert; its light is never ok.
struct DiagnosticoAlerta {
    QString msg;
    Semaforo sem = Semaforo::warn;

    friend bool operator==(const DiagnosticoAlerta &, const DiagnosticoAlerta &) = default;
};

// One candidate of the action plan, with its estimated monthly impact in euros.
struct DiagnosticoAcao {
    QString titulo;
    double impacto = 0;
    QString tipo;        // "EBITDA" or "Caixa"
    QString dificuldade; // "Baixa", "Média" or "Alta"
    int prazo = 0;       // days

    friend bool operator==(const DiagnosticoAcao &, const DiagnosticoAcao &) = default;
};

// The score of the year up to one month, with the running totals the month table shows.
struct DiagnosticoMesScore {
    int mes = 1;
    int score = 0;
    Semaforo semaforo = Semaforo::ok;
    double receitaYtd = 0;
    double ebitdaYtd = 0;
    double lucroYtd = 0;
    double caixa = 0;

    friend bool operator==(const DiagnosticoMesScore &, const DiagnosticoMesScore &) = default;
};

} // namespace folvarin
