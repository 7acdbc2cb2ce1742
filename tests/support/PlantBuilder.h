#pragma once

#include <QDate>
#include <QString>

#include "TestDatabase.h"

/// Adds the rows a test needs to a fresh plant database, with plant-like defaults; each call
/// returns the new row's key. Keys are chosen by the caller so tests read plainly.
class PlantBuilder {
public:
    explicit PlantBuilder(TestDatabase& db) : m_db(db) {}

    struct Empresa {
        double codigo = 1;
        QString razaoSocial = QStringLiteral("Frigorífico Teste Ltda");
        double sif = 1234;
    };
    double empresa(const Empresa& e);

    /// The company's production parameters and box numbering (the station reads both).
    struct Parametros {
        double empresa = 1;
        QString horaInicioDia = QStringLiteral("05:00");
        QString formatoNumeroCaixa;
        int imprimeEmpresa = 0;
    };
    void parametros(const Parametros& p);

    struct Linha {
        double id = 1;
        double empresa = 1;
        QString descricao = QStringLiteral("Linha de teste");
        QString fornecedor = QStringLiteral("Serial");
        QString tipoProcesso = QStringLiteral("D");
        int ativa = 1;
        int automatizada = 1;
        int timeoutPesagem = 200;
        int imprimeEtiquetaErro = 0;
        QString usuario = TestDatabase::operatorUser();  ///< login linked to the line; empty: none
    };
    double linha(const Linha& l);

    struct Produto {
        double sequencial = 100;
        double codigo = 101010;
        QString descricao = QStringLiteral("Picanha bovina resfriada");
        double pesoLiquido = 18;
        double pesoBruto = 19.2;
        double pesoEmbalagem = 0.85;
        double pesoPorPeca = 0;
        int diasValidade = 30;
    };
    double produto(const Produto& p);

    struct Ordem {
        double id = 1000;
        double empresa = 1;
        double linha = 1;
        QDate programacao{};  ///< null: a generic order
        int prioridade = 1;
        QString situacao = QStringLiteral("A");
    };
    double ordem(const Ordem& o);

    struct Item {
        double id = 10000;
        double ordem = 1000;
        double produto = 100;
        QString situacao = QStringLiteral("A");
        double quantidadeProduzir = 1000;
        int prioridade = 1;
    };
    double item(const Item& i);

    struct PreEtiqueta {
        double id = 1000000001;
        double linha = 1;
        double produto = 100;
        QString amostra = QStringLiteral("N");
    };
    double preEtiqueta(const PreEtiqueta& p);

    /// A slaughter destination with its separation-lot and sample settings.
    struct Destino {
        double id = 1;
        QString descricao = QStringLiteral("Exportação");
        int separacaoLote = 1;
        double maximoKgLote = 100;
        QString formatacao{};    ///< empty: none
        double tempoParada = 1;  ///< days
        int coleta = 0;          ///< utiliza_coleta_lote
        int primeira = 0;
        int ultima = 0;
        int aleatoria = 0;
        int caixasColeta = 0;
        int controlePorOp = 0;
    };
    double destino(const Destino& d);

    /// A sales order of the company for the destination.
    double ordemVenda(double id, double destino, double empresa = 1);

    /// A workstation's parameters: the serial reader and one default scale item.
    struct Estacao {
        double id = 1;
        double empresa = 1;
        QString nome = QStringLiteral("ESTACAO01");
        QString portaLeitor{};
        QString inicioLeitor = QString(QChar(2));
        QString fimLeitor = QString(QChar(13));
        QString portaImpressora = QStringLiteral("127.0.0.1:9100");
        double item = 101;
        QString comunicacao = QStringLiteral("S");  ///< S serial scale, I network scale
        QString portaBalanca{};
        QString ip{};
        int ipPorta = 0;
        int detectarPorta = 0;
        int terminalSemPortaSerial = 0;
    };
    void estacao(const Estacao& e);

private:
    TestDatabase& m_db;
};
