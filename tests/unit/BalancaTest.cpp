/*
 * Checks how a scale object turns serial text into weights, with tables of cases run through
 * parameterised tests. One table feeds whole frames to processarString, a second varies just the
 * weight field, and a third drives geraStringLeitura, which cuts frames out of a running buffer.
 * Each test configures a new TBalanca first and then gives it frames or chunks in order. The
 * object remembers the last weight, the repeat count and the leftover text, so an expectation
 * depends on what came before it in the same case.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "peripherals/U_RotinaBalanca.h"
#include "platform/Formats.h"

namespace {

const QString STX(QChar(2));

// Switches the module's decimal separator for one test and puts the plant's back afterwards.
class SeparadorDecimal {
public:
    // The old separator is read in the initialiser list, before the body overwrites it; read any
    // later, the destructor would restore the test's own value.
    explicit SeparadorDecimal(QChar separador) : m_anterior(formatSettings().decimalSeparator) {
        formatSettings().decimalSeparator = separador;
    }
    ~SeparadorDecimal() { formatSettings().decimalSeparator = m_anterior; }
    // Copying is off because a copy's destructor would write the saved separator back while the
    // test still runs.
    SeparadorDecimal(const SeparadorDecimal&) = delete;
    SeparadorDecimal& operator=(const SeparadorDecimal&) = delete;

private:
    QChar m_anterior;
};

// Defaults: weight field at position 2, 6 long, 2 decimals, stability by repetition with 3 checks.
struct Configuracao {
    // Positions count from 1: with the defaults, "X001250" skips the X and gives the field 001250,
    // which two decimals turn into 12.5.
    qint16 posicaoInicioPeso = 2;
    qint16 tamanhoPeso = 6;
    qint16 casasDecimais = 2;
    qint16 utilizaEstabilizacao = 0;
    qint16 verificacoes = 3;
    qint16 posicaoEstabilizacao = 0;
    QString caracterEstavel = {};
    bool prt1 = false;
    qint16 protocoloCaptura = 0;
    // With 0, processarString accepts frames of differing lengths; with 20, a frame of 19
    // characters fails and the previous reading comes back.
    qint16 tamanhoBuffer = 0;
    qint16 formaEnvio = 0;
    qint16 inicioIndicador = 0;

    // Sets every field, defaults too, so a case does not depend on the values a new TBalanca
    // starts with. It has to run before the first frame, as the position, length and decimals
    // decide how that frame is read.
    void aplicar(TBalanca& balanca) const {
        balanca.setPosicaoInicioPeso(posicaoInicioPeso);
        balanca.setTamanhoPeso(tamanhoPeso);
        balanca.setCasasDecimaisPeso(casasDecimais);
        balanca.setUtilizaEstabilizacaoBalanca(utilizaEstabilizacao);
        balanca.setQuantidadeVerificacoesPeso(verificacoes);
        balanca.setPosicaoCaracterEstabilizacao(posicaoEstabilizacao);
        balanca.setCaracterPesoEstavel(caracterEstavel);
        balanca.setUtilizaProtocoloPrt1(prt1);
        balanca.setProtocoloCapturaPeso(protocoloCaptura);
        balanca.setTamanhoBuffer(tamanhoBuffer);
        balanca.setFormaEnvioPeso(formaEnvio);
        balanca.setPosicaoInicioIndicadorPesagem(inicioIndicador);
    }
};

// One frame and what the object shows after it.
struct Leitura {
    QString quadro;
    double peso = 0;
    bool estavel = false;
    bool processada = true;
    // The optional values are compared when a case gives them; left out, they are not checked,
    // whereas peso, estavel and processada are compared after each frame, by their defaults if not
    // named.
    std::optional<int> repeticoes = std::nullopt;
    std::optional<double> sequencia = std::nullopt;
    std::optional<int> posicaoPeso = std::nullopt;
};

struct CasoLeitura {
    // Becomes the test's name, so it must be unique in the suite and hold just letters, digits or
    // underscores, as GoogleTest demands.
    std::string nome;
    Configuracao config;
    std::vector<Leitura> leituras;
    QChar separador = u',';
};

void PrintTo(const CasoLeitura& caso, std::ostream* os) {
    *os << caso.nome;
}

class ProcessarStringTest : public ::testing::TestWithParam<CasoLeitura> {};

// One object takes the frames in order, so a frame's expectations include what earlier ones left
// behind. The separator guard is created first and stays in force for all conversions. The trace
// adds the frame's number and text to a failure, because the EXPECT lines are shared by all frames
// and could not tell them apart.
TEST_P(ProcessarStringTest, FollowsTheFrameRules) {
    const CasoLeitura& caso = GetParam();
    SeparadorDecimal separador(caso.separador);
    TBalanca balanca;
    caso.config.aplicar(balanca);
    int n = 0;
    for (const Leitura& l : caso.leituras) {
        SCOPED_TRACE(::testing::Message() << "frame " << ++n << ": " << l.quadro.toStdString());
        balanca.processarString(l.quadro);
        EXPECT_DOUBLE_EQ(balanca.Peso(), l.peso);
        EXPECT_EQ(balanca.PesoEstavel(), l.estavel);
        EXPECT_EQ(balanca.StringProcessada(), l.processada);
        if (l.repeticoes) {
            EXPECT_EQ(balanca.QuantidadeVezesPesoVerificado, *l.repeticoes);
        }
        if (l.sequencia) {
            EXPECT_DOUBLE_EQ(balanca.vSeqPesagemAnterior, *l.sequencia);
        }
        if (l.posicaoPeso) {
            EXPECT_EQ(balanca.PosicaoInicioPeso(), *l.posicaoPeso);
        }
    }
}

// Four frames of 12.5 make the capture protocol hold 12.5; the fifth frame is the one under test.
std::vector<Leitura> capturaDepoisDe12e5(const QString& quinto, double peso, bool processada) {
    // The first two frames leave weight 0 and count as unprocessed; the third makes three in a row
    // and gives 12.5. After a refused fifth frame 12.5 must still stand, and processada separates
    // a refusal from an empty frame that counts as processed.
    return {{.quadro = "12.5", .processada = false},
            {.quadro = "12.5", .processada = false},
            {.quadro = "12.5", .peso = 12.5},
            {.quadro = "12.5", .peso = 12.5},
            {.quadro = quinto, .peso = peso, .processada = processada}};
}

const Configuracao captura{.protocoloCaptura = 2};

// "X001250" four times counts 0, 1, 2, 3, and 3 meets the three checks; a refused field repeats
// the old weight and so raises the count too. In "12 001250" the blank is at position 3, so the
// weight starts at 4; a changed sequence number gives weight 0 once, and the same frame again
// gives 12.5. The capture frames keep the period as decimal point although the separator is a
// comma, and a leading minus is accepted there.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessarStringTest,
    ::testing::Values(
        // Stability by repetition: the count starts at 0 after a change.
        CasoLeitura{
            "FirstReadingAfterConstructionIsUnstable", {}, {{.quadro = "X001250", .peso = 12.5, .repeticoes = 0}}},
        CasoLeitura{"StableFromTheFourthEqualFrame",
                    {},
                    {{.quadro = "X001250", .peso = 12.5, .repeticoes = 0},
                     {.quadro = "X001250", .peso = 12.5, .repeticoes = 1},
                     {.quadro = "X001250", .peso = 12.5, .repeticoes = 2},
                     {.quadro = "X001250", .peso = 12.5, .estavel = true, .repeticoes = 3},
                     {.quadro = "X001300", .peso = 13, .repeticoes = 0}}},
        CasoLeitura{"RejectedFieldRepeatsThePreviousWeight",
                    {},
                    {{.quadro = "X001250", .peso = 12.5, .repeticoes = 0},
                     {.quadro = "X-01250", .peso = 12.5, .repeticoes = 1},
                     {.quadro = "X0A1250", .peso = 12.5, .repeticoes = 2},
                     {.quadro = "X001250", .peso = 12.5, .estavel = true, .repeticoes = 3}}},
        CasoLeitura{"NoChecksMeansNeverStable",
                    {.verificacoes = 0},
                    {{.quadro = "X001250", .peso = 12.5}, {.quadro = "X001250", .peso = 12.5, .repeticoes = 1}}},
        CasoLeitura{
            "Prt1IsAlwaysStable",
            {.verificacoes = 0, .prt1 = true},
            {{.quadro = "X001250", .peso = 12.5, .estavel = true}, {.quadro = "X001300", .peso = 13, .estavel = true}}},
        // Stability by character.
        CasoLeitura{"StabilityCharacter",
                    {.utilizaEstabilizacao = 1, .posicaoEstabilizacao = 1, .caracterEstavel = "S"},
                    {{.quadro = "M001250", .peso = 12.5},
                     {.quadro = "S001250", .peso = 12.5, .estavel = true},
                     {.quadro = "S001250\r\n", .peso = 12.5, .estavel = true}}},
        CasoLeitura{"EmptyStabilityCharacterBeyondTheFrameIsStable",
                    {.utilizaEstabilizacao = 1, .posicaoEstabilizacao = 20},
                    {{.quadro = "X001250", .peso = 12.5, .estavel = true}}},
        CasoLeitura{"CharacterRuleIgnoresTheCount",
                    {.utilizaEstabilizacao = 1, .verificacoes = 0, .posicaoEstabilizacao = 1, .caracterEstavel = "S"},
                    {{.quadro = "S001250", .peso = 12.5, .estavel = true}}},
        // Frame length.
        CasoLeitura{"WrongLengthRestoresThePreviousReading",
                    {.utilizaEstabilizacao = 1, .posicaoEstabilizacao = 1, .caracterEstavel = "S", .tamanhoBuffer = 20},
                    {{.quadro = "S001250" + QString(13, u' '), .peso = 12.5, .estavel = true},
                     {.quadro = "M001300" + QString(12, u' '), .peso = 12.5, .estavel = true, .processada = false},
                     {.quadro = "M001300" + QString(13, u' '), .peso = 13}}},
        CasoLeitura{"LineBreaksDoNotCountAsPositions", {}, {{.quadro = "\r\nX0012\r5\n0", .peso = 12.5}}},
        CasoLeitura{"ThreeImpliedDecimals", {.casasDecimais = 3}, {{.quadro = "X012345", .peso = 12.345}}},
        CasoLeitura{
            "DecimalsWithoutAFactorRestore", {.casasDecimais = 400}, {{.quadro = "X001250", .processada = false}}},
        // Sequence-number format: the number ends at the first blank, the weight follows it.
        CasoLeitura{"NewSequenceNumberStartsAWeighing",
                    {.formaEnvio = 1, .inicioIndicador = 1},
                    {{.quadro = "12 001250", .estavel = true, .sequencia = 12, .posicaoPeso = 4},
                     {.quadro = "12 001250", .peso = 12.5, .estavel = true, .repeticoes = 0, .posicaoPeso = 4},
                     {.quadro = "12 001250", .peso = 12.5, .estavel = true, .repeticoes = 1},
                     {.quadro = "7 001300", .estavel = true, .repeticoes = 0, .sequencia = 7, .posicaoPeso = 3},
                     {.quadro = "7 001300", .peso = 13, .estavel = true, .sequencia = 7}}},
        CasoLeitura{"SequenceNumberWithoutBlankKeepsThePreviousOne",
                    {.posicaoInicioPeso = 9, .formaEnvio = 1, .inicioIndicador = 2},
                    {{.quadro = "X001250", .peso = 12.5, .estavel = true, .sequencia = 0, .posicaoPeso = 2}}},
        CasoLeitura{"SequenceNumberWithALetterKeepsThePreviousOne",
                    {.formaEnvio = 1, .inicioIndicador = 1},
                    {{.quadro = "5 001250", .estavel = true, .sequencia = 5},
                     {.quadro = "5A 001250", .peso = 12.5, .estavel = true, .sequencia = 5, .posicaoPeso = 4}}},
        // Capture protocol: three equal frames in a row give a weight.
        CasoLeitura{"CaptureNeedsThreeEqualFrames",
                    captura,
                    {{.quadro = "[U 12.5]", .processada = false},
                     {.quadro = "12.5", .processada = false},
                     {.quadro = "12.5", .peso = 12.5}}},
        CasoLeitura{"CaptureMotionMarkIsUnstable",
                    {.utilizaEstabilizacao = 1, .protocoloCaptura = 2},
                    {{.quadro = "[U 12.5]", .processada = false},
                     {.quadro = "12.5", .estavel = true, .processada = false},
                     {.quadro = "12.5", .peso = 12.5, .estavel = true},
                     {.quadro = "[U 12.5]", .peso = 12.5}}},
        CasoLeitura{"CaptureRejectsAMotionMarkAfterTheFirstCharacter", captura,
                    capturaDepoisDe12e5("1U2", 12.5, false)},
        CasoLeitura{"CaptureRejectsASecondBracket", captura, capturaDepoisDe12e5("[[5]", 12.5, false)},
        CasoLeitura{"CaptureRejectsASecondPeriod", captura, capturaDepoisDe12e5("1.2.3", 12.5, false)},
        CasoLeitura{"CaptureRejectsATwiceMarkedFrame", captura, capturaDepoisDe12e5("UU12", 12.5, false)},
        CasoLeitura{"CaptureFrameEmptyAfterItsBracketsRestoresButCountsAsProcessed", captura,
                    capturaDepoisDe12e5("[]", 12.5, true)},
        CasoLeitura{"CaptureStableByRepetition",
                    {.utilizaEstabilizacao = 0, .verificacoes = 1, .protocoloCaptura = 2},
                    {{.quadro = "-1.5", .processada = false},
                     {.quadro = "-1.5", .processada = false},
                     {.quadro = "-1.5", .peso = -1.5},
                     {.quadro = "-1.5", .peso = -1.5, .repeticoes = 0},
                     {.quadro = "-1.5", .peso = -1.5, .estavel = true, .repeticoes = 1}}}),
    [](const ::testing::TestParamInfo<CasoLeitura>& info) { return info.param.nome; });

// The weight field alone: after a reading of 7.77, what does each field give?
struct CasoCampo {
    const char* campo;
    double peso;
    QChar separador = u',';
};

void PrintTo(const CasoCampo& caso, std::ostream* os) {
    *os << '"' << caso.campo << '"';
}

class CampoDePesoTest : public ::testing::TestWithParam<CasoCampo> {};

// 7.77 is read first because a refused field leaves the previous weight standing: on a new object
// that would be 0 and could not be told from a field converted to zero. A refused field still
// leaves StringProcessada true, unlike a frame of the wrong length.
TEST_P(CampoDePesoTest, NumericFieldTestAndConversion) {
    SeparadorDecimal separador(GetParam().separador);
    TBalanca balanca;
    Configuracao{}.aplicar(balanca);
    balanca.processarString(QStringLiteral("X000777"));
    balanca.processarString(QString(u'X') + QString::fromLatin1(GetParam().campo));
    EXPECT_DOUBLE_EQ(balanca.Peso(), GetParam().peso);
    EXPECT_TRUE(balanca.StringProcessada());
}

// With a comma as separator, "1.2,50" loses its comma and then its period, and 1250 scales to
// 12.5. In "12.5.0" one period goes and 125.0 is left, which converts when the separator is a
// period, giving 1.25. In ",,1250" the second comma survives and the field is refused. Signs and
// exponents are refused too, though a general number conversion would take them.
INSTANTIATE_TEST_SUITE_P(
    Cases, CampoDePesoTest,
    ::testing::Values(CasoCampo{"001250", 12.5}, CasoCampo{"012,50", 12.5},       // the comma is dropped
                      CasoCampo{"1.2,50", 12.5},                                  // first comma, then first period
                      CasoCampo{"0012.5", 1.25},                                  // the period goes before scaling
                      CasoCampo{"  1250", 12.5},                                  // leading blanks convert
                      CasoCampo{"12.5.0", 7.77},                                  // 125.0 does not convert with ","
                      CasoCampo{"12.5.0", 1.25, u'.'}, CasoCampo{"12 50", 7.77},  // passes the test, fails conversion
                      CasoCampo{"      ", 7.77}, CasoCampo{"", 7.77},             // the field lies beyond the frame
                      CasoCampo{"-01250", 7.77}, CasoCampo{"+01250", 7.77}, CasoCampo{"0A1250", 7.77},
                      CasoCampo{"1e0050", 7.77}, CasoCampo{",,1250", 7.77}, CasoCampo{"00\t250", 7.77}));

// The stream cutter: each call, what it returns and what stays in the buffer.
struct Corte {
    QString entrada;
    QString quadro;
    QString buffer;
};

struct CasoCorte {
    std::string nome;
    // Wider than a 16-bit character, so a case can give 0x10002, whose low 16 bits equal code 2
    // but which must not match it.
    qint32 inicio;
    // Frame length after the start character; 0 makes the cutter use 25.
    qint16 tamanhoBuffer;
    std::vector<Corte> cortes;
};

void PrintTo(const CasoCorte& caso, std::ostream* os) {
    *os << caso.nome;
}

class GeraStringLeituraTest : public ::testing::TestWithParam<CasoCorte> {};

TEST_P(GeraStringLeituraTest, CutsFramesAfterTheStartCharacter) {
    TBalanca balanca;
    balanca.setCaracterInicioString(GetParam().inicio);
    balanca.setTamanhoBuffer(GetParam().tamanhoBuffer);
    int n = 0;
    for (const Corte& c : GetParam().cortes) {
        SCOPED_TRACE(::testing::Message() << "call " << ++n);
        EXPECT_EQ(balanca.geraStringLeitura(c.entrada), c.quadro);
        EXPECT_EQ(balanca.StringSerial(), c.buffer);
    }
}

// No character repeats, so a cut one place too early or late shows up in the comparison.
const QString letras = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");  // 30 characters
// Holds no start character; the three different blocks show which end was kept, as the last 200
// are the b and c blocks.
const QString lixo300 = QString(100, u'a') + QString(100, u'b') + QString(100, u'c');

// Thirteen characters are fewer than a 25-character frame, so even the garbage before the start
// stays. With 20 digits, the start and 10 letters the buffer has 31: the digits go, and the start
// with its letters waits. The next 30 characters complete the frame with 15 of them and leave 15.
// After 300 characters without a start the last 200 remain, while 240 stay whole when a frame
// needs 250.
INSTANTIATE_TEST_SUITE_P(
    Cases, GeraStringLeituraTest,
    ::testing::Values(
        CasoCorte{
            "FrameOf25AfterTheStart", 2, 0, {{QStringLiteral("ab") + STX + letras, letras.left(25), letras.mid(25)}}},
        CasoCorte{"IncompleteFrameDropsWhatPrecedesTheStart",
                  2,
                  0,
                  {{QStringLiteral("01234567890123456789") + STX + "abcdefghij", {}, STX + "abcdefghij"},
                   {letras, "abcdefghij" + letras.left(15), letras.mid(15)}}},
        CasoCorte{"ShorterThanAFrameKeepsEverything",
                  2,
                  0,
                  {{QStringLiteral("ab") + STX + "abcdefghij", {}, QStringLiteral("ab") + STX + "abcdefghij"}}},
        CasoCorte{"WithoutStartTheBufferKeepsItsLast200", 2, 0, {{lixo300, {}, lixo300.right(200)}}},
        CasoCorte{"OneFramePerCall",
                  2,
                  8,
                  {{STX + "S012345\r" + STX + "S0123", "S012345\r", STX + "S0123"},
                   {QStringLiteral("46\r") + STX + "S012347\r", "S012346\r", STX + "S012347\r"},
                   {{}, "S012347\r", {}}}},
        CasoCorte{"FrameBehindLongGarbageIsCut", 2, 8, {{lixo300 + STX + "S012345\r", "S012345\r", {}}}},
        CasoCorte{"IncompleteFrameBehindLongGarbage", 2, 8, {{lixo300 + STX + "S01", {}, STX + "S01"}}},
        CasoCorte{"GarbageBeforeATooShortBufferStays",
                  2,
                  8,
                  {{QStringLiteral("xyz") + STX + "S0", {}, QStringLiteral("xyz") + STX + "S0"}}},
        // The bound applies after a cut only: a frame longer than 200 is awaited whole.
        CasoCorte{"LongFramesAreAwaitedWhole", 2, 250, {{lixo300.left(240), {}, lixo300.left(240)}}},
        CasoCorte{"StartCodeOutsideTheCharacterRange", 0x10002, 0, {{STX + letras, {}, STX + letras}}}),
    [](const ::testing::TestParamInfo<CasoCorte>& info) { return info.param.nome; });

TEST(SomenteDigitosTest, KeepsOnlyAsciiDigitsInOrder) {
    EXPECT_EQ(SomenteDigitos(QStringLiteral(" 1a2.3-4,5\t6")), QStringLiteral("123456"));
    EXPECT_EQ(SomenteDigitos(QStringLiteral("abc")), QString());
    EXPECT_EQ(SomenteDigitos(QStringLiteral("\u0663\uFF11")), QString());  // other scripts' digits are not digits here
}

// The zeros have effects of their own: a buffer length of 0 makes the cutter use 25 characters,
// and 0 checks mean that repetition never gives a stable weight.
TEST(TBalancaTest, StartsEmpty) {
    TBalanca balanca;
    EXPECT_EQ(balanca.Peso(), 0);
    EXPECT_FALSE(balanca.PesoEstavel());
    EXPECT_FALSE(balanca.StringProcessada());
    EXPECT_EQ(balanca.ProtocoloCapturaPeso(), 0);
    EXPECT_EQ(balanca.TamanhoBuffer(), 0);
    EXPECT_EQ(balanca.QuantidadeVezesPesoVerificado, 0);
    EXPECT_EQ(balanca.QuantidadeChecagemPeso, 0);
    EXPECT_EQ(balanca.vSeqPesagemAnterior, 0);
    EXPECT_TRUE(balanca.CaracterPesoEstavel().isEmpty());
    EXPECT_TRUE(balanca.StringSerial().isEmpty());
    EXPECT_FALSE(balanca.UltimaLeituraBalanca().isValid());
}

// 1250 becomes the text "1250", and a field from position 1 with length 4 covers it whole, giving
// 12.5 at two decimals. The buffer length stays 0, so the empty text is not refused for its length
// and counts as processed.
TEST(TBalancaTest, VariantFramesAreReadAsText) {
    TBalanca balanca;
    balanca.setPosicaoInicioPeso(1);
    balanca.setTamanhoPeso(4);
    balanca.setCasasDecimaisPeso(2);
    balanca.processarString(QVariant(1250));
    EXPECT_DOUBLE_EQ(balanca.Peso(), 12.5);
    balanca.processarString(QVariant());  // null gives the empty text: no field, previous weight
    EXPECT_DOUBLE_EQ(balanca.Peso(), 12.5);
    EXPECT_TRUE(balanca.StringProcessada());
}

}  // namespace
