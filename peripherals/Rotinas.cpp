/*
 * Loads the settings of a station's scale, readers and other devices from the database and uses
 * them to open, probe and close serial ports and TCP links. CarregaParametrizacaoPeriferico fills
 * a TParametrizacaoPeriferico, which AbreBalanca and AbreLeitor apply to the port before opening
 * it. When the record has Parametrizado false, they load PORT.INI instead, the file
 * FechaPeriferico writes as it closes a connected port. A TCP scale only starts connecting in
 * AbreBalanca, so ConfirmaConexao has to follow to learn the outcome. DetectaPortaBalanca looks
 * for a scale that was moved to another port and stores the new name.
 */
#include "Rotinas.h"

// Builds the query without its last condition: the WHERE is left open so that the caller can
// append further AND lines. COALESCE(PBI.x, P.x) lets a value on the scale item override the
// station's own, so an item with BITS_SEGUNDOS 4800 wins over a station with 9600, and a null
// there falls back to 9600. The LEFT JOINs keep a station that has no scale item, with its routine
// defaulting to 'G'.
QStringList SqlRotinasBalanca() {
    return {
    QStringLiteral("SELECT /*ROTINASBALANCA*/"),
    QStringLiteral("       COALESCE(PBI.ARMAZENA_BUFFER, P.ARMAZENA_BUFFER) AS ARMAZENA_BUFFER,"),
    QStringLiteral("       COALESCE(PBI.BITS_DADOS, P.BITS_DADOS) AS BITS_DADOS,"),
    QStringLiteral("       COALESCE(PBI.BITS_PARADA, P.BITS_PARADA) AS BITS_PARADA,"),
    QStringLiteral("       COALESCE(PBI.BITS_SEGUNDOS, P.BITS_SEGUNDOS) AS BITS_SEGUNDOS,"),
    QStringLiteral("       COALESCE(PBI.CARACTER_ESTAB, P.CARACTER_ESTAB) AS CARACTER_ESTAB,"),
    QStringLiteral("       COALESCE(PBI.CARACTER_ZERADA, P.CARACTER_ZERADA) AS CARACTER_ZERADA,"),
    QStringLiteral("       COALESCE(PBI.CASAS_DECIMAIS_ARREDONDA_PESO, P.CASAS_DECIMAIS_ARREDONDA_PESO) AS CASAS_DECIMAIS_ARREDONDA_PESO,"),
    QStringLiteral("       COALESCE(PBI.CONTROLE_FLUXO, P.CONTROLE_FLUXO) AS CONTROLE_FLUXO,"),
    QStringLiteral("       COALESCE(PBI.FIM_STRING, P.FIM_STRING) AS FIM_STRING,"),
    QStringLiteral("       COALESCE(PBI.INICIO_STRING, P.INICIO_STRING) AS INICIO_STRING,"),
    QStringLiteral("       COALESCE(PBI.INTERVALO_PESO, P.INTERVALO_PESO) AS INTERVALO_PESO,"),
    QStringLiteral("       COALESCE(PBI.MASCARA_STRING_PESO, P.MASCARA_STRING_PESO) AS MASCARA_STRING_PESO,"),
    QStringLiteral("       COALESCE(PBI.NUMERO_DECIMAIS, P.NUMERO_DECIMAIS) AS NUMERO_DECIMAIS,"),
    QStringLiteral("       COALESCE(PBI.PARIDADE, P.PARIDADE) AS PARIDADE,"),
    QStringLiteral("       COALESCE(PBI.PORTA, P.PORTA) AS PORTA,"),
    QStringLiteral("       COALESCE(PBI.POSICOES_ESTAB, P.POSICOES_ESTAB) AS POSICOES_ESTAB,"),
    QStringLiteral("       COALESCE(PBI.POSICOES_PESO, P.POSICOES_PESO) AS POSICOES_PESO,"),
    QStringLiteral("       COALESCE(PBI.QUANTIDADE_VERIFICACAO_PESO, P.QUANTIDADE_VERIFICACAO_PESO) AS QUANTIDADE_VERIFICACAO_PESO,"),
    QStringLiteral("       COALESCE(PBI.SLEEP, P.SLEEP) AS SLEEP,"),
    QStringLiteral("       COALESCE(PBI.TAMANHO_STRING, P.TAMANHO_STRING) AS TAMANHO_STRING,"),
    QStringLiteral("       COALESCE(PBI.UTILIZA_ESTABILIZACAO_BALANCA, P.UTILIZA_ESTABILIZACAO_BALANCA) AS UTILIZA_ESTABILIZACAO_BALANCA,"),
    QStringLiteral("       COALESCE(PBI.VARIACAO_VERIFICACAO_PESO, P.VARIACAO_VERIFICACAO_PESO) AS VARIACAO_VERIFICACAO_PESO,"),
    QStringLiteral("       COALESCE(B.NOME_MODELO_BALANCA, P.BALANCA) AS NOME_MODELO_BALANCA,"),
    QStringLiteral("       COALESCE(B.ROTINA, 'G') AS ROTINA,"),
    QStringLiteral("       COALESCE(PBI.FORMA_ENVIO_PESO, B.FORMA_ENVIO_PESO) AS FORMA_ENVIO_PESO,"),
    QStringLiteral("       COALESCE(PBI.POSICAO_INICIO_SEQ_PESAGEM, B.POSICAO_INICIO_SEQ_PESAGEM) AS POSICAO_INICIO_SEQ_PESAGEM,"),
    QStringLiteral("       COALESCE(PBI.TAMANHO_SEQ_PESAGEM, B.TAMANHO_SEQ_PESAGEM) AS TAMANHO_SEQ_PESAGEM,"),
    QStringLiteral("       COALESCE(PBI.TAMANHO_BUFFER, 0) AS TAMANHO_BUFFER,"),
    QStringLiteral("       PBI.COMANDO_LEITURA_BALANCA,"),
    QStringLiteral("       PBI.PROTOCOLO_CAPTURA_PESO,"),
    QStringLiteral("       PBI.COMUNICACAO,"),
    QStringLiteral("       PBI.id_parametro_balanca_item,"),
    QStringLiteral("       PBI.detectar_porta_serial,"),
    QStringLiteral("       PBI.IP,"),
    QStringLiteral("       PBI.IP_PORTA,"),
    QStringLiteral("       PBI.ID_PARAMETRO_BALANCA_ITEM,"),
    QStringLiteral("       P.UTILIZA_ESTABILIZACAO_BALANCAO,"),
    QStringLiteral("       P.PORTA_LEITOR,"),
    QStringLiteral("       P.TIPO_LEITOR,"),
    QStringLiteral("       P.STRING_INICIO_LEITOR,"),
    QStringLiteral("       P.STRING_FIM_LEITOR,"),
    QStringLiteral("       P.BITS_SEGUNDOS_LEITOR,"),
    QStringLiteral("       P.BITS_DADOS_LEITOR,"),
    QStringLiteral("       P.BITS_PARADA_LEITOR,"),
    QStringLiteral("       P.USA_SPOOL_IMPRESSAO_ETIQUETA,"),
    QStringLiteral("       P.TERMINAL_SEM_PORTA_SERIAL,"),
    QStringLiteral("       P.PARIDADE_LEITOR,"),
    QStringLiteral("       P.CONTROLE_FLUXO_LEITOR,"),
    QStringLiteral("       P.TAMANHO_STRING_LEITOR_PH,"),
    QStringLiteral("       P.NUMERO_DECIMAIS_MEDICAO_PH,"),
    QStringLiteral("       P.POSICAO_INICIO_MEDICAO_PH,"),
    QStringLiteral("       P.TAMANHO_MEDICAO_PH,"),
    QStringLiteral("       P.STRING_FIM_LEITOR_PH,"),
    QStringLiteral("       P.STRING_INICIO_LEITOR_PH,"),
    QStringLiteral("       P.CONTROLE_FLUXO_LEITOR_PH,"),
    QStringLiteral("       P.BITS_PARADA_LEITOR_PH,"),
    QStringLiteral("       P.PARIDADE_LEITOR_PH,"),
    QStringLiteral("       P.BITS_DADOS_LEITOR_PH,"),
    QStringLiteral("       P.BITS_SEGUNDOS_LEITOR_PH,"),
    QStringLiteral("       P.PORTA_LEITOR_PH,"),
    QStringLiteral("       P.TIPO_LEITOR_PH,"),
    QStringLiteral("       P.UTILIZA_RFID,"),
    QStringLiteral("       P.UTILIZA_LEITOR_PH,"),
    QStringLiteral("       P.EQUIP_CLAS_CONFIRMACAO_AUTO,"),
    QStringLiteral("       P.EQUIP_CLAS_CARC_INI_STR,"),
    QStringLiteral("       P.EQUIP_CLAS_CARC_FIM_STR,"),
    QStringLiteral("       P.EQUIP_CLAS_UTILIZA,"),
    QStringLiteral("       P.EQUIP_CLAS_PORTA,"),
    QStringLiteral("       P.EQUIP_CLAS_BITS_SEGUNDOS,"),
    QStringLiteral("       P.EQUIP_CLAS_BITS_DADOS,"),
    QStringLiteral("       P.EQUIP_CLAS_PARIDADE,"),
    QStringLiteral("       P.EQUIP_CLAS_BITS_PARADA,"),
    QStringLiteral("       P.EQUIP_CLAS_CONTROLE_FLUXO,"),
    QStringLiteral("       P.EQUIP_CLAS_INICIO_TOUCINHO,"),
    QStringLiteral("       P.EQUIP_CLAS_TAMANHO_TOUCINHO,"),
    QStringLiteral("       P.EQUIP_CLAS_INICIO_LOMBO,"),
    QStringLiteral("       P.EQUIP_CLAS_TAMANHO_LOMBO,"),
    QStringLiteral("       P.EQUIP_CLAS_INICIO_PCM,"),
    QStringLiteral("       P.EQUIP_CLAS_TAMANHO_PCM,"),
    QStringLiteral("       P.TROCAR_PROD_BALANCA_ZERADA,"),
    QStringLiteral("       P.PORTA_IMPRESSORA_1,"),
    QStringLiteral("       P.PORTA_IMPRESSORA_2,"),
    QStringLiteral("       P.TERMINAL_DIF,"),
    QStringLiteral("       P.ENVIAR_FEEDBACK_LEITOR_SERIAL,"),
    QStringLiteral("       P.TIPO_LEITOR_2,"),
    QStringLiteral("       P.PORTA_LEITOR_2,"),
    QStringLiteral("       P.BITS_SEGUNDOS_LEITOR_2,"),
    QStringLiteral("       P.BITS_DADOS_LEITOR_2,"),
    QStringLiteral("       P.PARIDADE_LEITOR_2,"),
    QStringLiteral("       P.BITS_PARADA_LEITOR_2,"),
    QStringLiteral("       P.CONTROLE_FLUXO_LEITOR_2,"),
    QStringLiteral("       P.TAMANHO_STRING_LEITOR_2,"),
    QStringLiteral("       P.STRING_INICIO_LEITOR_2,"),
    QStringLiteral("       P.STRING_FIM_LEITOR_2,"),
    QStringLiteral("       P.ENV_FEEDBACK_LEITOR_SERIAL_2,"),
    QStringLiteral("       P.ATIVA_LEITOR_2,"),
    QStringLiteral("       P.ID_PARAMETRO_BALANCA"),
    QStringLiteral("  FROM KORVA_PCP.PARAMETRO_BALANCA P"),
    QStringLiteral("  LEFT JOIN KORVA_PCP.PARAMETRO_BALANCA_ITEM PBI ON PBI.ID_PARAMETRO_BALANCA = P.ID_PARAMETRO_BALANCA"),
    QStringLiteral("  LEFT JOIN KORVA_PCP.BALANCA B ON B.ID_BALANCA = PBI.ID_BALANCA"),
    QStringLiteral(" WHERE P.ESTACAO = :NOME_ESTACAO"),
    QStringLiteral("   AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
    };
}

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSerialPort>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include "Perifericos.h"
#include "platform/Formats.h"
#include "platform/db/Query.h"
#include "platform/ui/Messages.h"

namespace {

// The only speeds configurarSerial accepts for a scale. Any other configured number leaves the
// port's BaudRate as it was, so a new speed has to be added here before it takes effect.
const int kBaudBalanca[] = {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000};
// Readers accept a shorter range than scales: 115200 is valid for a scale, but for a reader it is
// passed over and the port keeps its earlier speed, 9600 on a TComPort nobody has changed.
const int kBaudLeitor[] = {2400, 4800, 9600, 14400, 19200, 38400};

// N is deduced from the array itself, so a table can grow without a length to update elsewhere.
template <size_t N>
bool aceita(const int (&lista)[N], int valor) {
    return std::find(std::begin(lista), std::end(lista), valor) != std::end(lista);
}

// Translates the configuration's parity into the port's own enumeration, which keeps the database
// side independent of TComPort.
TParidade paridade(TParidadePeriferico p) {
    switch (p) {
        case ppNenhum: return TParidade::prNone;
        case ppPar: return TParidade::prEven;
        case ppImpar: return TParidade::prOdd;
        case ppMarca: return TParidade::prMark;
        case ppEspaco: return TParidade::prSpace;
    }
    // Reached only by a value outside the enumerators; it gives the same result as ppEspaco,
    // matching the fallback in ParidadeDeTexto.
    return TParidade::prSpace;
}

// The serial settings of a device, with the baud rates it accepts; values outside the tables
// leave the port's current setting.
template <size_t N>
void configurarSerial(TComPort& porta, const int (&bauds)[N], int baud, int bitsDados, double bitsParada,
                      TParidadePeriferico paridadePeriferico, TControleFluxo fluxo) {
    // An unset speed reads as 0, which is in neither table, so the port keeps what it had rather
    // than receiving an impossible rate.
    if (aceita(bauds, baud)) porta.BaudRate = baud;
    if (bitsDados >= 5 && bitsDados <= 8) porta.DataBits = bitsDados;
    // Comparing doubles with == works here because 1 and 1.5 are represented exactly. Unlike speed
    // and data bits, this setting is always overwritten: whatever is neither 1 nor 1.5, including
    // 0, selects two stop bits.
    porta.StopBits = bitsParada == 1 ? TStopBits::sbOne : bitsParada == 1.5 ? TStopBits::sbOneAndHalf : TStopBits::sbTwo;
    porta.Parity = paridade(paridadePeriferico);
    switch (fluxo) {
        case cfNenhum: porta.FlowControl = TFluxo::fcNone; break;
        case cfHardware: porta.FlowControl = TFluxo::fcHardware; break;
        case cfSoftware: porta.FlowControl = TFluxo::fcSoftware; break;
    }
}

QString mensagemPortaInexistente(const QString& porta) {
    return QCoreApplication::translate("Perifericos",
                                       "Porta de Comunicação parametrizada \"%1\" não existe ou está indisponível.")
        .arg(porta);
}

// A Windows port name is upper-cased ("com1" is "COM1"); any other name is a device's and keeps
// its case (ttyUSB0 is not TTYUSB0).
QString portaMaiuscula(const QString& porta) {
    // Static, so the expression is compiled once. The anchors demand the whole name: "com12"
    // matches and becomes "COM12", while "com1a" or "/dev/ttyS0" comes back unchanged.
    static const QRegularExpression com(QStringLiteral("^com[0-9]+$"), QRegularExpression::CaseInsensitiveOption);
    return com.match(porta.trimmed()).hasMatch() ? porta.toUpper() : porta;
}

}  // namespace

// Waits by running a local event loop instead of sleeping. Sockets, timers and the window go on
// working meanwhile, which a connection in progress needs in order to complete. It also means that
// other handlers can run before this returns, so callers should not assume that shared state is
// unchanged afterwards.
void AguardarProcessando(int milissegundos) {
    QEventLoop laco;
    QTimer::singleShot(milissegundos, &laco, &QEventLoop::quit);
    laco.exec();
}

// Reads the parity words stored in the database, ignoring case. Text that matches none of the four
// words, an empty string included, yields ppEspaco.
TParidadePeriferico ParidadeDeTexto(const QString& texto) {
    const QString t = texto.toUpper();
    if (t == u"NENHUM") return ppNenhum;
    if (t == u"PAR") return ppPar;
    // toUpper follows Unicode, so "ímpar" matches here; the accent is required, and "IMPAR" falls
    // through to the last return.
    if (t == QStringLiteral("ÍMPAR")) return ppImpar;
    if (t == u"MARCA") return ppMarca;
    return ppEspaco;
}

// Unlike ParidadeDeTexto, unknown or empty text has no fixed meaning here: the caller's `atual`
// comes back, so an existing choice survives an unfilled column.
TControleFluxo ControleFluxoDeTexto(const QString& texto, TControleFluxo atual) {
    const QString t = texto.toUpper();
    if (t == u"NENHUM") return cfNenhum;
    if (t == u"HARDWARE") return cfHardware;
    if (t == u"SOFTWARE") return cfSoftware;
    return atual;
}

// Fills `saida` from the first row the query returns. An itemBalanca other than 0 picks that scale
// item; 0 picks the station's default one. Callers tell success by Parametrizado, since nothing is
// returned.
void CarregaParametrizacaoPeriferico(int codigoEmpresa, const QString& nomeEstacao, int itemBalanca,
                                     TParametrizacaoPeriferico& saida) {
    // Reset before the query, so that a station without a row ends with Parametrizado false and no
    // leftovers from an earlier load.
    saida = TParametrizacaoPeriferico{};
    db::Query q(QStringLiteral("Data_Base"));
    QStringList sql = SqlRotinasBalanca();
    if (itemBalanca != 0) {
        // A condition on PBI drops the rows where the LEFT JOIN found no item, so asking for an
        // item the station does not have gives no row at all.
        sql.append(QStringLiteral("   AND PBI.ID_PARAMETRO_BALANCA_ITEM = :ITEM_BALANCA"));
    } else {
        // COALESCE to 1 treats a null PADRAO as default. That also keeps the station without any
        // item, whose PBI columns are all null.
        sql.append(QStringLiteral("   AND COALESCE(PBI.PADRAO, 1) = 1"));
        // Filters nothing when itemBalanca is 0; it keeps :ITEM_BALANCA present in the text, so
        // the same three parameters can be set below in both branches.
        sql.append(QStringLiteral("   AND :ITEM_BALANCA = :ITEM_BALANCA"));
    }
    q.setSql(sql);
    q.paramByName(QStringLiteral("NOME_ESTACAO")).setText(nomeEstacao);
    q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setInteger(codigoEmpresa);
    q.paramByName(QStringLiteral("ITEM_BALANCA")).setInteger(itemBalanca);
    q.open();
    if (q.eof()) return;

    const auto s = [&q](const char* c) { return q.fieldByName(QLatin1String(c)).asString(); };
    const auto i = [&q](const char* c) { return int(q.fieldByName(QLatin1String(c)).asInteger()); };
    const auto i16 = [&q](const char* c) { return qint16(q.fieldByName(QLatin1String(c)).asInteger()); };
    const auto r = [&q](const char* c) { return q.fieldByName(QLatin1String(c)).asFloat(); };
    // For settings that are a single character: "EST" gives "E", and an empty column gives an
    // empty string rather than an error.
    const auto primeiro = [&s](const char* c) { return s(c).left(1); };

    TParametrizacaoPeriferico& p = saida;
    p.Parametrizado = true;
    p.ArmazenaBuffer = i("ARMAZENA_BUFFER") == 1;
    p.Balanca = s("NOME_MODELO_BALANCA").toUpper();
    p.TipoRotinaBalanca = s("ROTINA").toUpper();
    // Port names are normalised on loading, so that "com3" in the database equals the "COM3" that
    // DetectaPortaBalanca builds and is not saved again as a change.
    p.PortaComunicacao = portaMaiuscula(s("PORTA"));
    p.TempoEspera = i("SLEEP");
    p.CaracterEstab = primeiro("CARACTER_ESTAB");
    // The column and the field have different names: the character stored as CARACTER_ZERADA is
    // the one kept in CaracterOsc.
    p.CaracterOsc = primeiro("CARACTER_ZERADA");
    p.MascaraStringPeso = s("MASCARA_STRING_PESO");
    p.UtilizaEstabilizacaoBalanca = i("UTILIZA_ESTABILIZACAO_BALANCA");
    p.UtilizaEstabilizacaoBalancao = i("UTILIZA_ESTABILIZACAO_BALANCAO");
    p.TamanhoBuffer = i("TAMANHO_BUFFER");
    p.TamanhoString = i("TAMANHO_STRING");
    p.NumeroDecimais = i("NUMERO_DECIMAIS");
    p.CaracterInicio = i("INICIO_STRING");
    p.CaracterFim = i("FIM_STRING");
    p.PosicoesInicioPeso = i("POSICOES_PESO");
    p.PosicoesInicioEstab = i("POSICOES_ESTAB");
    p.QuantidadeVerificacaoPeso = i("QUANTIDADE_VERIFICACAO_PESO");
    p.VariacaoVerificacaoPeso = i("VARIACAO_VERIFICACAO_PESO");
    p.BitsSegundos = i("BITS_SEGUNDOS");
    p.BitsDados = i("BITS_DADOS");
    p.BitsParada = r("BITS_PARADA");
    p.Paridade = ParidadeDeTexto(s("PARIDADE"));
    p.ControleFluxo = ControleFluxoDeTexto(s("CONTROLE_FLUXO"));
    p.IntervaloPeso = i("INTERVALO_PESO");
    p.PortaComunicacaoLeitor = portaMaiuscula(s("PORTA_LEITOR"));
    p.TipoLeitor = s("TIPO_LEITOR");
    p.StringInicioLeitor = s("STRING_INICIO_LEITOR");
    p.StringFimLeitor = s("STRING_FIM_LEITOR");
    p.BitsSegundosLeitor = i("BITS_SEGUNDOS_LEITOR");
    p.BitsDadosLeitor = i("BITS_DADOS_LEITOR");
    p.BitsParadaLeitor = r("BITS_PARADA_LEITOR");
    p.ParidadeLeitor = ParidadeDeTexto(s("PARIDADE_LEITOR"));
    p.ControleFluxoLeitor = ControleFluxoDeTexto(s("CONTROLE_FLUXO_LEITOR"));
    p.EnviarFeedBackLeitorSerial = i("ENVIAR_FEEDBACK_LEITOR_SERIAL");
    p.FormaEnvioPeso = i("FORMA_ENVIO_PESO");
    p.PosicaoInicioIndicadorPesagem = i("POSICAO_INICIO_SEQ_PESAGEM");
    p.TamanhoIndicadorPesagem = i("TAMANHO_SEQ_PESAGEM");
    p.AtivaLeitor2 = i("ATIVA_LEITOR_2");
    p.PortaComunicacaoLeitor2 = portaMaiuscula(s("PORTA_LEITOR_2"));
    p.TipoLeitor2 = s("TIPO_LEITOR_2");
    p.StringInicioLeitor2 = s("STRING_INICIO_LEITOR_2");
    p.StringFimLeitor2 = s("STRING_FIM_LEITOR_2");
    p.BitsSegundosLeitor2 = i("BITS_SEGUNDOS_LEITOR_2");
    p.BitsDadosLeitor2 = i("BITS_DADOS_LEITOR_2");
    p.BitsParadaLeitor2 = r("BITS_PARADA_LEITOR_2");
    p.ParidadeLeitor2 = ParidadeDeTexto(s("PARIDADE_LEITOR_2"));
    p.ControleFluxoLeitor2 = ControleFluxoDeTexto(s("CONTROLE_FLUXO_LEITOR_2"));
    p.EnviarFeedBackLeitorSerial2 = i("ENV_FEEDBACK_LEITOR_SERIAL_2");
    p.PortaComunicacaoLeitorPH = portaMaiuscula(s("PORTA_LEITOR_PH"));
    p.TipoLeitorPH = s("TIPO_LEITOR_PH");
    p.BitsSegundosLeitorPH = i("BITS_SEGUNDOS_LEITOR_PH");
    p.BitsDadosLeitorPH = i("BITS_DADOS_LEITOR_PH");
    p.BitsParadaLeitorPH = r("BITS_PARADA_LEITOR_PH");
    p.ParidadeLeitorPH = ParidadeDeTexto(s("PARIDADE_LEITOR_PH"));
    p.ControleFluxoLeitorPH = ControleFluxoDeTexto(s("CONTROLE_FLUXO_LEITOR_PH"));
    p.TerminalPossuiLeitorPH = i("UTILIZA_LEITOR_PH");
    p.StringInicioLeitorPH = s("STRING_INICIO_LEITOR_PH");
    p.StringFimLeitorPH = s("STRING_FIM_LEITOR_PH");
    p.TamanhoMedicaoPH = i("TAMANHO_MEDICAO_PH");
    p.PosicaoInicioMedicaoPH = i("POSICAO_INICIO_MEDICAO_PH");
    p.NumeroDecimaisMedicaoPH = i("NUMERO_DECIMAIS_MEDICAO_PH");
    p.UsaSpoolImpressaoEtiqueta = i("USA_SPOOL_IMPRESSAO_ETIQUETA") == 1;
    p.TerminalSemPortaSerial = i("TERMINAL_SEM_PORTA_SERIAL");
    p.utilizaRFID = i("UTILIZA_RFID");
    p.EquipClasConfirmacaoAuto = i("EQUIP_CLAS_CONFIRMACAO_AUTO") == 1;
    p.EquipClasCarcIniStr = s("EQUIP_CLAS_CARC_INI_STR");
    p.EquipClasCarcFimStr = s("EQUIP_CLAS_CARC_FIM_STR");
    p.EquipClasPortaComunicacao = portaMaiuscula(s("EQUIP_CLAS_PORTA"));
    p.EquipClasBitsSegundos = i("EQUIP_CLAS_BITS_SEGUNDOS");
    p.EquipClasBitsDados = i("EQUIP_CLAS_BITS_DADOS");
    p.EquipClasBitsParada = i("EQUIP_CLAS_BITS_PARADA");
    p.EquipClasParidade = ParidadeDeTexto(s("EQUIP_CLAS_PARIDADE"));
    p.EquipClasControleFluxo = ControleFluxoDeTexto(s("EQUIP_CLAS_CONTROLE_FLUXO"));
    p.PosicaoInicialToucinho = i16("EQUIP_CLAS_INICIO_TOUCINHO");
    p.TamanhoToucinho = i16("EQUIP_CLAS_TAMANHO_TOUCINHO");
    p.PosicaoInicialLombo = i16("EQUIP_CLAS_INICIO_LOMBO");
    p.TamanhoLombo = i16("EQUIP_CLAS_TAMANHO_LOMBO");
    p.PosicaoCarneMagra = i16("EQUIP_CLAS_INICIO_PCM");
    p.TamanhoCarneMagra = i16("EQUIP_CLAS_TAMANHO_PCM");
    p.ComandoLeituraPrix = i16("COMANDO_LEITURA_BALANCA");
    p.protocoloBalancaPrix = i16("PROTOCOLO_CAPTURA_PESO");
    p.trocarProdBalancaZerada = i16("TROCAR_PROD_BALANCA_ZERADA");
    // The same column also fills protocoloBalancaPrix above, so a change to how it is read must be
    // made in both places.
    p.protocoloCapturaPeso = i16("PROTOCOLO_CAPTURA_PESO");
    p.portaImpressora1 = s("PORTA_IMPRESSORA_1");
    p.portaImpressora2 = s("PORTA_IMPRESSORA_2");
    p.balancaComunicacao = s("COMUNICACAO");
    p.balancaIP = s("IP");
    p.balancaIpPorta = i16("IP_PORTA");
    p.terminalDIF = i16("TERMINAL_DIF");
    p.detectar_porta_serial = i16("detectar_porta_serial");
    // Kept because GravaPortaSerialBalanca passes it back to the database to say which scale item
    // gets the new port.
    p.id_parametro_balanca_item = q.fieldByName(QStringLiteral("id_parametro_balanca_item")).asFloat();
    p.id_parametro_balanca = q.fieldByName(QStringLiteral("id_parametro_balanca")).asFloat();
}

// The user's own folder, as the temporary folder of a Windows user was: in the machine's shared
// temporary folder another local user could plant a link where PORT.INI is written.
QString PastaTrabalho() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    // Qt returns an empty path when it cannot determine the location; without this fallback the
    // folder would be created at the root of the file system.
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.cache");
    // The trailing slash is part of the contract: AbreBalanca and AbreLeitor append the file name
    // directly to the result.
    const QString pasta = base + QStringLiteral("/MORRIVEL/");
    QDir().mkpath(pasta);
    // Applied on each call, not just on creation, so a folder that already existed with wider
    // permissions is narrowed to its owner too.
    QFile::setPermissions(pasta, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return pasta;
}

// Tests the port by really opening it. QSerialPort opens with exclusive access, so a port already
// in use gives false just like a missing one. The caller must therefore close its own TComPort
// first, as AbreBalanca and AbreLeitor do through FechaPeriferico.
bool PortaExiste(const QString& porta) {
    QSerialPort teste(TComPort::CaminhoDispositivo(porta));
    if (!teste.open(QIODevice::ReadWrite)) return false;
    teste.close();
    return true;
}

// A blank `pasta` means the user's working folder. QDir::filePath adds the separator when needed,
// so a given folder may come with or without a final slash.
void GravaConfiguracaoPorta(TComPort& porta, const QString& pasta, const QString& arquivo) {
    const QString destino = pasta.trimmed().isEmpty() ? PastaTrabalho() : pasta;
    porta.StoreSettings(QDir(destino).filePath(arquivo));
}

// Chooses what to do by the object's real type. qobject_cast gives null for a null pointer, so
// passing null, or some other kind of QObject, does nothing.
void FechaPeriferico(QObject* componente) {
    if (auto* porta = qobject_cast<TComPort*>(componente)) {
        // A port that is not open is left alone, which keeps settings that were never in use from
        // replacing those in PORT.INI.
        if (!porta->Connected()) return;
        GravaConfiguracaoPorta(*porta, QString(), QStringLiteral("PORT.INI"));
        // Pending characters are discarded while the device is still open, since QSerialPort can
        // only clear an open port.
        porta->ClearBuffer(true, true);
        porta->Close();
    } else if (auto* cliente = qobject_cast<TClientSocket*>(componente)) {
        cliente->Close();
    } else if (auto* servidor = qobject_cast<TServerSocket*>(componente)) {
        if (servidor->Active()) servidor->Close();
    }
}

// Opens the scale on whichever component it is given. For a serial port the result tells whether
// it opened. For a TCP client it is false even when all goes well, because the connection is still
// being made.
bool AbreBalanca(QObject* componente, const TParametrizacaoPeriferico& parametros) {
    const QString pasta = PastaTrabalho();
    // Closing comes first for two reasons: the availability test below needs the port free, and a
    // connected port writes the PORT.INI that LoadSettings may then read.
    FechaPeriferico(componente);
    if (auto* porta = qobject_cast<TComPort*>(componente)) {
        if (parametros.Parametrizado) {
            porta->Port = parametros.PortaComunicacao;
            configurarSerial(*porta, kBaudBalanca, parametros.BitsSegundos, parametros.BitsDados, parametros.BitsParada,
                             parametros.Paridade, parametros.ControleFluxo);
        } else {
            porta->LoadSettings(pasta + QStringLiteral("PORT.INI"));
        }
        // An empty configured name ends the attempt silently, whereas a named port that cannot be
        // opened is reported to the user.
        if (parametros.PortaComunicacao.isEmpty()) return false;
        if (!PortaExiste(parametros.PortaComunicacao)) {
            ui::warning(mensagemPortaInexistente(parametros.PortaComunicacao));
            return false;
        }
        if (!porta->Open()) return false;
        // Drops what arrived around the opening, so that reading starts with fresh characters.
        porta->ClearBuffer(true, true);
        return true;
    }
    if (auto* cliente = qobject_cast<TClientSocket*>(componente)) {
        cliente->Close();
        // Lets the event loop run for a quarter of a second so that the closing can proceed before
        // the socket is given a new address.
        AguardarProcessando(250);
        cliente->Host = parametros.balancaIP;
        // The port number was loaded as a signed 16-bit value, and the unsigned cast restores the
        // upper half: 50000 is loaded as -15536 and becomes 50000 again.
        cliente->Port = quint16(parametros.balancaIpPorta);
        cliente->Open();
        return false;  // ConfirmaConexao tells whether it connected
    }
    // Reached by a null pointer or a component that is neither a serial port nor a TCP client. A
    // TServerSocket ends here too, already closed by FechaPeriferico above.
    ui::warning(QCoreApplication::translate("Perifericos", "Dispositivo desconhecido.") + u'\r' +
                QCoreApplication::translate("Perifericos", "Entre em contato com o suporte técnico!"));
    return false;
}

// Opens the first reader's port and connects its splitter. Without a loaded configuration the port
// name comes from PORT.INI, but the start and stop strings are still taken from `parametros`.
bool AbreLeitor(TComPort& porta, TComDataPacket& pacote, const TParametrizacaoPeriferico& parametros) {
    const QString pasta = PastaTrabalho();
    FechaPeriferico(&porta);
    QString nome = parametros.PortaComunicacaoLeitor;
    if (!parametros.Parametrizado) {
        porta.LoadSettings(pasta + QStringLiteral("PORT.INI"));
        nome = porta.Port;
    }
    // Named even when it is missing, so that the line says which reader it waits for.
    if (parametros.Parametrizado) porta.Port = nome;
    if (!PortaExiste(nome)) {
        ui::warning(mensagemPortaInexistente(nome));
        return false;
    }
    if (parametros.Parametrizado) {
        configurarSerial(porta, kBaudLeitor, parametros.BitsSegundosLeitor, parametros.BitsDadosLeitor,
                         parametros.BitsParadaLeitor, parametros.ParidadeLeitor, parametros.ControleFluxoLeitor);
    }
    // The splitter is attached and given its delimiters before the port opens, so the first
    // characters received are already cut with the right strings.
    pacote.setComPort(&porta);
    pacote.StartString = parametros.StringInicioLeitor;
    pacote.StopString = parametros.StringFimLeitor;
    if (!porta.Open()) return false;
    porta.ClearBuffer(true, true);
    return true;
}

// Opens `nomePorta` and returns the first characters that arrive. An empty result means either
// that it did not open or that it stayed silent. The port keeps the new name and, if it opened,
// stays open; the next probe closes it.
QString TestaPortaSerial(TComPort& porta, const QString& nomePorta) {
    // The scale's splitter may already listen to the port: the probe reads the characters itself.
    const bool retida = porta.RetidaParaLeitura();
    porta.ReterParaLeitura(true);
    // Puts back the earlier state on each way out, rather than simply releasing the port, so a
    // caller that was already holding it keeps its hold.
    const auto devolve = qScopeGuard([&porta, retida] { porta.ReterParaLeitura(retida); });
    porta.Close();
    porta.Port = nomePorta;
    if (!porta.Open()) return QString();
    // 31 waits of up to 4 ms give a silent port about 124 ms in all, while a port that is sending
    // ends the loop at its first characters.
    for (int tentativa = 0; tentativa < 31; ++tentativa) {
        porta.AguardarDados(4);
        const QByteArray lido = porta.ReadStr(1024);
        // Latin-1 maps each byte to one character, so no received byte is lost or merged in the
        // conversion.
        if (!lido.isEmpty()) return QString::fromLatin1(lido);
    }
    return QString();
}

// Runs only when detection is switched on for the scale item. The port's current name is tried
// first, then COM1 to COM20 in order, and the first one to send anything is taken. With all twenty
// open but silent, the waits alone add up to about 2.5 seconds (20 x 124 ms).
void DetectaPortaBalanca(TParametrizacaoPeriferico& parametros, TComPort& porta) {
    if (parametros.detectar_porta_serial != 1) return;
    if (!TestaPortaSerial(porta, porta.Port).isEmpty()) return;
    for (int n = 1; n <= 20; ++n) {
        const QString nome = QStringLiteral("COM%1").arg(n);
        if (TestaPortaSerial(porta, nome).isEmpty()) continue;
        // Saved only when it differs from the configured name, which avoids a database write when
        // the scale is where it was expected. The record in memory is not altered.
        if (nome != parametros.PortaComunicacao) GravaPortaSerialBalanca(parametros, nome);
        return;
    }
    ui::showMessage({ui::MessageKind::Warning, QCoreApplication::translate("Perifericos", "Aviso"),
                     QCoreApplication::translate("Perifericos",
                                                 "Atenção! Balança não localizada! Verifique se a Balança está ligada "
                                                 "e conectada na Estação de Trabalho!!"),
                     false, ui::Ok});
}

// Stores the detected port for the scale item identified in `parametros`, which must come from a
// loaded configuration. A blank name is ignored, so it cannot erase the stored one.
void GravaPortaSerialBalanca(const TParametrizacaoPeriferico& parametros, const QString& porta) {
    if (porta.trimmed().isEmpty()) return;
    db::Query q(QStringLiteral("Data_Base"));
    // The select is there for the effect of the function it calls; its result is not read, hence
    // execSql rather than open.
    q.setSql(QStringLiteral("select korva_pcp.pkg_parametro_balanca_item_setar_porta_serial_balanca("
                            ":p_id_parametro_balanca_item, :p_porta)"));
    q.paramByName(QStringLiteral("p_id_parametro_balanca_item")).setReal(parametros.id_parametro_balanca_item.toDouble());
    q.paramByName(QStringLiteral("p_porta")).setText(porta);
    q.execSql();
}

// To be called after AbreBalanca on a TCP client. It gives the connection about 600 ms, with
// events still being processed, before warning the user.
bool ConfirmaConexao(TClientSocket& cliente) {
    AguardarProcessando(300);
    AguardarProcessando(300);
    if (!cliente.Active()) {
        ui::warning(QCoreApplication::translate("Perifericos",
                                                "Porta de Comunicação parametrizada \"%1:%2\" não existe ou está "
                                                "indisponível.")
                        .arg(cliente.Host)
                        .arg(cliente.Port));
    }
    // Asked again instead of reusing the earlier test, so a link that came up in the meantime
    // counts as connected.
    return cliente.Active();
}

// Converts typed or received text to a number, giving `padrao` when it cannot be read as one.
double TextoParaNumero(const QString& texto, double padrao) {
    QString t = texto;
    // With a comma as decimal separator, a dot is taken as a thousands mark and removed: "1.234,5"
    // becomes "1234,5". By the same rule "12.5" becomes "125", so text with a decimal dot does not
    // suit this function under such a locale.
    if (formatSettings().decimalSeparator == u',') t.remove(u'.');
    double valor = 0;
    return TextoParaDouble(t, valor) ? valor : padrao;
}
