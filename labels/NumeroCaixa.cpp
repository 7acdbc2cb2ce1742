/*
 * Reads a production line's factory code and makes new box numbers from a database sequence. The
 * caller passes the code on to NovoNumeroCaixa, which looks up the line's company, then that
 * company's number settings, then takes the next value. Both functions catch every exception, so a
 * failure shows only in the result and its cause is lost.
 */
#include "NumeroCaixa.h"

#include "database/U_BancoDados.h"
#include "platform/Formats.h"
#include "platform/db/Query.h"

bool CodigoFabricaLinha(const QString& banco, double idLinhaProducao, QString& codigoFabrica) {
    try {
        db::Query q(banco);
        q.setSql(QStringLiteral("select lp.codigo_fabrica from korva_pcp.linha_producao lp "
                                "where lp.id_linha_producao = :id_linha_producao"));
        q.paramByName(QStringLiteral("id_linha_producao")).setReal(idLinhaProducao);
        q.openRemembered();
        // Assigned last, so an exception in the query leaves the caller's text as it was.
        codigoFabrica = q.fieldByName(QStringLiteral("codigo_fabrica")).asString();
        return true;
    } catch (...) {
        return false;
    }
}

QString NovoNumeroCaixa(const QString& banco, double idLinhaProducao, const QString& codigoFabrica) {
    try {
        const QVariant empresa = BuscaValorConfiguracao(QStringLiteral("KORVA_PCP.LINHA_PRODUCAO"),
                                                        QStringLiteral("CODIGO_EMPRESA"),
                                                        QStringLiteral("ID_LINHA_PRODUCAO"), idLinhaProducao);
        db::Query numeracao(banco);
        numeracao.setSql({QStringLiteral("select p.*, e.sif, p.imprime_empresa"),
                          QStringLiteral("  from korva_pcp.parametro_numero_etiqueta p, korva_fis.empresa e"),
                          QStringLiteral(" where p.codigo_empresa = e.codigo_empresa"),
                          QStringLiteral("   and e.codigo_empresa = :codigo_empresa")});
        numeracao.paramByName(QStringLiteral("codigo_empresa")).setReal(empresa.toDouble());
        numeracao.openRemembered();
        // Taken after the settings have been read, so a failure there uses up no number. A failure
        // from here on does, and leaves a gap in the numbering.
        const double valor = ProximoValorSequencia(QStringLiteral("KORVA_PCP.SQ_NUMERO_CAIXA"));
        const QString formato = numeracao.fieldByName(QStringLiteral("formato_numero_caixa")).asString();
        QString numero = FormatarNumero(valor, formato.isEmpty() ? QStringLiteral("00000000") : formato);
        if (numeracao.fieldByName(QStringLiteral("imprime_empresa")).asInteger() == 1) {
            double fabrica = 0;
            // A code that is no number gives no box number at all, not one without its factory
            // part. When the company doesn't print it, the code is not looked at.
            if (!TextoParaDouble(codigoFabrica, fabrica)) return QString();
            numero += FormatarNumero(fabrica, QStringLiteral("000"));
        }
        return numero;
    } catch (...) {
        return QString();
    }
}
