#include "QuadroCaixa.h"

#include <cmath>

#include "platform/Formats.h"

namespace quadro {

QString posicoes(const QString& texto, int inicio, int fim) {
    return texto.mid(inicio - 1, fim - inicio + 1);
}

QString numeroSimples(const QString& texto) {
    double v = 0;
    if (!TextoParaDouble(texto, v)) return QString();
    return DoubleParaTexto(v);
}

QString completarZeros(const QString& texto, int tamanho) {
    return texto.size() >= tamanho ? texto : QString(tamanho - texto.size(), u'0') + texto;
}

Aplipack comporAplipack(const QString& mensagem) {
    const QString caixa = posicoes(mensagem, 3, 9);
    QString campoPeso = posicoes(mensagem, 21, 25);
    const qsizetype ponto = campoPeso.indexOf(u'.');
    if (ponto >= 0) campoPeso[ponto] = u',';
    double peso = 0;
    // A weight field that is no number counts as missing, and so does one whose grams overflow
    // ("9e305"): they would be written "inf". So does one cut short (a message that arrived in two
    // pieces), which would weigh the box wrong.
    const bool numero =
        campoPeso.size() == 5 && TextoParaDouble(campoPeso, peso) && std::isfinite(peso * 1000);
    const QString gramas = numero ? DoubleParaTexto(peso * 1000) : QString();
    if (caixa.isEmpty() || caixa == u"000000") return {mensagem, 1};
    if (gramas.isEmpty() || campoPeso == u"00000" || campoPeso == u"000000") return {mensagem, 2};
    const QString produto = numeroSimples(posicoes(mensagem, 11, 16));
    return {completarZeros(produto, 9) + completarZeros(caixa, 10) + QStringLiteral("R") + QStringLiteral("1") +
                posicoes(mensagem, 17, 19) + QStringLiteral("%") + gramas + QStringLiteral("g"),
            0};
}

int erroTorfresma(const QString& quadro) {
    // No valid frame is that long: it is recorded as a failed box and the line goes on.
    return quadro.size() > kTamanhoMaximo ? 19 : 0;
}

bool caractereAsuan(const QString& valor, QString& caractere) {
    caractere.clear();
    if (valor.isEmpty()) return true;
    bool numero = false;
    const int codigo = valor.toInt(&numero);
    if (!numero || codigo < 0 || codigo > 0xFFFF) return false;
    // A register holding 0 carries no character: the frame is shorter than the 32 tags.
    if (codigo != 0) caractere = QChar(char16_t(codigo));
    return true;
}

bool comporAsuan(const QStringList& valores, QString& quadro, int& tagInvalida) {
    quadro.clear();
    for (qsizetype i = 0; i < valores.size(); ++i) {
        QString caractere;
        if (!caractereAsuan(valores.at(i), caractere)) {
            tagInvalida = int(i);
            return false;
        }
        quadro += caractere;
    }
    return true;
}

Campos separarCampos(const QString& quadro, bool pecasObrigatorias) {
    Campos c;
    c.codigoProduto = numeroSimples(posicoes(quadro, 1, 9));
    c.produtoValido = !c.codigoProduto.isEmpty() && c.codigoProduto != u"0";
    c.numeroCaixa = posicoes(quadro, 10, 19);
    c.caixaValida = !c.numeroCaixa.isEmpty() && c.numeroCaixa != u"0000000000";
    c.temperatura = posicoes(quadro, 20, 20);
    c.tipoLinha = posicoes(quadro, 21, 21);
    c.peso = quadro.mid(25);
    c.peso.remove(c.peso.indexOf(u'g'), c.peso.contains(u'g') ? 1 : 0);
    double gramas = 0;
    if (TextoParaDouble(c.peso, gramas)) c.pesoKg = gramas / 1000;
    c.pesoValido = c.pesoKg > 0;
    c.pecas = posicoes(quadro, 23, 24);
    c.pecasLidas = !c.pecas.isEmpty() && c.pecas != u"00";
    if (!c.produtoValido || !c.caixaValida) {
        c.erro = 1;
    } else if (!c.pesoValido) {
        c.erro = 2;
    } else if (pecasObrigatorias && !c.pecasLidas) {
        c.erro = 10;
    }
    return c;
}

}  // namespace quadro
