#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

/// The characters "0" to "9" of a text, in order.
QString SomenteDigitos(const QString& texto);

/// The generic scale routine: cuts frames out of a network scale's stream and turns one frame
/// into a weight and a stability flag. Everything a scale model needs lives in its settings.
/// One object per reading thread, used only by that thread.
class TBalanca {
public:
    TBalanca();

    /// Processes one frame (a variant holding its text); afterwards Peso(), PesoEstavel() and
    /// StringProcessada() describe the result. A rejected frame restores the previous reading.
    void processarString(const QVariant& stringBalanca);
    /// Appends what was just received to the stream buffer and returns the next complete frame
    /// (the characters after the start character), or the empty text.
    QString geraStringLeitura(const QString& str);

    qint16 PosicaoCaracterEstabilizacao() const { return FPosicaoCaracterEstabilizacao; }
    void setPosicaoCaracterEstabilizacao(qint16 valor) { FPosicaoCaracterEstabilizacao = valor; }
    QString CaracterPesoEstavel() const { return FCaracterPesoEstavel; }
    void setCaracterPesoEstavel(const QString& valor) { FCaracterPesoEstavel = valor; }
    qint16 PosicaoInicioPeso() const { return FPosicaoInicioPeso; }
    void setPosicaoInicioPeso(qint16 valor) { FPosicaoInicioPeso = valor; }
    qint16 TamanhoPeso() const { return FTamanhoPeso; }
    void setTamanhoPeso(qint16 valor) { FTamanhoPeso = valor; }
    qint16 CasasDecimaisPeso() const { return FCasasDecimaisPeso; }
    void setCasasDecimaisPeso(qint16 valor) { FCasasDecimaisPeso = valor; }
    qint16 UtilizaEstabilizacaoBalanca() const { return FUtilizaEstabilizacaoBalanca; }
    void setUtilizaEstabilizacaoBalanca(qint16 valor) { FUtilizaEstabilizacaoBalanca = valor; }
    qint16 QuantidadeVerificacoesPeso() const { return FQuantidadeVerificacoesPeso; }
    void setQuantidadeVerificacoesPeso(qint16 valor) { FQuantidadeVerificacoesPeso = valor; }
    double Peso() const { return FPeso; }
    bool PesoEstavel() const { return FPesoEstavel; }
    bool StringProcessada() const { return FStringProcessada; }
    void setStringProcessada(bool valor) { FStringProcessada = valor; }
    bool UtilizaProtocoloPrt1() const { return FUtilizaProtocoloPrt1; }
    void setUtilizaProtocoloPrt1(bool valor) { FUtilizaProtocoloPrt1 = valor; }
    qint16 ProtocoloCapturaPeso() const { return FProtocoloCapturaPeso; }
    void setProtocoloCapturaPeso(qint16 valor) { FProtocoloCapturaPeso = valor; }
    qint32 CaracterInicioString() const { return FCaracterInicioString; }
    void setCaracterInicioString(qint32 valor) { FCaracterInicioString = valor; }
    QDateTime UltimaLeituraBalanca() const { return FUltimaLeituraBalanca; }
    void setUltimaLeituraBalanca(const QDateTime& valor) { FUltimaLeituraBalanca = valor; }
    qint16 TamanhoBuffer() const { return FTamanhoBuffer; }
    void setTamanhoBuffer(qint16 valor) { FTamanhoBuffer = valor; }
    qint16 FormaEnvioPeso() const { return FFormaEnvioPeso; }
    void setFormaEnvioPeso(qint16 valor) { FFormaEnvioPeso = valor; }
    qint16 PosicaoInicioIndicadorPesagem() const { return FPosicaoInicioIndicadorPesagem; }
    void setPosicaoInicioIndicadorPesagem(qint16 valor) { FPosicaoInicioIndicadorPesagem = valor; }
    qint16 TamanhoIndicadorPesagem() const { return FTamanhoIndicadorPesagem; }
    void setTamanhoIndicadorPesagem(qint16 valor) { FTamanhoIndicadorPesagem = valor; }

    /// Characters received but not yet cut into frames (read-only, for inspection).
    const QString& StringSerial() const { return FStringSerial; }
    /// Forgets the characters not yet cut into frames.
    void LimparStringSerial() { FStringSerial.clear(); }
    /// A new box on the scale: no weight of the one before stands for a frame that gives none.
    void NovaPesagem();

    qint32 QuantidadeVezesPesoVerificado = 0;
    qint32 QuantidadeChecagemPeso = 0;
    double vSeqPesagemAnterior = 0;

private:
    QString CaracterEstabilizacao(const QString& stringBalanca) const;
    double FatorDecimal() const;
    double PesoDaString(const QString& stringBalanca) const;
    double SequenciaPesagem(const QString& stringBalanca);
    double PesoProtocoloCaptura(const QString& stringBalanca);
    void restaurar();

    qint16 FPosicaoCaracterEstabilizacao = 0;
    QString FCaracterPesoEstavel;
    qint16 FPosicaoInicioPeso = 0;
    qint16 FTamanhoPeso = 0;
    qint16 FCasasDecimaisPeso = 0;
    qint16 FUtilizaEstabilizacaoBalanca = 0;
    qint16 FQuantidadeVerificacoesPeso = 0;
    double FPesoAnterior = 0;
    double FPesoAnteriorChecagem = 0;
    double FPeso = 0;
    bool FPesoEstavel = false;
    bool FStringProcessada = false;
    bool FPesoEstavelAnterior = false;
    bool FUtilizaProtocoloPrt1 = false;
    qint16 FProtocoloCapturaPeso = 0;
    QString FStringSerial;
    qint32 FCaracterInicioString = 0;
    QDateTime FUltimaLeituraBalanca;
    qint16 FTamanhoBuffer = 0;
    qint16 FFormaEnvioPeso = 0;
    qint16 FPosicaoInicioIndicadorPesagem = 0;
    qint16 FTamanhoIndicadorPesagem = 0;
};
