// A label that registers anything is one transaction of the job's database: on a plant database,
// through real threads, the etiqueta program killed at the printer, FIFOs that take nothing and
// the virtual printer.
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDate>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include "Esperar.h"
#include "ImpressoraVirtual.h"
#include "MessageRecorder.h"
#include "PlantBuilder.h"
#include "TestDatabase.h"
#include "labels/U_GeraEtiquetaProducao.h"
#include "module/ProducaoAutomatizada.h"
#include "module/U_Datamodule_Library.h"
#include "platform/db/Query.h"

namespace {

/// A printer port that takes nothing: a FIFO whose pipe is full, so a writer waits for room (at
/// most the printer wait) until the test reads.
class PortaParada {
public:
    PortaParada() : m_caminho(m_pasta.filePath(QStringLiteral("lp0"))) {
        const QByteArray caminho = QFile::encodeName(m_caminho);
        if (!m_pasta.isValid() || ::mkfifo(caminho.constData(), 0600) != 0) return;
        struct stat s {};
        m_leitura = ::open(caminho.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const int escrita = ::open(caminho.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (m_leitura < 0 || escrita < 0 || ::fstat(m_leitura, &s) != 0) return;
        m_dispositivo = s.st_dev;
        m_inode = s.st_ino;
        // Whole pages, then single bytes: not one byte of room is left.
        const QByteArray pagina(4096, 'x');
        while (::write(escrita, pagina.constData(), size_t(pagina.size())) > 0) m_enchimento += pagina.size();
        while (::write(escrita, "x", 1) == 1) ++m_enchimento;
        ::close(escrita);
        m_pronta = m_enchimento > 0;
    }
    ~PortaParada() {
        if (m_leitura >= 0) ::close(m_leitura);
    }
    PortaParada(const PortaParada&) = delete;
    PortaParada& operator=(const PortaParada&) = delete;

    bool pronta() const { return m_pronta; }
    QString caminho() const { return m_caminho; }

    /// The process holds the FIFO open besides this test's own reading end: it is at the printer.
    bool abertaPor(pid_t pid) const {
        const QByteArray pasta = "/proc/" + QByteArray::number(pid) + "/fd";
        DIR* d = ::opendir(pasta.constData());
        if (!d) return false;
        bool aberta = false;
        while (const dirent* e = ::readdir(d)) {
            const int fd = QByteArray(e->d_name).toInt();
            if (e->d_name[0] == '.' || (pid == ::getpid() && fd == m_leitura)) continue;
            struct stat s {};
            const QByteArray link = pasta + '/' + e->d_name;
            if (::stat(link.constData(), &s) == 0 && s.st_dev == m_dispositivo && s.st_ino == m_inode) aberta = true;
        }
        ::closedir(d);
        return aberta;
    }

    /// Reads until the writer closes the FIFO: what it wrote after the filling. Any thread.
    QByteArray esvaziar() {
        QByteArray lidos;
        char bloco[4096];
        const QDeadlineTimer guarda(kGuardaMs);
        while (!guarda.hasExpired()) {
            const ssize_t n = ::read(m_leitura, bloco, sizeof bloco);
            if (n > 0) {
                lidos.append(bloco, n);
            } else if (n == 0) {
                break;
            } else {
                QThread::msleep(2);
            }
        }
        return lidos.mid(m_enchimento);
    }

private:
    QTemporaryDir m_pasta;
    QString m_caminho;
    int m_leitura = -1;
    dev_t m_dispositivo = 0;
    ino_t m_inode = 0;
    qsizetype m_enchimento = 0;
    bool m_pronta = false;
};

/// Ends the test program when the window thread and a label job wait for each other: no test can
/// go on after that.
class GuardaImpasse {
public:
    explicit GuardaImpasse(const char* oQue)
        : m_vigia([this, oQue] {
              std::unique_lock trava(m_mutex);
              if (!m_fim.wait_for(trava, std::chrono::milliseconds(kGuardaMs), [this] { return m_terminou; })) {
                  std::fprintf(stderr, "deadlock: %s\n", oQue);
                  std::abort();
              }
          }) {}
    ~GuardaImpasse() {
        {
            std::lock_guard trava(m_mutex);
            m_terminou = true;
        }
        m_fim.notify_all();
        m_vigia.join();
    }
    GuardaImpasse(const GuardaImpasse&) = delete;
    GuardaImpasse& operator=(const GuardaImpasse&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_fim;
    bool m_terminou = false;
    std::thread m_vigia;
};

/// Company 1 on workstation ESTACAO01: line 1, product 100 (code 101010) on order 1000, item 10000;
/// layout 1 prints the box number from a ZPL template, layout 2 as a record line; box 'E-1' is
/// lot 9500, mixed shelf 3 has one free position, carcass A123 two slaughter registrations of today.
class TransacaoEtiquetaTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_clientName = qgetenv("ClientName");
        qputenv("ClientName", "ESTACAO01");
        s_plant = std::make_unique<TestDatabase>();
        modulo::IniciarModulo();
        DataModule_Library->Database1.adoptHandle(s_plant->connect());
        PlantBuilder b(*s_plant);
        b.empresa({});
        b.parametros({});
        b.linha({});
        b.produto({});
        b.ordem({.programacao = QDate::currentDate()});
        b.item({});
        b.estacao({});
        DataModule_Library->SetEmpresa(1);
        s_plant->exec(
            "insert into korva_mat.almoxarifado (codigo_almoxarifado, codigo_empresa) values (3, 1);"
            "insert into korva_mat.material (codigo_material, codigo_almoxarifado) values (5, 3);"
            "update korva_ven.produto set codigo_material = 5, codigo_almoxarifado = 3 where sequencial_produto = 100;"
            "insert into korva_pcp.parametro_lote (id_parametro_lote, numero_lote) values (1, 5);"
            "insert into korva_pcp.motivo_segunda_via values (1, 'Etiqueta danificada');"
            "insert into korva_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, peso, "
            "data_producao) values (9500, 'E-1', 100, 17, current_date);"
            "insert into korva_pcp.prateleira values (3, 3, 'C', null);"
            "insert into korva_pcp.item_prateleira values (31, 3, 1, null);"
            "insert into korva_pcp.etiqueta_interna values (71, null), (72, null);"
            "insert into korva_pec.registro_abate (cracha, data_abate, codigo_empresa) values "
            "('A123-01', korva.sysdate()::date, 1), ('A123-02', korva.sysdate()::date, 1);"
            "insert into korva_ven.layout_exp (id_layout_exp, descricao, ativo, novo_layout, sql, layout_etiqueta) "
            "values (1, 'Caixa', 1, 1, 'select :NUMERO_CAIXA as CAIXA from dual', '^XA^FD<<CAIXA>>^FS^XZ'),"
            "       (2, 'Caixa em registros', 1, 0, 'select :NUMERO_CAIXA as CAIXA from dual', null);"
            "insert into korva_ven.layout_exp_registro values (201, 2, 1, 0);"
            "insert into korva_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, nome, tipo, "
            "conteudo) values (201, 201, 1, 'caixa', 'V', 'CAIXA')");
    }
    static void TearDownTestSuite() {
        modulo::FinalizarModulo();
        s_plant.reset();
        if (s_clientName.isNull())
            qunsetenv("ClientName");
        else
            qputenv("ClientName", s_clientName);
    }
    void SetUp() override {
        ASSERT_TRUE(m_pasta.isValid());
        ASSERT_TRUE(impressora.erro().isEmpty()) << impressora.erro().toStdString();
        qputenv("KORVA_PASTA_ETIQUETAS", QFile::encodeName(m_pasta.path()));
        MessageRecorder::instance().clear();
    }
    void TearDown() override {
        qunsetenv("KORVA_PASTA_ETIQUETAS");
        limpar();
    }

    /// Puts the plant back as the suite made it, for the next case.
    static void limpar() {
        MessageRecorder::instance().clear();
        plant().exec(
            "delete from korva_pcp.lote_entrada_lote_abate; delete from korva_pcp.producao_automatica;"
            "update korva_pcp.item_prateleira set id_lote_entrada = null;"
            "update korva_pcp.etiqueta_interna set id_lote_entrada = null;"
            "update korva_pec.registro_abate set imprimiu = 0, segunda_via = 0;"
            "with v as (select set_config('pkg_lote_entrada.v_cancelando_impressao', '1', true)) "
            "delete from korva_pcp.lote_entrada where id_lote_entrada <> 9500 and exists (select 1 from v);"
            "update korva_pcp.lote_entrada set segunda_via = 0, reprocessamento = 0, cancelado = 0;"
            "delete from korva_pcp.lote_entrada_cancelado; delete from korva_pcp.segunda_via;"
            "delete from korva_pcp.conta_corrente_lote");
    }

    static TestDatabase& plant() { return *s_plant; }
    static QString texto(const QString& sql) { return plant().column(sql).join(u'|'); }
    static QDate hoje() { return plant().scalar("select korva.sysdate()::date").toDate(); }

    /// Everything a label can leave in the plant, as one line: the box's new lots, the automatic-
    /// production rows, the slaughter-lot shares, the occupied shelf positions, the linked internal
    /// labels, the second-copy marks and log, the printed slaughter registrations, the lots
    /// cancelled with their reasons and the state of the lot 9500.
    static QString rastro(const QString& caixa) {
        const QString c = QStringLiteral("'") + caixa + QStringLiteral("'");
        return texto(
            QStringLiteral("select concat_ws(' / ',"
                           " 'lotes ' || (select count(*) from korva_pcp.lote_entrada"
                           "   where numero_caixa = %1 and id_lote_entrada <> 9500),"
                           " 'producao ' || (select count(*) from korva_pcp.producao_automatica),"
                           " 'abate ' || (select count(*) from korva_pcp.lote_entrada_lote_abate),"
                           " 'prateleira ' || (select count(*) from korva_pcp.item_prateleira"
                           "   where id_lote_entrada is not null),"
                           " 'internas ' || (select count(*) from korva_pcp.etiqueta_interna"
                           "   where id_lote_entrada is not null),"
                           " 'segunda via ' || (select count(*) from korva_pcp.lote_entrada where segunda_via = 1)"
                           "   || ' ' || (select count(*) from korva_pcp.segunda_via),"
                           " 'impressos ' || (select count(*) from korva_pec.registro_abate where imprimiu = 1),"
                           " 'cancelados ' || coalesce((select string_agg(left(motivo, 3), ' ' order by motivo)"
                           "   from korva_pcp.lote_entrada_cancelado), '-'),"
                           " 'lote 9500 ' || (select reprocessamento || ' ' || cancelado from korva_pcp.lote_entrada"
                           "   where id_lote_entrada = 9500))")
                .arg(c));
    }

    /// A box of product 100 on order 1000.
    TEtiqueta pedido(const QString& caixa, const QString& porta) const {
        TEtiqueta e;
        e.imprimeTesteira = true;
        e.qtdEtiquetas = 1;
        e.numeroCaixa = caixa;
        e.idLayoutImpressao = 1;
        e.portaImpressora = porta;
        e.idLinhaProducao = 1;
        e.idTabelaPcp = 1000.0;
        e.idItemTabelaPcp = 10000.0;
        e.idParametroLote = 1;
        e.sequencialProduto = 100;
        e.codigoProduto = QStringLiteral("101010");
        e.qtdPC = 10;
        e.pesoLiquido = 18;
        e.idIdioma = 1.0;
        e.codigoEmpresa = 1.0;
        e.nomeTerminal = QStringLiteral("ESTACAO01");
        e.dataProducao = QDateTime(hoje(), QTime(0, 0));
        e.dataImpressa = e.dataProducao;
        e.dataValidade = QDateTime(hoje().addDays(30), QTime(0, 0));
        return e;
    }

    /// A lot with its internal labels, slaughter-lot shares and a shelf position.
    static void registrarLote(TEtiqueta& e, db::Query* internas) {
        e.geraLoteEntrada = true;
        e.Q_EtiquetaInterna = internas;
        e.atualizaLoteAbate = 1;
        e.listaLoteAbate = std::make_shared<QList<TLoteAbate>>(QList<TLoteAbate>{{41.0, 3.0}, {42.0, 2.0}});
        e.atualizaPrateleira = true;
        e.tipoPrateleira = QStringLiteral("A");
    }

    /// The state of the module's connection on the server: "idle", or "idle in transaction" with
    /// " +xid" when its transaction has written.
    static QString estadoDaConexao(int pid) {
        return texto(QStringLiteral("select state || case when backend_xid is null then '' else ' +xid' end "
                                    "from pg_stat_activity where pid = %1")
                         .arg(pid));
    }

    static int pidDaConexao() {
        db::Query q(QStringLiteral("Data_Base"));
        q.setSql(QStringLiteral("select pg_backend_pid() as pid"));
        q.open();
        return int(q.fieldByName(QStringLiteral("pid")).asInteger());
    }

    /// Runs a job to its end as a requester does, serving the window thread meanwhile.
    static std::unique_ptr<TGeraEtiquetaTesteira> rodar(const TEtiqueta& e) {
        auto job = TGeraEtiquetaTesteira::CriarEtq(e, false);
        esperar([&] { return job->processoTerminado(); }, kGuardaMs);
        job->wait();
        return job;
    }

    QTemporaryDir m_pasta;
    ImpressoraVirtual impressora;
    static std::unique_ptr<TestDatabase> s_plant;
    static QByteArray s_clientName;
};

std::unique_ptr<TestDatabase> TransacaoEtiquetaTest::s_plant;
QByteArray TransacaoEtiquetaTest::s_clientName;

TEST_F(TransacaoEtiquetaTest, ALabelsRegistrationsStayInvisibleUntilTheLabelEnds) {
    struct Caso {
        const char* nome;
        QString caixa;
        std::function<void(TEtiqueta&, db::Query*)> ajustar;
        QString conexao;   // the module's connection while the job waits for the printer
        int lotes;         // new lots of the box once the label printed
        QString impresso;  // what the plant holds once the label printed
    };
    const QString nada = QStringLiteral(
        "lotes 0 / producao 0 / abate 0 / prateleira 0 / internas 0 / segunda via 0 0 / impressos 0 / "
        "cancelados - / lote 9500 0 0");
    const QList<Caso> casos{
        // The station's own box label: nothing to hold together.
        {"a label that registers nothing", QStringLiteral("N-1"), [](TEtiqueta&, db::Query*) {}, "idle", 0, nada},
        {"a lot with everything around it", QStringLiteral("N-2"),
         [](TEtiqueta& e, db::Query* internas) {
             registrarLote(e, internas);
             e.geraProducaoAutomatica = true;
         },
         "idle in transaction +xid", 1,
         QStringLiteral("lotes 1 / producao 1 / abate 2 / prateleira 1 / internas 2 / segunda via 0 0 / impressos 0 / "
                        "cancelados - / lote 9500 0 0")},
        {"a lot that replaces another", QStringLiteral("N-3"),
         [](TEtiqueta& e, db::Query*) {
             e.geraLoteEntrada = true;
             e.reprocessamento = 1;
             e.idLoteAnteriorRep = 9500.0;
         },
         "idle in transaction +xid", 1,
         QStringLiteral("lotes 1 / producao 0 / abate 0 / prateleira 0 / internas 0 / segunda via 0 0 / impressos 0 / "
                        "cancelados - / lote 9500 1 1")},
        {"a second copy", QStringLiteral("E-1"),
         [](TEtiqueta& e, db::Query*) {
             e.seta2ViaImpressa = true;
             e.idMotivoSegundaVia = 1.0;
             e.idLoteEntrada = 9500.0;
         },
         "idle in transaction +xid", 0,
         QStringLiteral("lotes 0 / producao 0 / abate 0 / prateleira 0 / internas 0 / segunda via 1 1 / impressos 0 / "
                        "cancelados - / lote 9500 0 0")},
        {"a carcass's record label", QStringLiteral("N-4"),
         [](TEtiqueta& e, db::Query*) {
             e.idLayoutImpressao = 2;
             e.setaImpressaoClassificacaoFinalRastreabilidade = true;
             e.cracha = QStringLiteral("A123-77");
             e.dataAbate = QDateTime(hoje(), QTime(0, 0));
         },
         "idle in transaction +xid", 0,
         QStringLiteral("lotes 0 / producao 0 / abate 0 / prateleira 0 / internas 0 / segunda via 0 0 / impressos 2 / "
                        "cancelados - / lote 9500 0 0")},
    };
    const int pid = pidDaConexao();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        PortaParada porta;
        ASSERT_TRUE(porta.pronta());
        db::Query internas(QStringLiteral("Data_Base"));
        internas.setSql(
            QStringLiteral("select id_etiqueta_interna as ID, id_lote_entrada from korva_pcp.etiqueta_interna "
                           "order by 1"));
        internas.open();
        TEtiqueta e = pedido(c.caixa, porta.caminho());
        c.ajustar(e, &internas);
        const QString antes = rastro(c.caixa);
        auto job = TGeraEtiquetaTesteira::CriarEtq(e, false);
        ASSERT_TRUE(esperar([&] { return porta.abertaPor(::getpid()) || job->processoTerminado(); }, kGuardaMs));
        ASSERT_FALSE(job->processoTerminado()) << job->erroFinal().toStdString();

        // At the printer: whatever the label wrote is one open transaction no one else sees.
        EXPECT_EQ(estadoDaConexao(pid), c.conexao);
        EXPECT_EQ(rastro(c.caixa), antes);

        // Another thread's statement on the job's connection waits for the label, then sees it whole.
        std::thread leitura([&porta] { porta.esvaziar(); });
        db::Query depois(QStringLiteral("Data_Base"));
        depois.setSql(
            QStringLiteral("select count(*) as n from korva_pcp.lote_entrada "
                           "where numero_caixa = :caixa and id_lote_entrada <> 9500"));
        depois.paramByName(QStringLiteral("caixa")).setText(c.caixa);
        {
            GuardaImpasse guarda("a statement of the window thread and the label job");
            depois.open();
        }
        leitura.join();
        EXPECT_EQ(depois.fieldByName(QStringLiteral("n")).asInteger(), c.lotes);
        esperar([&] { return job->processoTerminado(); }, kGuardaMs);
        job->wait();
        EXPECT_TRUE(job->etiquetaFoiImpressa());
        EXPECT_TRUE(job->erroFinal().isEmpty()) << job->erroFinal().toStdString();
        EXPECT_TRUE(MessageRecorder::instance().texts().isEmpty())
            << MessageRecorder::instance().texts().join(u'/').toStdString();
        EXPECT_EQ(rastro(c.caixa), c.impresso);
        EXPECT_EQ(estadoDaConexao(pid), "idle");
        // The requester's internal labels were reopened once the label had ended: they show its lot.
        if (e.Q_EtiquetaInterna) {
            ASSERT_TRUE(internas.isActive());
            EXPECT_EQ(internas.fieldByName(QStringLiteral("id_lote_entrada")).asFloat(),
                      job->etiquetaFinal().idLoteEntradaGerado.toDouble());
        }
        limpar();
    }
}

TEST_F(TransacaoEtiquetaTest, ALabelThatDoesNotPrintLeavesOnlyItsCancellation) {
    ImpressoraVirtual recusa({QStringLiteral("--recusar")});
    ASSERT_TRUE(recusa.erro().isEmpty());
    struct Caso {
        const char* nome;
        std::function<void(TEtiqueta&)> ajustar;
        QString rastro;  // what the plant holds after the job
        int mensagens;   // operator's messages
        QString inicio;  // start of the first one; empty: the server's own words
        QString erroFinal;
    };
    // The lot and everything around it are gone; its cancellation is logged with its code.
    const auto soCancelado = [](const char* codigo) {
        return QStringLiteral(
                   "lotes 0 / producao 0 / abate 0 / prateleira 0 / internas 0 / segunda via 0 0 / "
                   "impressos 0 / cancelados %1 / lote 9500 0 0")
            .arg(QLatin1String(codigo));
    };
    const QString problemas = QStringLiteral("Problemas ao gerar Etiqueta Testeira! \r");
    const QList<Caso> casos{
        {"a printer that refuses a template label",
         [&recusa](TEtiqueta& e) { e.portaImpressora = recusa.endereco(); },
         soCancelado("04-"),
         1,
         QStringLiteral("Problemas ao abrir"),
         {}},
        {"a printer that refuses a record label",
         [&recusa](TEtiqueta& e) {
             e.portaImpressora = recusa.endereco();
             e.idLayoutImpressao = 2;
         },
         soCancelado("04-"),
         1,
         QStringLiteral("Problemas ao abrir"),
         {}},
        {"a record label whose statement returns no row",
         [](TEtiqueta& e) {
             e.idLayoutImpressao = 2;
             e.sqlFixaImpressao = QStringLiteral("select :NUMERO_CAIXA as CAIXA from dual where 1 = 0");
         },
         soCancelado("02-"),
         1,
         QString::fromUtf8("Etiqueta não impressa"),
         {}},
        {"a record label whose statement fails",
         [](TEtiqueta& e) {
             e.idLayoutImpressao = 2;
             e.sqlFixaImpressao = QStringLiteral("select 1 / 0 as CAIXA, :NUMERO_CAIXA as N from dual");
         },
         soCancelado("03-"),
         1,
         QString::fromUtf8("Erro ao Imprimir Etiqueta"),
         {}},
        {"a template label whose statement fails",
         [](TEtiqueta& e) {
             e.sqlFixaImpressao = QStringLiteral("select 1 / 0 as CAIXA, :NUMERO_CAIXA as N from dual");
         },
         soCancelado("04-"),
         1,
         {},
         {}},
        {"a missing layout",
         [](TEtiqueta& e) { e.idLayoutImpressao = 999; },
         soCancelado("03-"),
         1,
         QString::fromUtf8("Verifique a existência do Layout Informado(999)!"),
         {}},
        {"a shelf step that fails",
         [](TEtiqueta& e) { e.numeroCaixa = QStringLiteral("E-1"); },  // two lots of this number
         soCancelado("01-"),
         1,
         problemas,
         {}},
        {"a slaughter-lot share that fails",
         [](TEtiqueta& e) {
             e.listaLoteAbate->append({QVariant(), 1.0});
         },
         soCancelado("06-"),
         1,
         problemas,
         {}},
        {"an automatic-production row that fails",
         [](TEtiqueta& e) {
             e.geraProducaoAutomatica = true;
             e.PreEtiquetaID = 1e20;
         },
         soCancelado("05-"),
         1,
         problemas,
         {}},
        // The copy's start fails on the server: the label ends with that error, its lot cancelled.
        {"a second copy with a reason that does not exist",
         [](TEtiqueta& e) {
             e.seta2ViaImpressa = true;
             e.idMotivoSegundaVia = 9.0;
         },
         soCancelado("04-"),
         0,
         {},
         QString::fromUtf8("Motivo de segunda via 9 não cadastrado!")},
    };
    const int pid = pidDaConexao();
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db::Query internas(QStringLiteral("Data_Base"));
        internas.setSql(QStringLiteral("select id_etiqueta_interna as ID from korva_pcp.etiqueta_interna order by 1"));
        internas.open();
        TEtiqueta e = pedido(QStringLiteral("F-%1").arg(++n), impressora.endereco());
        registrarLote(e, &internas);
        c.ajustar(e);
        auto job = rodar(e);
        EXPECT_FALSE(job->etiquetaFoiImpressa());
        EXPECT_EQ(job->erroFinal(), c.erroFinal);
        EXPECT_EQ(rastro(e.numeroCaixa), c.rastro);
        const QStringList mensagens = MessageRecorder::instance().texts();
        ASSERT_EQ(mensagens.size(), c.mensagens) << mensagens.join(u'/').toStdString();
        if (!mensagens.isEmpty()) {
            EXPECT_TRUE(mensagens.first().startsWith(c.inicio)) << mensagens.first().toStdString();
        }
        // No transaction is left open or aborted on the shared connection.
        EXPECT_EQ(estadoDaConexao(pid), "idle");
        EXPECT_EQ(pidDaConexao(), pid);
        EXPECT_TRUE(impressora.etiquetasJaGravadas().isEmpty());
        limpar();
    }
}

// The printer takes nothing while the window thread waits for the job's connection: the label's
// message waits for the end of its transaction instead of for the window thread.
TEST_F(TransacaoEtiquetaTest, AMessageOfALabelNeverWaitsForTheWindowThreadInsideItsTransaction) {
    PortaParada porta;
    ASSERT_TRUE(porta.pronta());
    db::Query internas(QStringLiteral("Data_Base"));
    internas.setSql(
        QStringLiteral("select id_etiqueta_interna as ID, id_lote_entrada from korva_pcp.etiqueta_interna "
                       "order by 1"));
    internas.open();
    TEtiqueta e = pedido(QStringLiteral("W-1"), porta.caminho());
    registrarLote(e, &internas);
    auto job = TGeraEtiquetaTesteira::CriarEtq(e, false);
    ASSERT_TRUE(esperar([&] { return porta.abertaPor(::getpid()) || job->processoTerminado(); }, kGuardaMs));
    ASSERT_FALSE(job->processoTerminado()) << job->erroFinal().toStdString();

    // The window thread runs a statement: it waits until the label has given up on the printer
    // and ended, its lot cancelled.
    db::Query depois(QStringLiteral("Data_Base"));
    depois.setSql(QStringLiteral("select count(*) as n from korva_pcp.lote_entrada where numero_caixa = 'W-1'"));
    {
        GuardaImpasse guarda("a statement of the window thread and the label job's message");
        depois.open();
    }
    EXPECT_EQ(depois.fieldByName(QStringLiteral("n")).asInteger(), 0);
    esperar([&] { return job->processoTerminado(); }, kGuardaMs);
    job->wait();
    EXPECT_FALSE(job->etiquetaFoiImpressa());
    EXPECT_EQ(MessageRecorder::instance().texts(),
              QStringList{QStringLiteral("Problemas ao enviar dados para a impressora !")});
    EXPECT_EQ(rastro(QStringLiteral("W-1")),
              QStringLiteral("lotes 0 / producao 0 / abate 0 / prateleira 0 / internas 0 / segunda via 0 0 / "
                             "impressos 0 / cancelados 04- / lote 9500 0 0"));
    ASSERT_TRUE(internas.isActive());
    EXPECT_TRUE(internas.fieldByName(QStringLiteral("id_lote_entrada")).isNull());
}

// The etiqueta program as a plant user runs it, killed while its label waits for the printer, as a
// power cut would end it; or let go to finish.
TEST_F(TransacaoEtiquetaTest, AJobKilledAtThePrinterLeavesNothingOfItsLabel) {
    struct Caso {
        const char* nome;
        QString caixa;
        QStringList argumentos;
        bool matar;
        QString rastro;  // what the plant holds after the program ended
    };
    const QString nada = QStringLiteral(
        "lotes 0 / producao 0 / abate 0 / prateleira 0 / internas 0 / segunda via 0 0 / impressos 0 / "
        "cancelados - / lote 9500 0 0");
    const QString hoje = QDate::currentDate().toString(Qt::ISODate);
    const QStringList tudo{QStringLiteral("lote-entrada=1"), QStringLiteral("producao-automatica=1"),
                           QStringLiteral("lote-abate=41:3,42:2"), QStringLiteral("prateleira=A")};
    const QList<Caso> casos{
        {"a lot with everything around it", QStringLiteral("K-1"), tudo, true, nada},
        {"a lot that replaces another",
         QStringLiteral("K-2"),
         {QStringLiteral("lote-entrada=1"), QStringLiteral("reprocessar=9500")},
         true,
         nada},
        {"a second copy", QStringLiteral("E-1"), {QStringLiteral("segunda-via=1")}, true, nada},
        {"a carcass's record label",
         QStringLiteral("K-3"),
         {QStringLiteral("layout=2"), QStringLiteral("cracha=A123-77"), QStringLiteral("data-abate=") + hoje},
         true,
         nada},
        {"a lot with everything around it, printed", QStringLiteral("K-4"), tudo, false,
         QStringLiteral("lotes 1 / producao 1 / abate 2 / prateleira 1 / internas 0 / segunda via 0 0 / "
                        "impressos 0 / cancelados - / lote 9500 0 0")},
    };
    const QString banco = plant().name();
    const auto conexoesDoPrograma = [&banco] {
        return texto(QStringLiteral("select count(*) from pg_stat_activity where datname = '%1' "
                                    "and application_name = 'korva-etiqueta'")
                         .arg(banco));
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        PortaParada porta;
        ASSERT_TRUE(porta.pronta());
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ClientName"), QStringLiteral("ESTACAO01"));
        env.insert(QStringLiteral("KORVA_PASTA_ETIQUETAS"), m_pasta.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_pasta.path());
        p.setProcessEnvironment(env);
        morrerComOPai(p, SIGKILL);
        p.start(QStringLiteral(KORVA_ETIQUETA_PATH),
                QStringList{QStringLiteral("--db"), QString::fromUtf8(plant().conninfo()), QStringLiteral("layout=1"),
                            QStringLiteral("linha=1"), QStringLiteral("produto=101010"),
                            QStringLiteral("porta=") + porta.caminho(), QStringLiteral("peso=18,5"),
                            QStringLiteral("pecas=10"), QStringLiteral("caixa=") + c.caixa} +
                    c.argumentos);
        ASSERT_TRUE(p.waitForStarted(kGuardaMs));
        const pid_t pid = pid_t(p.processId());
        ASSERT_TRUE(esperar([&] { return porta.abertaPor(pid) || p.state() == QProcess::NotRunning; }, kGuardaMs));
        ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();

        // At the printer, the label's writing is one open transaction of the program's connection.
        EXPECT_EQ(texto(QStringLiteral("select state || case when backend_xid is null then '' else ' +xid' end "
                                       "from pg_stat_activity where datname = '%1' "
                                       "and application_name = 'korva-etiqueta'")
                            .arg(banco)),
                  "idle in transaction +xid");
        EXPECT_EQ(rastro(c.caixa), nada);

        if (c.matar) {
            ::kill(pid, SIGKILL);
            ASSERT_TRUE(p.waitForFinished(kGuardaMs));
            EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
        } else {
            const QByteArray impresso = porta.esvaziar();
            ASSERT_TRUE(p.waitForFinished(kGuardaMs));
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
            EXPECT_EQ(impresso, QByteArray("^XA^FDK-4^FS^XZ\r\n"));
        }
        // The server ends the connection of a program that is gone, and its transaction with it.
        ASSERT_TRUE(esperar([&] { return conexoesDoPrograma() == u"0"; }, kGuardaMs));
        EXPECT_EQ(rastro(c.caixa), c.rastro);
        limpar();
    }
}

}  // namespace
