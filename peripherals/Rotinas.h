#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include "platform/Text.h"

class QObject;
class TComPort;
class TComDataPacket;
class TClientSocket;

/// Parity of a peripheral's serial line.
enum TParidadePeriferico : quint8 { ppNenhum = 0, ppPar = 1, ppImpar = 2, ppMarca = 3, ppEspaco = 4 };
/// Flow control of a peripheral's serial line.
enum TControleFluxo : quint8 { cfNenhum = 0, cfHardware = 1, cfSoftware = 2 };

/// A workstation's scale, reader, classifier and printer-port parameters: one scale item's
/// settings over the station's and the model's. The values below are the reset values.
struct TParametrizacaoPeriferico {
    bool Parametrizado = false;
    bool ArmazenaBuffer = false;
    QString Balanca;
    QString TipoRotinaBalanca;
    QString PortaComunicacao;
    int TempoEspera = 0;
    QString CaracterEstab;
    QString CaracterOsc;
    QString MascaraStringPeso;
    int UtilizaEstabilizacaoBalanca = 1;
    int UtilizaEstabilizacaoBalancao = 1;
    int TamanhoBuffer = 0;
    int TamanhoString = 0;
    int NumeroDecimais = 0;
    int CaracterInicio = 0;
    int CaracterFim = 0;
    int PosicoesInicioPeso = 0;
    int PosicoesInicioEstab = 0;
    int QuantidadeVerificacaoPeso = 0;
    double VariacaoVerificacaoPeso = 0;
    int BitsSegundos = 0;
    int BitsDados = 0;
    double BitsParada = 0;
    TParidadePeriferico Paridade = ppNenhum;
    TControleFluxo ControleFluxo = cfNenhum;
    int IntervaloPeso = 0;
    QString PortaComunicacaoLeitor;
    QString TipoLeitor;
    QString StringInicioLeitor;
    QString StringFimLeitor;
    int BitsSegundosLeitor = 0;
    int BitsDadosLeitor = 0;
    double BitsParadaLeitor = 0;
    TParidadePeriferico ParidadeLeitor = ppNenhum;
    TControleFluxo ControleFluxoLeitor = cfNenhum;
    int EnviarFeedBackLeitorSerial = 0;
    int FormaEnvioPeso = 0;
    int PosicaoInicioIndicadorPesagem = 0;
    int TamanhoIndicadorPesagem = 0;
    int AtivaLeitor2 = 0;
    QString PortaComunicacaoLeitor2;
    QString TipoLeitor2;
    QString StringInicioLeitor2;
    QString StringFimLeitor2;
    int BitsSegundosLeitor2 = 0;
    int BitsDadosLeitor2 = 0;
    double BitsParadaLeitor2 = 0;
    TParidadePeriferico ParidadeLeitor2 = ppNenhum;
    TControleFluxo ControleFluxoLeitor2 = cfNenhum;
    int EnviarFeedBackLeitorSerial2 = 0;
    QString PortaComunicacaoLeitorPH;
    QString TipoLeitorPH;
    int BitsSegundosLeitorPH = 0;
    int BitsDadosLeitorPH = 0;
    double BitsParadaLeitorPH = 0;
    TParidadePeriferico ParidadeLeitorPH = ppNenhum;
    TControleFluxo ControleFluxoLeitorPH = cfNenhum;
    int TerminalPossuiLeitorPH = 0;
    QString StringInicioLeitorPH;
    QString StringFimLeitorPH;
    int TamanhoMedicaoPH = 0;
    int PosicaoInicioMedicaoPH = 0;
    int NumeroDecimaisMedicaoPH = 0;
    bool UsaSpoolImpressaoEtiqueta = false;
    int TerminalSemPortaSerial = 0;
    int utilizaRFID = 0;
    bool EquipClasConfirmacaoAuto = false;
    QString EquipClasCarcIniStr;
    QString EquipClasCarcFimStr;
    QString EquipClasPortaComunicacao;
    int EquipClasBitsSegundos = 0;
    int EquipClasBitsDados = 0;
    double EquipClasBitsParada = 0;
    TParidadePeriferico EquipClasParidade = ppNenhum;
    TControleFluxo EquipClasControleFluxo = cfNenhum;
    qint16 PosicaoInicialToucinho = 0;
    qint16 TamanhoToucinho = 0;
    qint16 PosicaoInicialLombo = 0;
    qint16 TamanhoLombo = 0;
    qint16 PosicaoCarneMagra = 0;
    qint16 TamanhoCarneMagra = 0;
    qint16 ComandoLeituraPrix = 0;
    qint16 protocoloBalancaPrix = 0;
    qint16 trocarProdBalancaZerada = 0;
    qint16 protocoloCapturaPeso = 0;
    QString portaImpressora1;
    QString portaImpressora2;
    QString balancaComunicacao;
    QString balancaIP;
    qint16 balancaIpPorta = 0;
    qint16 terminalDIF = 0;
    qint16 detectar_porta_serial = 0;
    QVariant id_parametro_balanca_item = 0;
    QVariant id_parametro_balanca = 0;};

/// "NENHUM", "PAR", "ÍMPAR", "MARCA" after upper-casing; anything else is space parity.
TParidadePeriferico ParidadeDeTexto(const QString& texto);
/// "NENHUM", "HARDWARE", "SOFTWARE" after upper-casing; anything else leaves `atual`.
TControleFluxo ControleFluxoDeTexto(const QString& texto, TControleFluxo atual = cfNenhum);

/// The ROTINASBALANCA statement: a workstation's scale and reader parameters, each scale item's
/// settings over the station's and the model's. Binds NOME_ESTACAO and CODIGO_EMPRESA; the caller
/// adds the condition that picks the scale item.
QStringList SqlRotinasBalanca();

/// Loads the parameters of one scale item of the station (0: its default scale) on "Data_Base".
void CarregaParametrizacaoPeriferico(int codigoEmpresa, const QString& nomeEstacao, int itemBalanca,
                                     TParametrizacaoPeriferico& saida);

/// The working folder of PORT.INI: the user's cache folder + "MORRIVEL/", private to the user,
/// created on every call.
QString PastaTrabalho();
/// True when the port can be opened for exclusive reading and writing.
bool PortaExiste(const QString& porta);
/// Stores a serial port's settings; an empty folder means PastaTrabalho.
void GravaConfiguracaoPorta(TComPort& porta, const QString& pasta, const QString& arquivo);
/// Closes any peripheral component that is open (serial ports store their settings first).
void FechaPeriferico(QObject* componente);
/// Opens the scale (a serial port or a network client) from the parameters.
bool AbreBalanca(QObject* componente, const TParametrizacaoPeriferico& parametros);
/// Opens the reader's port with its packet splitter.
bool AbreLeitor(TComPort& porta, TComDataPacket& pacote, const TParametrizacaoPeriferico& parametros);
/// Opens the port under the name and returns the first text it delivers, empty when none.
QString TestaPortaSerial(TComPort& porta, const QString& nomePorta);
/// Searches the numbered ports for the scale when the parameters ask for it.
void DetectaPortaBalanca(TParametrizacaoPeriferico& parametros, TComPort& porta);
/// Stores the port on which the scale item was found.
void GravaPortaSerialBalanca(const TParametrizacaoPeriferico& parametros, const QString& porta);
/// Waits for the client to connect (about 600 ms, serving events); warns when it did not.
bool ConfirmaConexao(TClientSocket& cliente);
/// Waits serving the thread's events rather than sleeping: a window opening a line stays drawn and
/// answers while its links settle.
void AguardarProcessando(int milissegundos);
/// A number from a text with the module's separators, or the default.
double TextoParaNumero(const QString& texto, double padrao);
