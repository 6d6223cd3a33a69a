#pragma once

#include "model/cliente.h"
#include "model/timestamp.h"

#include <QList>
#include <QString>

#include <array>
#include <vector>

namespace folvarin {

// The home page's figures across all clients, for the home year and the clock's month.
class HomeFigures
{
public:
    // A client's data stage; each client has exactly one.
    enum Stage { SemAno = 0, AnoCriado, ComPessoal, Completo };

    struct Totais {
        double receita = 0;
        double custo = 0;
        double resultado = 0;
    };

    // Everything the page shows, worked out in one pass.
    struct Snapshot {
        int ano = 0;
        int mes = 1;
        int clientes = 0;
        int clientesComAno = 0;
        int clientesComPessoal = 0;
        int clientesComPressupostos = 0;
        int funcionarios = 0;
        int pressupostosItens = 0;
        std::array<int, 4> stages{}; // by Stage
        Totais mesTotais;
        QList<double> serieResultado; // months 1..12
    };

    static Snapshot compute(const std::vector<ClientePtr> &clientes, int mes, int currentYear);

    // The single rules.
    static int _latestYearAvailable(const std::vector<ClientePtr> &clientes, int currentYear);
    static int _clientesComAno(const std::vector<ClientePtr> &clientes);
    static int _clientesComPessoalAno(const std::vector<ClientePtr> &clientes, int ano);
    static int _clientesComPressupostosAno(const std::vector<ClientePtr> &clientes, int ano);
    static int _totalFuncionariosAno(const std::vector<ClientePtr> &clientes, int ano);
    static int _totalPressupostosItensAno(const std::vector<ClientePtr> &clientes, int ano);
    static Stage stageOf(const Cliente &cliente);
    static Totais _totaisMes(const std::vector<ClientePtr> &clientes, int ano, int mes);
    static QList<double> _serieResultadoAno(const std::vector<ClientePtr> &clientes, int ano);

    // "-1234,50 €"; no grouping; a negative that rounds to zero keeps its sign.
    static QString _fmtMoney(double x);
    // "2025-03-07" and "09:05:07".
    static QString clockDate(const Timestamp &t);
    static QString clockTime(const Timestamp &t);
};

} // namespace folvarin
