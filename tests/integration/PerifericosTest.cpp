// The station's peripherals with real components: serial ports on pseudo-terminals, loopback
// sockets, the workstation's parameter rows in a real plant database.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "DbTest.h"
#include "Esperar.h"
#include "MessageRecorder.h"
#include "PlantBuilder.h"
#include "PseudoTerminal.h"
#include "peripherals/Perifericos.h"
#include "peripherals/Rotinas.h"
#include "platform/db/Query.h"
#include "station/ConsultasEstacao.h"
#include "station/ThreadLeitura.h"
#include "station/U_ProducaoAutomatizada.h"

namespace {

/// A station window without widgets: records what the reading thread shows.
class JanelaFalsa : public QObject, public IJanelaEstacao {
public:
    QObject* objetoJanela() override { return this; }
    void AlterarProgresso(const QString& t) override { progresso.append(t); }
    void Monitoragem(const QString& m) override { monitor.append(m); }
    void LimparMonitoragem() override { monitor.clear(); }
    // The three callbacks that a test may need to count or list keep no more than a counter or the
    // mode, and the thread pointer handed to ExecutarDepoisThread is not stored.
    void btnatualizarClick() override { ++atualizacoes; }
    void ConfigurarExecucao(int modo) override { modos.append(modo); }
    void ExecutarDepoisThread(TThreadLeitura*) override { ++fins; }

    // Progress texts pile up for the life of the window, while the monitor texts start again at
    // LimparMonitoragem. Tests that compare the monitor's size or whole content therefore see what
    // was written since the last clearing.
    QStringList progresso;
    QStringList monitor;
    QList<int> modos;
    int atualizacoes = 0;
    int fins = 0;
};

class PerifericosTest : public DbTest {
protected:
    static void SetUpTestSuite() {
        // This function hides the one of the base class, so the base setup has to be called by
        // hand, and first, because plant() is used right after it.
        DbTest::SetUpTestSuite();
        PlantBuilder b(plant());
        b.empresa({});
        b.parametros({});
        b.linha({.id = 1});
        b.linha({.id = 2, .descricao = "Aplipack", .fornecedor = "Aplipack"});
        b.linha({.id = 3, .descricao = "Torfresma", .fornecedor = "Torfresma"});
    }
    void SetUp() override {
        // The recorder is one instance shared by the tests. Many of them compare the whole list of
        // messages, so texts left by an earlier test would make them fail.
        MessageRecorder::instance().clear();
        // The same station name is used in dados() and in the calls of
        // CarregaParametrizacaoPeriferico; a different one would find no parameters, as the
        // "OUTRA" case shows.
        qputenv("ClientName", "ESTACAO01");
        // The item rows go before the rows they belong to, the order that a foreign key between
        // the two tables demands. A test that needs a station inserts it with PlantBuilder
        // afterwards.
        plant().exec("delete from korva_pcp.parametro_balanca_item; delete from korva_pcp.parametro_balanca");
    }
    void TearDown() override { qunsetenv("ClientName"); }

    // Reads the line's row at the moment of the call, so a test that changes host_automatizacao or
    // port_automatizacao must do it before calling this for the thread's constructor.
    static TDadosEstacao dados(double linha) {
        db::Query q;
        q.setSql("select l.* from korva_pcp.linha_producao l where id_linha_producao = :id");
        q.paramByName("id").setReal(linha);
        q.open();
        TDadosEstacao d;
        d.linha = q.registro();
        d.nomeEstacao = "ESTACAO01";
        return d;
    }
};

TEST_F(PerifericosTest, ParametersLoadItemOverStationAndModel) {
    PlantBuilder(plant()).estacao({.portaLeitor = "com2", .portaBalanca = "/dev/ttyUSB0"});
    // The same setting is given different values in the station's row and in the item's row to
    // show which one wins. The updates have no where clause; for the two parameter tables that is
    // enough, since SetUp left them empty and only this station was added.
    plant().exec(
        "update korva_pcp.parametro_balanca set bits_segundos = 4800, paridade = 'ímpar', controle_fluxo = 'xon', "
        "caracter_estab = 'SX', variacao_verificacao_peso = 2.6;"
        "update korva_pcp.parametro_balanca_item set bits_segundos = 19200, tamanho_buffer = 20;"
        "update korva_pcp.balanca set rotina = null");
    TParametrizacaoPeriferico p;
    CarregaParametrizacaoPeriferico(1, "ESTACAO01", 0, p);
    EXPECT_TRUE(p.Parametrizado);
    EXPECT_EQ(p.BitsSegundos, 19200);  // the item's value over the station's
    EXPECT_EQ(p.BitsDados, 8);         // the station's where the item has none
    EXPECT_EQ(p.Paridade, ppImpar);
    EXPECT_EQ(p.ControleFluxo, cfNenhum);                 // an unknown word keeps the reset value
    EXPECT_EQ(p.TipoRotinaBalanca, QStringLiteral("G"));  // no routine on the model
    // The column holds 'SX', of which the first character is what remains.
    EXPECT_EQ(p.CaracterEstab, QStringLiteral("S"));
    // The 2.6 written above arrives as a whole number, rounded up to 3.
    EXPECT_EQ(p.VariacaoVerificacaoPeso, 3.0);
    EXPECT_EQ(p.TamanhoBuffer, 20);
    EXPECT_EQ(p.PortaComunicacao, QStringLiteral("/dev/ttyUSB0"));  // a device path keeps its case
    EXPECT_EQ(p.PortaComunicacaoLeitor, QStringLiteral("COM2"));
    EXPECT_EQ(p.balancaComunicacao, QStringLiteral("S"));
    // Item 101 is the row whose port the detection tests read back after the search.
    EXPECT_EQ(p.id_parametro_balanca_item.toDouble(), 101.0);
    EXPECT_EQ(p.portaImpressora1, QStringLiteral("127.0.0.1:9100"));

    // A station name with no rows leaves the record unparametrised, with stabilisation on and item
    // id 0, and the call returns normally instead of raising an error.
    TParametrizacaoPeriferico nada;
    CarregaParametrizacaoPeriferico(1, "OUTRA", 0, nada);
    EXPECT_FALSE(nada.Parametrizado);
    EXPECT_EQ(nada.UtilizaEstabilizacaoBalanca, 1);
    EXPECT_EQ(nada.id_parametro_balanca_item.toInt(), 0);
}

TEST_F(PerifericosTest, OnlyWindowsPortNamesAreUpperCased) {
    // With this variable set, COM numbers are resolved under its prefix instead of /dev/ttyS, and
    // the expected paths below would not hold.
    qunsetenv("KORVA_PORTAS_COM");
    struct Case {
        QString coluna;   // as the plant wrote it
        QString porta;    // in the record
        QString caminho;  // the device opened
    };
    // A name counts as a Windows port when "com", in any case, is followed by digits up to the
    // end. The device number is one lower: Com12 becomes COM12 and opens /dev/ttyS11. "coma" and
    // "com1a" fail that test, so they keep their case and are just placed under /dev/, like
    // ttyUSB0; a full path stays as it is.
    for (const Case& c :
         {Case{"com3", "COM3", "/dev/ttyS2"}, Case{"Com12", "COM12", "/dev/ttyS11"}, Case{"COM1", "COM1", "/dev/ttyS0"},
          Case{"ttyUSB0", "ttyUSB0", "/dev/ttyUSB0"}, Case{"ttyACM1", "ttyACM1", "/dev/ttyACM1"},
          Case{"ttyS0", "ttyS0", "/dev/ttyS0"}, Case{"coma", "coma", "/dev/coma"}, Case{"com1a", "com1a", "/dev/com1a"},
          Case{"/dev/serial/by-id/usb-FTDI_A1", "/dev/serial/by-id/usb-FTDI_A1", "/dev/serial/by-id/usb-FTDI_A1"}}) {
        SCOPED_TRACE(c.coluna.toStdString());
        // SetUp ran once for the whole table, so the station of the previous case has to be
        // removed before the next one is inserted under the same name.
        plant().exec("delete from korva_pcp.parametro_balanca_item; delete from korva_pcp.parametro_balanca");
        PlantBuilder(plant()).estacao({.portaLeitor = c.coluna, .portaBalanca = c.coluna});
        TParametrizacaoPeriferico p;
        CarregaParametrizacaoPeriferico(1, "ESTACAO01", 0, p);
        EXPECT_EQ(p.PortaComunicacao, c.porta);
        EXPECT_EQ(p.PortaComunicacaoLeitor, c.porta);
        // The path is derived from the loaded name and not from the column's text, so both
        // conversions are checked in sequence.
        EXPECT_EQ(TComPort::CaminhoDispositivo(p.PortaComunicacao), c.caminho);
    }
}

TEST_F(PerifericosTest, ParityAndFlowControlWords) {
    struct Case {
        QString texto;
        TParidadePeriferico paridade;
        TControleFluxo fluxo;
    };
    // Both functions get the same word, so each row also shows what the function that does not
    // know it answers: parity falls back to ppEspaco and flow control to cfNenhum. "hardware" thus
    // gives ppEspaco with cfHardware, and "par" gives ppPar with cfNenhum. Case is ignored, and
    // the English "even" is not a known parity.
    for (const Case& c :
         {Case{"Nenhum", ppNenhum, cfNenhum}, Case{"par", ppPar, cfNenhum}, Case{"PaR", ppPar, cfNenhum},
          Case{"ímpar", ppImpar, cfNenhum}, Case{"Marca", ppMarca, cfNenhum}, Case{"even", ppEspaco, cfNenhum},
          Case{"", ppEspaco, cfNenhum}, Case{"hardware", ppEspaco, cfHardware},
          Case{"Software", ppEspaco, cfSoftware}}) {
        EXPECT_EQ(ParidadeDeTexto(c.texto), c.paridade) << c.texto.toStdString();
        EXPECT_EQ(ControleFluxoDeTexto(c.texto), c.fluxo) << c.texto.toStdString();
    }
}

TEST_F(PerifericosTest, SerialSettingsByTheTables) {
    PseudoTerminal pty;
    struct Case {
        int baud;
        int bits;
        double parada;
        // The expected speeds are kept apart because the reader accepts fewer of them than the
        // scale: 1200 and 256000 are taken by the scale, while the reader falls back to 9600.
        int baudLeitor, baudBalanca;
        TStopBits stop;
    };
    // Values outside the tables get a fallback: 12345 baud becomes 9600 for both devices, and stop
    // bits of 0 or 1.25 become two, since only 1 and 1.5 lead to another setting. Nine data bits
    // become 8, which is computed in the check below.
    for (const Case& c :
         {Case{1200, 8, 1, 9600, 1200, TStopBits::sbOne}, Case{19200, 7, 1.5, 19200, 19200, TStopBits::sbOneAndHalf},
          Case{256000, 9, 2, 9600, 256000, TStopBits::sbTwo}, Case{12345, 5, 0, 9600, 9600, TStopBits::sbTwo},
          Case{9600, 6, 1.25, 9600, 9600, TStopBits::sbTwo}}) {
        TParametrizacaoPeriferico p;
        p.Parametrizado = true;
        // Reader and scale share a single terminal, which works because they are opened one after
        // the other.
        p.PortaComunicacao = p.PortaComunicacaoLeitor = pty.caminho();
        p.BitsSegundos = p.BitsSegundosLeitor = c.baud;
        p.BitsDados = p.BitsDadosLeitor = c.bits;
        p.BitsParada = p.BitsParadaLeitor = c.parada;
        p.Paridade = p.ParidadeLeitor = ppPar;
        p.ControleFluxo = p.ControleFluxoLeitor = cfHardware;
        TComPort leitor;
        TComDataPacket pacote;
        EXPECT_TRUE(AbreLeitor(leitor, pacote, p));
        EXPECT_EQ(leitor.BaudRate, c.baudLeitor);
        EXPECT_EQ(leitor.DataBits, c.bits >= 5 && c.bits <= 8 ? c.bits : 8);
        EXPECT_EQ(leitor.StopBits, c.stop);
        EXPECT_EQ(leitor.Parity, TParidade::prEven);
        EXPECT_EQ(leitor.FlowControl, TFluxo::fcHardware);
        // The reader has to be closed before the scale is opened: a port that is already held is
        // reported as unavailable, and AbreBalanca would return false.
        FechaPeriferico(&leitor);
        TComPort balanca;
        EXPECT_TRUE(AbreBalanca(&balanca, p));
        EXPECT_EQ(balanca.BaudRate, c.baudBalanca);
        EXPECT_EQ(balanca.StopBits, c.stop);
        FechaPeriferico(&balanca);
    }
    // The fallbacks are applied silently; an odd speed or stop bit value brings up no message for
    // the operator.
    EXPECT_TRUE(MessageRecorder::instance().texts().isEmpty());
}

TEST_F(PerifericosTest, PortIniWrittenOnCloseAndReadBack) {
    PseudoTerminal pty;
    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    p.PortaComunicacaoLeitor = pty.caminho();
    // Speed, data bits and parity are set explicitly here so that they can be recognised when they
    // come back through the file.
    p.BitsSegundosLeitor = 19200;
    p.BitsDadosLeitor = 7;
    p.ParidadeLeitor = ppImpar;
    TComPort porta;
    TComDataPacket pacote;
    ASSERT_TRUE(AbreLeitor(porta, pacote, p));
    // Closing is the step that writes PORT.INI, so the file can be read only after this call.
    FechaPeriferico(&porta);
    QSettings ini(PastaTrabalho() + "PORT.INI", QSettings::IniFormat);
    EXPECT_EQ(ini.value("ComPort/Port").toString(), pty.caminho());
    EXPECT_EQ(ini.value("ComPort/BaudRate").toInt(), 19200);

    // A record without parameters opens the reader with what PORT.INI holds.
    TParametrizacaoPeriferico vazio;
    // A new port object is used, so the settings it ends up with cannot be left over from the
    // first one and must come from the file.
    TComPort outra;
    TComDataPacket outroPacote;
    EXPECT_TRUE(AbreLeitor(outra, outroPacote, vazio));
    EXPECT_EQ(outra.Port, pty.caminho());
    EXPECT_EQ(outra.BaudRate, 19200);
    EXPECT_EQ(outra.DataBits, 7);
    EXPECT_EQ(outra.Parity, TParidade::prOdd);
}

TEST_F(PerifericosTest, PortIniIsWrittenInTheUsersOwnFolder) {
    // Another local user planted a link named as the working folder in the shared temporary folder.
    QTemporaryDir compartilhada;
    // This folder is the target of the link. Anything written through the link would show up here.
    QTemporaryDir alvo;
    QTemporaryDir usuario;
    ASSERT_TRUE(QFile::link(alvo.path(), compartilhada.filePath("MORRIVEL")));
    // The old value is kept so that it can be put back; a process-wide TMPDIR left on a deleted
    // folder would disturb the tests that run later.
    const QByteArray tmpAntes = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(compartilhada.path()));
    // The cache folder is pointed at a folder of the test, so the expected path is known and the
    // real cache of whoever runs the test is not touched.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(usuario.path()));
    PseudoTerminal pty;
    TComPort porta;
    porta.Port = pty.caminho();
    ASSERT_TRUE(porta.Open());
    FechaPeriferico(&porta);
    // The folder depends on the environment, so it is asked for before the variables are put back.
    // The checks below use this stored text.
    const QString pasta = PastaTrabalho();
    qunsetenv("XDG_CACHE_HOME");
    // qgetenv gives an empty array for a variable that was not set, and in that case it is removed
    // again rather than set to an empty text.
    if (tmpAntes.isEmpty()) {
        qunsetenv("TMPDIR");
    } else {
        qputenv("TMPDIR", tmpAntes);
    }
    EXPECT_EQ(pasta, usuario.filePath("MORRIVEL") + "/");
    EXPECT_TRUE(QFile::exists(pasta + "PORT.INI"));
    // The link was there under the expected folder name, yet nothing was written through it.
    EXPECT_TRUE(QDir(alvo.path()).isEmpty());
    // The mask keeps the group and other bits alone. A folder with mode 0700 leaves nothing after
    // the mask, while 0750 would leave read and execute for the group and fail.
    EXPECT_EQ(QFile::permissions(pasta) & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                           QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
              QFileDevice::Permissions());
}

TEST_F(PerifericosTest, MissingOrBusyPortsGiveTheNotFoundMessage) {
    PseudoTerminal pty;
    TComPort dona;
    dona.Port = pty.caminho();
    ASSERT_TRUE(dona.Open());  // held exclusively by another program
    // Existing on disk is not enough: a port held by someone else counts as not there.
    EXPECT_FALSE(PortaExiste(pty.caminho()));
    struct Case {
        QString porta;
    };
    // A missing device, a busy one and an empty name end the same way for the reader: no port, and
    // one warning that quotes the name as it was given.
    for (const Case& c : {Case{"/dev/ttyNAOEXISTE"}, Case{pty.caminho()}, Case{""}}) {
        // Each case compares the complete list of texts, so the warning of the previous case has
        // to go first.
        MessageRecorder::instance().clear();
        TParametrizacaoPeriferico p;
        p.Parametrizado = true;
        p.PortaComunicacaoLeitor = c.porta;
        TComPort porta;
        TComDataPacket pacote;
        EXPECT_FALSE(AbreLeitor(porta, pacote, p));
        EXPECT_EQ(
            MessageRecorder::instance().texts(),
            QStringList{QStringLiteral("Porta de Comunicação parametrizada \"%1\" não existe ou está indisponível.")
                            .arg(c.porta)});
        EXPECT_EQ(MessageRecorder::instance().messages().front().caption, QStringLiteral(".:: Advertência ::."));
    }
    // An empty scale port on a parametrised record: nothing opened and no message.
    MessageRecorder::instance().clear();
    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    TComPort balanca;
    EXPECT_FALSE(AbreBalanca(&balanca, p));
    EXPECT_TRUE(MessageRecorder::instance().texts().isEmpty());
}

TEST_F(PerifericosTest, ScaleDetectionStoresTheNumberedPortThatAnswers) {
    QTemporaryDir pasta;
    PseudoTerminal mudo;
    PseudoTerminal balanca;
    // A COM number is looked up as the prefix plus the number minus one. With the prefix ending in
    // "com", COM3 is the link com2 and COM7 is the link com6.
    ASSERT_TRUE(QFile::link(mudo.caminho(), pasta.filePath("com2")));     // COM3, named by the record, silent
    ASSERT_TRUE(QFile::link(balanca.caminho(), pasta.filePath("com6")));  // COM7 answers
    // The prefix must be in place before the port names are resolved, and is removed again once
    // the search is over.
    qputenv("KORVA_PORTAS_COM", pasta.filePath("com").toLocal8Bit());
    PlantBuilder(plant()).estacao({.portaLeitor = "", .portaBalanca = "COM3", .detectarPorta = 1});
    std::atomic<bool> parar{false};
    // The frame is repeated every 5 ms because the moment at which the search listens on COM7 is
    // not known; a single frame could be gone by then.
    std::thread escritor([&] {
        while (!parar) {
            balanca.escrever("\x02S012345\r");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    TParametrizacaoPeriferico p;
    CarregaParametrizacaoPeriferico(1, "ESTACAO01", 0, p);
    TComPort porta;
    // The search starts from the port of the record, where the silent terminal sits, so finding
    // the scale means moving on from it.
    porta.Port = p.PortaComunicacao;
    DetectaPortaBalanca(p, porta);
    // The writer is stopped and joined before any check. Destroying a std::thread that is still
    // joinable ends the whole program.
    parar = true;
    escritor.join();
    qunsetenv("KORVA_PORTAS_COM");
    EXPECT_EQ(porta.Port, QStringLiteral("COM7"));
    // The port that answered is left open for the caller and does not have to be opened again.
    EXPECT_TRUE(porta.Connected());
    // The number found is stored in the item row, so the next load of the parameters starts from
    // COM7.
    EXPECT_EQ(
        plant().scalar("select porta from korva_pcp.parametro_balanca_item where id_parametro_balanca_item = 101"),
        QVariant("COM7"));
    EXPECT_TRUE(MessageRecorder::instance().texts().isEmpty());
}

TEST_F(PerifericosTest, ScaleDetectionWarnsWhenNoPortAnswers) {
    QTemporaryDir pasta;
    // The folder is empty, so no COM number has a device behind it and the search cannot succeed.
    qputenv("KORVA_PORTAS_COM", pasta.filePath("com").toLocal8Bit());
    // The record is filled by hand; no station exists in the database for this test.
    TParametrizacaoPeriferico p;
    p.detectar_porta_serial = 1;
    p.PortaComunicacao = "COM1";
    TComPort porta;
    porta.Port = "COM1";
    DetectaPortaBalanca(p, porta);
    qunsetenv("KORVA_PORTAS_COM");
    // The list holds one warning for the search as a whole, not one per port that failed.
    EXPECT_EQ(
        MessageRecorder::instance().texts(),
        QStringList{"Atenção! Balança não localizada! Verifique se a Balança está ligada e conectada na Estação de "
                    "Trabalho!!"});
}

TEST_F(PerifericosTest, SerialLineThreadOpensReaderAndScaleAndFillsTheHolders) {
    PseudoTerminal leitor;
    PseudoTerminal balanca;
    PlantBuilder(plant()).estacao({.portaLeitor = leitor.caminho(), .portaBalanca = balanca.caminho()});
    TConsultasEstacao consultas;
    JanelaFalsa janela;
    auto estado = std::make_shared<TEstadoEstacao>();
    // The constructor itself loads the parameters and opens the ports. No test here calls start(),
    // so no cycle competes with the test for what arrives in the holders.
    auto* thread = new TThreadLeitura(janela, estado, consultas, dados(1));
    EXPECT_TRUE(thread->ComPortLeitor->Connected());
    ASSERT_NE(thread->ComPortBalanca, nullptr);
    EXPECT_TRUE(thread->ComPortBalanca->Connected());
    EXPECT_EQ(thread->FListaDeBalanca.size(), 1u);
    EXPECT_EQ(thread->parametroPeriferico.PortaComunicacaoLeitor, leitor.caminho());

    // What comes before the start character is dropped, the carriage return ends the packet, and
    // the blanks around the code are trimmed. The blank after \x02 also ends the escape in the C++
    // literal: a digit there would be read as part of the hexadecimal number.
    leitor.escrever("lixo\x02  1010100010000000001R1012%  \r");
    ASSERT_TRUE(esperar([&] { return !estado->vRetornoComPortLeitor.ler().isEmpty(); }));
    // ler() looks without taking, so this code is still the first one when tomar() is called
    // below.
    EXPECT_EQ(estado->vRetornoComPortLeitor.ler(), QStringLiteral("1010100010000000001R1012%"));
    // Codes wait in arrival order, each taken once; a packet of blanks adds none.
    leitor.escrever("\x02   \r\x02  1010100010000000002R1012%\r");
    EXPECT_EQ(estado->vRetornoComPortLeitor.tomar(), QStringLiteral("1010100010000000001R1012%"));
    ASSERT_TRUE(esperar([&] { return !estado->vRetornoComPortLeitor.ler().isEmpty(); }));
    EXPECT_EQ(estado->vRetornoComPortLeitor.tomar(), QStringLiteral("1010100010000000002R1012%"));
    // Taking from an empty queue gives an empty text instead of waiting.
    EXPECT_EQ(estado->vRetornoComPortLeitor.tomar(), QString());

    // Unlike the reader's queue, which shows the oldest code first, the scale's holder shows the
    // latest frame: after two frames ler() gives S012346 although nobody took S012345.
    balanca.escrever("\x02S012345\r\x02S012346\r");
    ASSERT_TRUE(esperar([&] { return estado->vRetornoComPortBalanca.ler() == u"S012346"; }));

    // Disconnecting closes the ports but keeps the objects, so their state can still be asked
    // until the thread is deleted.
    thread->DesconectarThread();
    EXPECT_FALSE(thread->ComPortLeitor->Connected());
    EXPECT_FALSE(thread->ComPortBalanca->Connected());
    delete thread;
}

TEST_F(PerifericosTest, SerialLineThreadDetectsTheScaleOnANumberedPortAndKeepsItsPackets) {
    QTemporaryDir pasta;
    PseudoTerminal leitor;
    PseudoTerminal mudo;
    PseudoTerminal balanca;
    ASSERT_TRUE(QFile::link(mudo.caminho(), pasta.filePath("com2")));     // COM3, named by the record, silent
    ASSERT_TRUE(QFile::link(balanca.caminho(), pasta.filePath("com6")));  // COM7 answers
    qputenv("KORVA_PORTAS_COM", pasta.filePath("com").toLocal8Bit());
    // The variable is removed by a guard because an ASSERT leaves the function early, and the
    // tests that follow would otherwise resolve COM ports in a deleted folder.
    const auto restaura = qScopeGuard([] { qunsetenv("KORVA_PORTAS_COM"); });
    PlantBuilder(plant()).estacao({.portaLeitor = leitor.caminho(), .portaBalanca = "COM3", .detectarPorta = 1});

    std::atomic<bool> parar{false};
    std::thread escritor([&] {
        while (!parar) {
            balanca.escrever("\x02S012345\r");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    // Locals are destroyed in reverse order: the reading thread object goes first, then this guard
    // stops and joins the writer, and after that the std::thread and the terminals it writes to
    // disappear. Moving the guard above the writer would leave a joinable thread at its
    // destructor.
    const auto paraEscritor = qScopeGuard([&] {
        parar = true;
        escritor.join();
    });
    TConsultasEstacao consultas;
    JanelaFalsa janela;
    auto estado = std::make_shared<TEstadoEstacao>();
    // The search runs inside the constructor, so the writer has to be sending already at this
    // point.
    std::unique_ptr<TThreadLeitura> thread(new TThreadLeitura(janela, estado, consultas, dados(1)));

    EXPECT_TRUE(MessageRecorder::instance().texts().isEmpty())
        << MessageRecorder::instance().texts().join('\n').toStdString();
    // The same stored result as when DetectaPortaBalanca is called directly, here reached through
    // the thread's constructor.
    EXPECT_EQ(
        plant().scalar("select porta from korva_pcp.parametro_balanca_item where id_parametro_balanca_item = 101"),
        QVariant("COM7"));
    ASSERT_NE(thread->ComPortBalanca, nullptr);
    EXPECT_EQ(thread->ComPortBalanca->Port, QStringLiteral("COM7"));
    EXPECT_TRUE(thread->ComPortBalanca->Connected());
    // After the probe the scale's frames reach the station's holder through the splitter.
    estado->vRetornoComPortBalanca.limpar();
    // The scale repeats one and the same frame, so a match proves a new arrival only because the
    // holder was emptied just before.
    EXPECT_TRUE(esperar([&] { return estado->vRetornoComPortBalanca.ler() == u"S012345"; }));
    thread->DesconectarThread();
}

TEST_F(PerifericosTest, GenericWeightReading) {
    PseudoTerminal leitor;
    PseudoTerminal balanca;
    PlantBuilder(plant()).estacao({.portaLeitor = leitor.caminho(), .portaBalanca = balanca.caminho()});
    TConsultasEstacao consultas;
    JanelaFalsa janela;
    TThreadLeitura thread(janela, std::make_shared<TEstadoEstacao>(), consultas, dados(1));
    // Frames outside a weighing window are ignored without the parser.
    thread.pesagemAtiva = false;
    // The frame is well formed, yet the answer is an empty text and not "0", which keeps "not
    // weighing" apart from a weight of zero.
    EXPECT_EQ(thread.LeituraGenerica("S012345"), QString());
    thread.pesagemAtiva = true;
    EXPECT_EQ(thread.LeituraGenerica("S0A2345"), QStringLiteral("0"));  // nothing accepted yet
    struct Case {
        QString quadro;
        QString peso;
    };
    // The digits after the status letter are thousandths: 012345 gives 12,345 and 012500 gives
    // 12,5, with a decimal comma and no trailing zeros. The order of the rows matters: S0-1250 is
    // not accepted and repeats the 12,5 of the row before it, as S0A2345 gave the initial 0.
    for (const Case& c : {Case{"S012345", "12,345"}, Case{"M012500", "12,5"}, Case{"S0-1250", "12,5"},
                          Case{"S0123", "0,123"}, Case{"S000000", "0"}}) {
        EXPECT_EQ(thread.LeituraGenerica(c.quadro), c.peso) << c.quadro.toStdString();
    }
    // Reading frames does not by itself set the weight to be stored.
    EXPECT_DOUBLE_EQ(thread.Peso_Gravar, 0);
}

TEST_F(PerifericosTest, PortProbe) {
    QTcpServer aberta;
    ASSERT_TRUE(aberta.listen(QHostAddress::LocalHost));
    // Listening and closing again gives a port number that was free a moment ago, so a connection
    // to it is refused.
    QTcpServer reservada;
    ASSERT_TRUE(reservada.listen(QHostAddress::LocalHost));
    const quint16 fechada = reservada.serverPort();
    reservada.close();
    EXPECT_TRUE(TF_ProducaoAutomatizada::PortIsOpen(aberta.serverPort(), "127.0.0.1"));
    EXPECT_FALSE(TF_ProducaoAutomatizada::PortIsOpen(fechada, "127.0.0.1"));
}

TEST_F(PerifericosTest, SerialLineWithoutScaleParametersIsNotStarted) {
    TConsultasEstacao consultas;
    JanelaFalsa janela;
    // SetUp removed the scale parameters and none were added. The constructor shows its message
    // and then throws, so no thread object comes into being.
    EXPECT_THROW(TThreadLeitura(janela, std::make_shared<TEstadoEstacao>(), consultas, dados(1)), ui::SilentAbort);
    EXPECT_EQ(MessageRecorder::instance().texts(),
              QStringList{"ATENÇÃO! Não existem balanças parametrizadas. Por favor verifique."});
    MessageRecorder::instance().clear();
    // Now the parameters exist, but the terminal is marked as having no serial port, which stops
    // the constructor with a different text.
    PlantBuilder(plant()).estacao({.terminalSemPortaSerial = 1});
    EXPECT_THROW(TThreadLeitura(janela, std::make_shared<TEstadoEstacao>(), consultas, dados(1)), ui::SilentAbort);
    EXPECT_EQ(MessageRecorder::instance().texts(),
              QStringList{"ATENÇÃO! Terminal sem porta serial configurada. Por favor verifique."});
}

TEST_F(PerifericosTest, AplipackClientQueuesEachTextTrimmedInArrivalOrder) {
    QTcpServer servidor;
    ASSERT_TRUE(servidor.listen(QHostAddress::LocalHost));
    // The system chose the server's port, so it has to be written to the line's row before
    // dados(2) reads that row.
    plant().exec(
        QStringLiteral("update korva_pcp.linha_producao set host_automatizacao = '127.0.0.1', port_automatizacao = %1 "
                       "where id_linha_producao = 2")
            .arg(servidor.serverPort()));
    TConsultasEstacao consultas;
    JanelaFalsa janela;
    auto estado = std::make_shared<TEstadoEstacao>();
    auto thread = std::make_unique<TThreadLeitura>(janela, estado, consultas, dados(2));
    // The comparison covers the whole monitor: the constructor writes these two texts, in this
    // order, and nothing else.
    EXPECT_EQ(janela.monitor, (QStringList{"Inicio Periferico ", "Client False"}));
    ASSERT_TRUE(thread->ssClientAutomatizacao->Active());
    EXPECT_TRUE(MessageRecorder::instance().texts().isEmpty());
    // The connection may already have been accepted while the constructor ran. Waiting without
    // looking at the pending ones first would then wait for a second connection that does not
    // come.
    ASSERT_TRUE(servidor.hasPendingConnections() || servidor.waitForNewConnection(2000));
    // The socket belongs to the server object, which deletes it; the test must not.
    QTcpSocket* conexao = servidor.nextPendingConnection();
    conexao->write(" AP0000001;101010012;12.34\r\n");
    conexao->flush();
    ASSERT_TRUE(esperar([&] { return !estado->vRetornossClientAutomatizacao.ler().isEmpty(); }));
    EXPECT_EQ(estado->vRetornossClientAutomatizacao.ler(), QStringLiteral("AP0000001;101010012;12.34"));
    // Texts that come before the cycle takes one wait for it in arrival order, one per line when
    // the server ends them with a line break.
    conexao->write("primeira");
    conexao->flush();
    // Two entries, because the first text was looked at with ler() and not taken. The wait also
    // separates the writes: "primeira" has no line break, and if "segunda" were sent at once TCP
    // could deliver both in one piece.
    ASSERT_TRUE(esperar([&] { return estado->vRetornossClientAutomatizacao.tamanho() == 2; }));
    conexao->write("segunda\r\nterceira\r\n");
    conexao->flush();
    ASSERT_TRUE(esperar([&] { return estado->vRetornossClientAutomatizacao.tamanho() == 4; }));
    // limpar() empties the queue and hands back what was in it, oldest first.
    EXPECT_EQ(estado->vRetornossClientAutomatizacao.limpar(),
              (QStringList{"AP0000001;101010012;12.34", "primeira", "segunda", "terceira"}));
    thread->DesconectarThread();
    EXPECT_FALSE(thread->ssClientAutomatizacao->Active());
}

TEST_F(PerifericosTest, UnreachableAutomationServerWarnsAndTheStationGoesOn) {
    QTcpServer reservado;
    ASSERT_TRUE(reservado.listen(QHostAddress::LocalHost));
    const quint16 porta = reservado.serverPort();
    reservado.close();  // nothing listens there now
    plant().exec(
        QStringLiteral("update korva_pcp.linha_producao set host_automatizacao = '127.0.0.1', port_automatizacao = %1 "
                       "where id_linha_producao = 2")
            .arg(porta));
    TConsultasEstacao consultas;
    JanelaFalsa janela;
    QElapsedTimer relogio;
    relogio.start();
    auto thread = std::make_unique<TThreadLeitura>(janela, std::make_shared<TEstadoEstacao>(), consultas, dados(2));
    // A refused connection on the loopback address fails almost at once, so the elapsed time shows
    // that the constructor keeps waiting for the server before it gives up.
    EXPECT_GE(relogio.elapsed(), 600);
    // The serial port message is reused, with host and port in place of the device name.
    EXPECT_EQ(MessageRecorder::instance().texts(),
              QStringList{
                  QStringLiteral("Porta de Comunicação parametrizada \"127.0.0.1:%1\" não existe ou está indisponível.")
                      .arg(porta)});
    // In contrast to a serial line without parameters, the constructor does not throw: the client
    // object exists and is merely inactive.
    EXPECT_FALSE(thread->ssClientAutomatizacao->Active());
}

TEST_F(PerifericosTest, TorfresmaServerReceivesFromAConnectingClientAndReplies) {
    // Here the thread is the server and needs a port number in its row. A free one is found by
    // listening for a moment, and must be released before the thread can listen on it.
    QTcpServer reservado;
    ASSERT_TRUE(reservado.listen(QHostAddress::LocalHost));
    const quint16 porta = reservado.serverPort();
    reservado.close();
    plant().exec(
        QStringLiteral("update korva_pcp.linha_producao set port_automatizacao = %1 where id_linha_producao = 3")
            .arg(porta));
    TConsultasEstacao consultas;
    JanelaFalsa janela;
    auto estado = std::make_shared<TEstadoEstacao>();
    auto thread = std::make_unique<TThreadLeitura>(janela, estado, consultas, dados(3));
    ASSERT_TRUE(thread->ssServerAutomatizacao->Active());
    // Without a connection the reply is reported as not sent, through the return value and not
    // through an exception.
    EXPECT_FALSE(thread->ssServerAutomatizacao->EnviarPrimeiraConexao("200: Transação OK"));  // nobody connected yet

    QTcpSocket cliente;
    cliente.connectToHost(QHostAddress::LocalHost, porta);
    ASSERT_TRUE(cliente.waitForConnected(2000));
    cliente.write(" 1010100010000000001R1012%12345g ");
    cliente.flush();
    ASSERT_TRUE(esperar([&] { return !estado->vRetornossServerAutomatizacao.ler().isEmpty(); }));
    // The blanks at both ends are kept, whereas the Aplipack client trims its texts.
    EXPECT_EQ(estado->vRetornossServerAutomatizacao.ler(), QStringLiteral(" 1010100010000000001R1012%12345g "));
    ASSERT_TRUE(esperar([&] { return thread->ssServerAutomatizacao->ActiveConnections() == 1; }));
    EXPECT_TRUE(thread->ssServerAutomatizacao->EnviarPrimeiraConexao("200: Transação OK"));
    // The client's own socket also has to be served for the bytes to arrive, hence the short
    // waitForReadyRead inside the condition.
    ASSERT_TRUE(esperar([&] { return cliente.bytesAvailable() > 0 || cliente.waitForReadyRead(10); }));
    // The comparison reads the bytes as Latin-1, so it also fixes the encoding of the reply: in
    // UTF-8 the accented letters would take two bytes and not match.
    EXPECT_EQ(QString::fromLatin1(cliente.readAll()), QStringLiteral("200: Transação OK"));
}

// Frames the cycle will never take are not dropped unseen: the oldest one past the queue's limit,
// and every one still queued when the station stops, is recorded as not processed and the peer is
// answered "400: ...". A message equal to the one before it would have been taken once: it is not.
TEST_F(PerifericosTest, TorfresmaFramesNeverTakenAreRecordedAndAnswered) {
    QTcpServer reservado;
    ASSERT_TRUE(reservado.listen(QHostAddress::LocalHost));
    const quint16 porta = reservado.serverPort();
    reservado.close();
    // The check at the end compares the complete table, so rows from other tests must be gone.
    plant().exec(
        QStringLiteral("delete from korva_pcp.producao_automatica;"
                       "update korva_pcp.linha_producao set port_automatizacao = %1 where id_linha_producao = 3")
            .arg(porta));
    TConsultasEstacao consultas;
    JanelaFalsa janela;
    auto estado = std::make_shared<TEstadoEstacao>();
    auto thread = std::make_unique<TThreadLeitura>(janela, estado, consultas, dados(3));
    QTcpSocket cliente;
    cliente.connectToHost(QHostAddress::LocalHost, porta);
    ASSERT_TRUE(cliente.waitForConnected(2000));
    ASSERT_TRUE(esperar([&] { return thread->ssServerAutomatizacao->ActiveConnections() == 1; }));
    // The number n goes into the label, so frames are distinct and can be recognised in the table:
    // frame(1) carries 1030000001, which is the id_pre_etiqueta expected below.
    const auto frame = [](int n) { return QStringLiteral("000101010%1R1012%18500g").arg(1030000000 + n); };
    QByteArray recebido;
    // Replies carry no line break and may arrive joined or in pieces. They are therefore collected
    // over all calls and split at "400: ", which leaves the causes: "400: A400: B" gives A and B.
    const auto respostas = [&] {
        recebido += cliente.readAll();
        return QString::fromLatin1(recebido).split(QStringLiteral("400: "), Qt::SkipEmptyParts);
    };

    // The line stands (no cycle takes frames): one more than the queue holds.
    QByteArray enviados;
    // All the frames go out in one write, so the server has to separate them by their line breaks.
    for (int n = 1; n <= TFilaLeituras::kLimite + 1; ++n) enviados += frame(n).toLatin1() + "\r\n";
    cliente.write(enviados);
    cliente.flush();
    ASSERT_TRUE(esperar([&] { return respostas().size() == 1; }, 10000)) << recebido.toStdString();
    EXPECT_EQ(respostas(), QStringList{TThreadLeitura::causaFilaCheia()});
    // The queue stays full: the oldest frame made room for the newest, and a single answer was
    // sent.
    EXPECT_EQ(estado->vRetornossServerAutomatizacao.tamanho(), TFilaLeituras::kLimite);

    // The station stops with the rest queued; the same frame twice in a row counts once.
    estado->vRetornossServerAutomatizacao.limpar();
    // The frames are put straight into the queue, without the socket. The limpar() above dropped
    // the earlier ones without recording them, which is why frames 2 onwards are missing from the
    // table below.
    for (const int n : {300, 301, 301}) estado->vRetornossServerAutomatizacao.acrescentar(frame(n));
    thread->DescartarQuadrosPendentes();
    EXPECT_EQ(estado->vRetornossServerAutomatizacao.tamanho(), 0);
    ASSERT_TRUE(esperar([&] { return respostas().size() == 3; }, 10000)) << recebido.toStdString();
    // The first answer is the one for the full queue, so it is skipped; the three queued frames
    // give two answers because 301 was repeated.
    EXPECT_EQ(respostas().mid(1), QStringList(2, TThreadLeitura::causaLinhaParada()));
    // One row per discarded frame in the order of discarding, with the label, the line, the raw
    // frame and the same cause that was sent to the peer.
    EXPECT_EQ(plant().column("select id_pre_etiqueta || '|' || id_linha_producao || '|' || string_plc || '|' || "
                             "mensagem_erro from korva_pcp.producao_automatica order by id_producao_automatica"),
              (QStringList{"1030000001|3|" + frame(1) + "|" + TThreadLeitura::causaFilaCheia(),
                           "1030000300|3|" + frame(300) + "|" + TThreadLeitura::causaLinhaParada(),
                           "1030000301|3|" + frame(301) + "|" + TThreadLeitura::causaLinhaParada()}));
    EXPECT_EQ(janela.monitor.filter(QStringLiteral("Quadro não processado")).size(), 3) << janela.monitor.join('\n').toStdString();
}

TEST_F(PerifericosTest, TorfresmaServerAcceptsOnlyTheLinesEquipmentOneConnectionAtATime) {
    QTcpServer reservado;
    ASSERT_TRUE(reservado.listen(QHostAddress::LocalHost));
    const quint16 porta = reservado.serverPort();
    reservado.close();
    // A host in the line's row names the one peer that the server accepts. It has to be there
    // before the thread is built.
    plant().exec(QStringLiteral("update korva_pcp.linha_producao set host_automatizacao = '127.0.0.2', "
                                "port_automatizacao = %1 where id_linha_producao = 3")
                     .arg(porta));
    TConsultasEstacao consultas;
    JanelaFalsa janela;
    auto estado = std::make_shared<TEstadoEstacao>();
    auto thread = std::make_unique<TThreadLeitura>(janela, estado, consultas, dados(3));
    plant().exec("update korva_pcp.linha_producao set host_automatizacao = null where id_linha_producao = 3");
    ASSERT_TRUE(thread->ssServerAutomatizacao->Active());
    const auto conectar = [porta](QTcpSocket& c, const char* origem) {
        c.bind(QHostAddress(QString::fromLatin1(origem)));
        c.connectToHost(QHostAddress::LocalHost, porta);
        return c.waitForConnected(2000);
    };

    // Another host of the network: closed at once, its frame never reaches the cycle.
    QTcpSocket intruso;
    // The connection itself succeeds, because the system completes it before the server looks at
    // the address. The refusal then shows as a close from the other side.
    ASSERT_TRUE(conectar(intruso, "127.0.0.1"));
    intruso.write("0001010101030000001R1012%18500g");
    intruso.flush();
    ASSERT_TRUE(esperar([&] { return intruso.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(estado->vRetornossServerAutomatizacao.ler().isEmpty());
    ASSERT_EQ(janela.monitor.size(), 1);
    // Start and end are compared separately because a socket that serves IPv6 as well may show the
    // address with the prefix ::ffff: in front.
    EXPECT_TRUE(janela.monitor[0].startsWith("Conexão de ")) << janela.monitor[0].toStdString();
    EXPECT_TRUE(janela.monitor[0].endsWith("127.0.0.1 recusada: o equipamento da linha é 127.0.0.2"))
        << janela.monitor[0].toStdString();

    // The equipment; when it connects again, the new connection replaces the old one.
    QTcpSocket primeira;
    ASSERT_TRUE(conectar(primeira, "127.0.0.2"));
    ASSERT_TRUE(esperar([&] { return thread->ssServerAutomatizacao->ActiveConnections() == 1; }));
    QTcpSocket segunda;
    ASSERT_TRUE(conectar(segunda, "127.0.0.2"));
    ASSERT_TRUE(esperar([&] { return primeira.state() == QAbstractSocket::UnconnectedState; }));
    segunda.write("0001010101030000001R1012%18500g");
    segunda.flush();
    ASSERT_TRUE(esperar([&] { return !estado->vRetornossServerAutomatizacao.ler().isEmpty(); }));
    // The count is still one after the second connection, so EnviarPrimeiraConexao can reach only
    // the new socket.
    EXPECT_EQ(thread->ssServerAutomatizacao->ActiveConnections(), 1);
    EXPECT_TRUE(thread->ssServerAutomatizacao->EnviarPrimeiraConexao("200: Transação OK"));
    ASSERT_TRUE(esperar([&] { return segunda.bytesAvailable() > 0 || segunda.waitForReadyRead(10); }));
    EXPECT_EQ(QString::fromLatin1(segunda.readAll()), QStringLiteral("200: Transação OK"));
}

TEST_F(PerifericosTest, NumbersAndTrimmedTexts) {
    struct Case {
        QString texto;
        double valor;
    };
    // Points are dropped as thousands separators and the comma is the decimal mark, so 1.234 is
    // 1234 and 12,5 is 12.5. Text that is not a number, the empty one included, gives the second
    // argument, here -1.
    for (const Case& c : {Case{"1.234", 1234}, Case{"12a", -1}, Case{"0000000001", 1}, Case{"", -1}, Case{"12,5", 12.5},
                          Case{" 42 ", 42}}) {
        EXPECT_EQ(TextoParaNumero(c.texto, -1), c.valor) << c.texto.toStdString();
    }
    // The blanks after \x02 are needed in the literal itself: a, b and c are hexadecimal digits
    // and would be swallowed by the escape if they followed it directly.
    EXPECT_EQ(AparaControle(QStringLiteral("\x02  abc \r\n")), QStringLiteral("abc"));
    EXPECT_EQ(AparaControle(QStringLiteral("   ")), QString());
}

// A scale sends all the time while the line clears the port's input after each box. The read the
// port was woken for may then find nothing (EAGAIN, a resource error to the serial port): the
// device is still there, and must not be closed as lost.
TEST_F(PerifericosTest, ClearingTheInputWhileTheDeviceSendsLosesNoDevice) {
    PseudoTerminal pty;
    TComPort porta;
    porta.Port = pty.caminho();
    ASSERT_TRUE(porta.Open()) << porta.errorString().toStdString();
    QString perdida;
    // Both signals are delivered while this thread runs processEvents or waits in esperar, so the
    // two variables are touched by this thread alone and need no lock.
    QObject::connect(&porta, &TComPort::perdida, [&](const QString& motivo) { perdida = motivo; });
    QByteArray recebido;
    QObject::connect(&porta, &TComPort::dadosRecebidos, [&](const QByteArray& d) { recebido += d; });
    std::atomic<bool> fim{false};
    std::thread balanca([&] {
        while (!fim) {
            pty.escrever("\x02S018500\r");
            // A frame every 200 microseconds against a flush every 50 makes it likely that the
            // input vanishes between the wake-up and the read many times within the three seconds.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    // The input is cleared from another descriptor of the same terminal, at any moment: between
    // the port seeing characters and reading them, now and then.
    const int limpa = ::open(QFile::encodeName(pty.caminho()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(limpa, 0);
    std::thread limpeza([&] {
        while (!fim) {
            ::tcflush(limpa, TCIFLUSH);
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 3000 && perdida.isEmpty()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Both threads end before the descriptor is closed; a flush after that would act on a closed
    // number, or on whatever file had received the same one.
    fim = true;
    balanca.join();
    limpeza.join();
    ::close(limpa);
    EXPECT_EQ(perdida, QString());
    ASSERT_TRUE(porta.Connected());
    // The text is emptied and the new frame carries another weight, 012345 instead of 018500, so a
    // match cannot come from frames sent during the loop.
    recebido.clear();
    pty.escrever("\x02S012345\r");
    EXPECT_TRUE(esperar([&] { return recebido.contains("S012345"); }));
}

TEST_F(PerifericosTest, CommunicationPortNames) {
    // As above, the expected names hold only without the prefix from the environment.
    qunsetenv("KORVA_PORTAS_COM");
    EXPECT_EQ(TComPort::CaminhoDispositivo("COM1"), QStringLiteral("/dev/ttyS0"));
    // The conversion ignores case by itself, so it also works for a name that did not pass through
    // the loading of the parameters.
    EXPECT_EQ(TComPort::CaminhoDispositivo("com12"), QStringLiteral("/dev/ttyS11"));
    EXPECT_EQ(TComPort::CaminhoDispositivo("ttyUSB0"), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(TComPort::CaminhoDispositivo("/tmp/x/balanca"), QStringLiteral("/tmp/x/balanca"));
}

}  // namespace
