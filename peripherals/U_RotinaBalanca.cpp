#include "U_RotinaBalanca.h"

#include <cmath>

#include "platform/Formats.h"

namespace {

// A reading that cannot be completed; the caller falls back to the previous reading.
struct ErroLeitura {};

// Stream frames longer than this are never kept whole: the buffer is cut back to it after each cut.
constexpr qsizetype LimiteStringSerial = 200;

// The frame without carriage returns and line feeds: scales end their frames with either.
QString limpa(const QString& texto) {
    QString s = texto;
    s.remove(u'\r');
    s.remove(u'\n');
    return s;
}

// At most n characters from the 1-based position p; a p of 0 or less counts as 1.
QString fatia(const QString& texto, qsizetype p, qsizetype n) {
    if (p < 1) p = 1;
    if (n <= 0 || p > texto.size()) return {};
    return texto.mid(p - 1, n);
}

void removePrimeiro(QString& texto, QChar c) {
    const qsizetype i = texto.indexOf(c);
    if (i >= 0) texto.remove(i, 1);
}

// Digits and blanks with at most one further period: a sign or a letter fails the field.
bool campoNumerico(const QString& campo) {
    QString t = campo;
    removePrimeiro(t, u'.');
    t.remove(u' ');
    return SomenteDigitos(campo) == t;
}

// The counters wrap like the 32-bit integers they stand for instead of overflowing.
void incrementa(qint32& contador) {
    contador = static_cast<qint32>(static_cast<quint32>(contador) + 1u);
}

}  // namespace

QString SomenteDigitos(const QString& texto) {
    QString digitos;
    digitos.reserve(texto.size());
    for (QChar c : texto) {
        if (c >= u'0' && c <= u'9') digitos.append(c);
    }
    return digitos;
}

TBalanca::TBalanca() = default;

void TBalanca::NovaPesagem() {
    FPeso = FPesoAnterior = FPesoAnteriorChecagem = 0;
    FPesoEstavel = FPesoEstavelAnterior = false;
    QuantidadeVezesPesoVerificado = 0;
    QuantidadeChecagemPeso = 0;
}

void TBalanca::restaurar() {
    FPeso = FPesoAnterior;
    FPesoEstavel = FPesoEstavelAnterior;
}

QString TBalanca::CaracterEstabilizacao(const QString& stringBalanca) const {
    return fatia(limpa(stringBalanca), FPosicaoCaracterEstabilizacao, 1);
}

double TBalanca::FatorDecimal() const {
    return std::pow(10.0, FCasasDecimaisPeso);
}

double TBalanca::PesoDaString(const QString& stringBalanca) const {
    QString campo = fatia(limpa(stringBalanca), FPosicaoInicioPeso, FTamanhoPeso);
    removePrimeiro(campo, u',');
    removePrimeiro(campo, u'.');
    double valor = 0;
    if (!campoNumerico(campo) || !TextoParaDouble(campo, valor)) return FPesoAnterior;
    // Decimal counts far outside a scale's range give no usable factor.
    const double fator = FatorDecimal();
    if (!std::isfinite(fator) || fator == 0) throw ErroLeitura();
    const double peso = valor / fator;
    if (!std::isfinite(peso)) throw ErroLeitura();
    return peso;
}

double TBalanca::SequenciaPesagem(const QString& stringBalanca) {
    const QString limpo = limpa(stringBalanca);
    const QString resto = fatia(limpo, FPosicaoInicioIndicadorPesagem, limpo.size());
    // The sequence number ends at its first blank and the weight starts right after it.
    FTamanhoIndicadorPesagem = static_cast<qint16>(resto.indexOf(u' ') + 1);
    FPosicaoInicioPeso = static_cast<qint16>(FPosicaoInicioIndicadorPesagem + FTamanhoIndicadorPesagem);
    QString campo = fatia(limpo, FPosicaoInicioIndicadorPesagem, FTamanhoIndicadorPesagem);
    removePrimeiro(campo, u',');
    removePrimeiro(campo, u'.');
    double sequencia = 0;
    if (!campoNumerico(campo) || !TextoParaDouble(campo, sequencia)) return vSeqPesagemAnterior;
    return sequencia;
}

double TBalanca::PesoProtocoloCaptura(const QString& stringBalanca) {
    QString s = limpa(stringBalanca);
    removePrimeiro(s, u'[');
    removePrimeiro(s, u']');
    s.replace(u'.', formatSettings().decimalSeparator);
    if (s.isEmpty()) throw ErroLeitura();
    // A leading "U" marks a reading still in motion.
    const QChar primeiro = s.front();
    FPesoEstavel = primeiro == u'-' || (primeiro >= u'0' && primeiro <= u'9');
    if (primeiro == u'U') s.remove(0, 1);
    double x = 0;
    if (!TextoParaDouble(s, x)) return FPesoAnterior;
    if (x == FPesoAnterior)
        incrementa(QuantidadeVezesPesoVerificado);
    else
        QuantidadeVezesPesoVerificado = 0;
    if (FUtilizaEstabilizacaoBalanca == 0 && QuantidadeVezesPesoVerificado < FQuantidadeVerificacoesPeso)
        FPesoEstavel = false;
    if (FQuantidadeVerificacoesPeso == 0 && FUtilizaEstabilizacaoBalanca == 0) FPesoEstavel = false;
    FPesoAnterior = FPeso;
    return x;
}

void TBalanca::processarString(const QVariant& stringBalanca) {
    FStringProcessada = false;
    try {
        const QString s = stringBalanca.toString();
        if (FTamanhoBuffer > 0 && s.size() != FTamanhoBuffer) {
            restaurar();
            return;
        }

        if (FFormaEnvioPeso == 1) {
            const double sequencia = SequenciaPesagem(s);
            if (sequencia != vSeqPesagemAnterior) {
                // A new weighing begins: its first frame only announces it.
                FPesoAnterior = FPeso;
                FPesoEstavel = true;
                FPeso = 0;
                QuantidadeVezesPesoVerificado = 0;
                FStringProcessada = true;
                vSeqPesagemAnterior = sequencia;
                return;
            }
        }

        if (FProtocoloCapturaPeso == 2) {
            QString copia = s;
            removePrimeiro(copia, u'[');
            removePrimeiro(copia, u']');
            if (copia.contains(u'[') || copia.contains(u']')) {
                restaurar();
                return;
            }
            removePrimeiro(copia, u'.');
            if (copia.contains(u'.') || copia.indexOf(u'U', 1) >= 0) {
                restaurar();
                return;
            }
            removePrimeiro(copia, u'U');
            if (copia.contains(u'U')) {
                restaurar();
                return;
            }
            FStringProcessada = true;
            FPeso = PesoProtocoloCaptura(s);
        } else {
            FPeso = PesoDaString(s);
            if (FPeso == FPesoAnterior)
                incrementa(QuantidadeVezesPesoVerificado);
            else
                QuantidadeVezesPesoVerificado = 0;

            if (FFormaEnvioPeso == 1)
                FPesoEstavel = true;
            else if (FUtilizaEstabilizacaoBalanca == 1 && CaracterEstabilizacao(s) == FCaracterPesoEstavel)
                FPesoEstavel = true;
            else if (FUtilizaEstabilizacaoBalanca == 0 && QuantidadeVezesPesoVerificado >= FQuantidadeVerificacoesPeso)
                FPesoEstavel = true;
            else
                FPesoEstavel = false;
            if (FQuantidadeVerificacoesPeso == 0 && FUtilizaEstabilizacaoBalanca == 0) FPesoEstavel = false;
            if (FUtilizaProtocoloPrt1) FPesoEstavel = true;

            FPesoAnterior = FPeso;
            FPesoEstavelAnterior = FPesoEstavel;
        }

        if (FProtocoloCapturaPeso == 2) {
            // The capture protocol only gives a weight after the same value came three times in a row.
            if (FPeso == FPesoAnteriorChecagem)
                incrementa(QuantidadeChecagemPeso);
            else
                QuantidadeChecagemPeso = 0;
            FPesoAnteriorChecagem = FPeso;
            if (QuantidadeChecagemPeso >= 2) {
                FStringProcessada = true;
            } else {
                FPeso = FPesoAnterior;
                FPesoEstavelAnterior = FPesoEstavel;
                FStringProcessada = false;
            }
        } else {
            FStringProcessada = true;
        }
    } catch (...) {
        restaurar();
    }
}

QString TBalanca::geraStringLeitura(const QString& str) {
    try {
        const qsizetype n = FTamanhoBuffer == 0 ? 25 : FTamanhoBuffer;
        FStringSerial += str;
        if (FStringSerial.size() < n) return {};

        QString quadro;
        qsizetype inicio = 0;  // 1-based position of the start character
        for (qsizetype i = 0; i < FStringSerial.size(); ++i) {
            if (FStringSerial.at(i).unicode() == FCaracterInicioString) {
                inicio = i + 1;
                break;
            }
        }
        if (inicio > 0) {
            const QString corte = fatia(FStringSerial, inicio + 1, n);
            if (corte.size() == n) {
                quadro = corte;
                FStringSerial.remove(0, inicio + n);
            } else {
                // Incomplete frame: drop what precedes it and wait for the rest.
                FStringSerial.remove(0, inicio - 1);
            }
        }
        if (FStringSerial.size() > LimiteStringSerial)
            FStringSerial.remove(0, FStringSerial.size() - LimiteStringSerial);
        return quadro;
    } catch (...) {
        FStringSerial.clear();
        return {};
    }
}
