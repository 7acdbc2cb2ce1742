#pragma once

#include <QDateTime>
#include <QString>

/// Balance of a traced reception item: what was received and what was already produced from it.
struct TRastreioOrigem {
    double idOrdemRecebimento = 0;
    QDateTime dataRecebimento;
    double idRastreioOrigem = 0;
    double pesoRecepcionado = 0;
    double pesoProduzido = 0;
    double saldoProduzir = 0;
    QString unidadeMedida;
};

/// The balance of the traced reception item, on the shared connection. Without lots of the item
/// every number is 0, the date null and the unit empty. Database errors propagate.
TRastreioOrigem ConsultarRastreioOrigem(double idRastreioOrigem);
