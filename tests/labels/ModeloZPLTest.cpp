// Filling ZPL templates: values are field data, never printer commands, and print as they are.
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "labels/ModeloZPL.h"

namespace {

/// The text of a field's data as the printer prints it: escapes of the field's ^FH indicator
/// (null: none) turned into their bytes.
QString decodificar(const QString& dados, QChar indicador) {
    // Works on bytes because an escape stands for one UTF-8 byte, so _C3_A7 is a single ç once
    // both are decoded. An indicator without two hex digits after it is copied as it is.
    const QByteArray u = dados.toUtf8();
    if (indicador.isNull()) return dados;
    const QByteArray ind = QString(indicador).toUtf8();
    QByteArray bytes;
    for (qsizetype i = 0; i < u.size();) {
        if (u.mid(i, ind.size()) == ind && i + ind.size() + 2 <= u.size()) {
            bool ok = false;
            const int b = u.mid(i + ind.size(), 2).toInt(&ok, 16);
            if (ok) {
                bytes.append(char(b));
                i += ind.size() + 2;
                continue;
            }
        }
        bytes.append(u.at(i++));
    }
    return QString::fromUtf8(bytes);
}

/// What a ZPL printer reads in a label: its commands in order ("^FO", "~JA", ...) and the printed
/// text of each field.
struct Leitura {
    QStringList comandos;
    QStringList campos;
};

// Cuts the text at ^ and ~ into a three-character command and its parameters up to the next sign.
// A sign that slips out of a value unescaped therefore shows up as a command of its own and cuts
// its field short, which is what the test looks for.
Leitura lerZpl(const QString& zpl) {
    Leitura r;
    QChar indicador;
    qsizetype i = 0;
    while (i < zpl.size()) {
        if (zpl.at(i) != u'^' && zpl.at(i) != u'~') {
            ++i;
            continue;
        }
        const QString nome = zpl.mid(i, 3).toUpper();
        // Can lie past the end when a sign stands in the last two places; mid() clips there and
        // the loop then stops.
        qsizetype fim = i + 3;
        while (fim < zpl.size() && zpl.at(fim) != u'^' && zpl.at(fim) != u'~') ++fim;
        const QString parametros = zpl.mid(i + 3, fim - i - 3);
        r.comandos << nome;
        if (nome == u"^FH") {
            // A ^FH without a parameter means the underscore.
            indicador = parametros.isEmpty() ? QChar(u'_') : parametros.at(0);
        } else if (nome == u"^FD" || nome == u"^FV") {
            r.campos << decodificar(parametros, indicador);
        } else if (nome == u"^FS") {
            // The indicator holds for one field, so the end of the field drops it.
            indicador = QChar();
        }
        i = fim;
    }
    return r;
}

// Filling may add a ^FH of its own, so command lists are compared without it.
QStringList semFH(QStringList comandos) {
    comandos.removeAll(QStringLiteral("^FH"));
    return comandos;
}

TEST(ModeloZPLTest, ValoresSaoDadosDeCampo) {
    struct Caso {
        const char* nome;
        QString modelo;
        std::vector<std::pair<QString, QString>> valores;  // marker, value
        QString esperado;
        QStringList impresso;  // the fields' printed text
    };
    // ^, ~ and _ are written as 5E, 7E and 5F after the indicator, and ^FH is put in when a value
    // holds ^ or ~, so LOTE_1 stays plain. Once it is put in, an underscore in the template's own
    // text has to be escaped too: Lote_A becomes Lote_5FA. Under a ^FH the template already has,
    // its escapes stay and the value uses the same indicator. Outside a field there is no escape,
    // so ^ and ~ are dropped.
    const std::vector<Caso> casos = {
        {"comandos na descrição",
         "^XA^CI28^FO40,40^FD<<DESCRICAO>>^FS^XZ",
         {{"<<DESCRICAO>>", "Picanha ^XZ~JA"}},
         "^XA^CI28^FO40,40^FH^FDPicanha _5EXZ_7EJA^FS^XZ",
         {"Picanha ^XZ~JA"}},
        {"texto comum fica igual",
         "^XA^FO40,40^FD<<DESCRICAO>>^FS^XZ",
         {{"<<DESCRICAO>>", "Picanha bovina açaí"}},
         "^XA^FO40,40^FDPicanha bovina açaí^FS^XZ",
         {"Picanha bovina açaí"}},
        {"sublinhado sem ^FH fica igual", "^FO1,1^FD<<X>>^FS", {{"<<X>>", "LOTE_1"}}, "^FO1,1^FDLOTE_1^FS", {"LOTE_1"}},
        {"^FH novo escapa o sublinhado do modelo e do valor",
         "^FO1,1^FDLote_A <<X>> <<Y>>^FS",
         {{"<<X>>", "1^2"}, {"<<Y>>", "b_c"}},
         "^FO1,1^FH^FDLote_5FA 1_5E2 b_5Fc^FS",
         {"Lote_A 1^2 b_c"}},
        {"^FH do modelo: suas sequências ficam, o valor é escapado",
         "^FO1,1^FH^FDPre_C3_A7o <<X>>^FS",
         {{"<<X>>", "a_b~c"}},
         "^FO1,1^FH^FDPre_C3_A7o a_5Fb_7Ec^FS",
         {"Preço a_b~c"}},
        {"^FH com outro indicador",
         "^FO1,1^FH\\^FD<<X>>\\5F^FS",
         {{"<<X>>", "x\\y^z_w"}},
         "^FO1,1^FH\\^FDx\\5Cy\\5Ez_w\\5F^FS",
         {"x\\y^z_w_"}},
        {"código de barras",
         "^FO1,1^BY3^BCN,150,Y,N,N^FD<<CAIXA>>^FS",
         {{"<<CAIXA>>", "123~JA"}},
         "^FO1,1^BY3^BCN,150,Y,N,N^FH^FD123_7EJA^FS",
         {"123~JA"}},
        {"^FV", "^FO1,1^FV<<X>>^FS", {{"<<X>>", "~"}}, "^FO1,1^FH^FV_7E^FS", {"~"}},
        {"comandos em minúsculas", "^fo1,1^fd<<X>>^fs", {{"<<X>>", "^"}}, "^fo1,1^FH^fd_5E^fs", {"^"}},
        {"o ^FH de um campo não vale para o seguinte",
         "^FO1,1^FH^FD_41^FS^FO2,2^FD<<X>>^FS",
         {{"<<X>>", "a^"}},
         "^FO1,1^FH^FD_41^FS^FO2,2^FH^FDa_5E^FS",
         {"A", "a^"}},
        {"fora de um campo o valor perde ^ e ~",
         "^XA^PQ<<QTD>>^FO10,10^FDok^FS^XZ",
         {{"<<QTD>>", "2^XZ~JA"}},
         "^XA^PQ2XZJA^FO10,10^FDok^FS^XZ",
         {"ok"}},
        {"um valor não é preenchido de novo",
         "^FO1,1^FD<<A>>^FS",
         {{"<<A>>", "<<B>>"}, {"<<B>>", "^XZ"}},
         "^FO1,1^FD<<B>>^FS",
         {"<<B>>"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ModeloZPL modelo(c.modelo);
        // The same template filled with a harmless x, to show which commands it has by itself.
        QString comX = c.modelo;
        for (const auto& [marcador, valor] : c.valores) {
            // The check comes before each filling: once <<A>> has become <<B>>, that text belongs
            // to a value, so <<B>> is not found and its ^XZ stays out.
            if (modelo.contem(marcador)) modelo.preencher(marcador, valor);
            comX.replace(marcador, QStringLiteral("x"));
        }
        const QString saida = modelo.texto();
        EXPECT_EQ(saida, c.esperado);
        const Leitura leitura = lerZpl(saida);
        EXPECT_EQ(leitura.campos, c.impresso);
        // No command came from a value.
        EXPECT_EQ(semFH(leitura.comandos), semFH(lerZpl(comX).comandos));
    }
}

TEST(ModeloZPLTest, MarcadoresComoOsDoModelo) {
    // The marker counts when the template's own text holds it in exact case; then every occurrence,
    // in any case, is replaced.
    ModeloZPL modelo(QStringLiteral("^FD<<peso>>^FS^FD<<PESO>>^FS^FD<<Nome>>^FS"));
    EXPECT_TRUE(modelo.contem(QStringLiteral("<<PESO>>")));
    EXPECT_FALSE(modelo.contem(QStringLiteral("<<NOME>>")));
    modelo.preencher(QStringLiteral("<<PESO>>"), QStringLiteral("18,5"));
    // False after the filling, as no place for the marker is left in either spelling.
    EXPECT_FALSE(modelo.contem(QStringLiteral("<<PESO>>")));
    EXPECT_EQ(modelo.texto(), QStringLiteral("^FD18,5^FS^FD18,5^FS^FD<<Nome>>^FS"));
}

}  // namespace
