#pragma once

// The fixture of the end-to-end line tests: a fresh demo plant, the real host on one of its lines,
// and the virtual label printer.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include "ProgramaTeste.h"
#include "TestDatabase.h"

namespace {

/// Starts a display server of the test's own (Xvfb) and returns the environment that puts the host
/// on it; empty when it did not start.
QProcessEnvironment telaVirtual(std::unique_ptr<Programa>& xvfb) {
    xvfb = std::make_unique<Programa>(
        "Xvfb", QStringList{"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"});
    const QRegularExpression numeroTela(QStringLiteral("^(\\d+)$"), QRegularExpression::MultilineOption);
    QElapsedTimer t;
    t.start();
    while (!numeroTela.match(xvfb->saida()).hasMatch() && t.elapsed() < 10000) xvfb->lerSaida(100);
    const QString tela = numeroTela.match(xvfb->saida()).captured(1);
    QProcessEnvironment env;
    if (tela.isEmpty()) return env;
    env.insert("DISPLAY", ":" + tela);
    env.insert("QT_QPA_PLATFORM", "xcb");
    return env;
}

class LinhaDemoTest : public ::testing::Test {
protected:
    void SetUp() override {
        plant = std::make_unique<TestDatabase>();
        QProcess apply;
        apply.setProcessChannelMode(QProcess::MergedChannels);
        apply.start(QStringLiteral(KORVA_SOURCE_DIR "/plantdb/apply"), {"--demo", plant->name()});
        ASSERT_TRUE(apply.waitForFinished(kLimiteMs));
        ASSERT_EQ(apply.exitCode(), 0) << apply.readAll().toStdString();
        // Short weighing windows. The production day starts at midnight, so that the demo's orders
        // and lots, dated by the calendar, are the production day's at any hour the tests run.
        plant->exec("update korva_pcp.linha_producao set timeout_pesagem = 400;"
                    "update korva_pcp.parametros set hora_inicio_dia = '00:00'");
    }

    /// The station of workstation ESTACAO01 started on the line, offscreen, echoing its window;
    /// non-modal unless asked for the host's default (modal) mode.
    Programa* host(int linha, bool modal = false, const QProcessEnvironment& extra = {},
                   const QStringList& argumentos = {}) {
        QProcessEnvironment env;
        env.insert("ClientName", "ESTACAO01");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("KORVA_INICIO_AUTOMATICO", QString::number(linha));
        env.insert("KORVA_ECO_CONSOLE", "1");
        for (const QString& k : extra.keys()) env.insert(k, extra.value(k));
        QStringList args{"--db", QString::fromUtf8(plant->conninfo()), "--company", "1"};
        if (!modal) args << "--non-modal";
        args << argumentos;
        m_host = std::make_unique<Programa>(QStringLiteral(KORVA_HOST_PATH), args, env);
        return m_host.get();
    }

    /// Starts the virtual printer and points the workstation's label printer at it.
    void impressora(const QStringList& extras = {}) {
        m_impressora =
            std::make_unique<Programa>(QStringLiteral(KORVA_IMPRESSORA_PATH),
                                       QStringList{"--pasta", etiquetas.path(), "--porta-tcp", "0"} + extras);
        ASSERT_TRUE(m_impressora->esperarLinha("ESCUTANDO")) << m_impressora->saida().toStdString();
        const QString porta =
            QRegularExpression("ESCUTANDO 127\\.0\\.0\\.1:(\\d+)").match(m_impressora->saida()).captured(1);
        plant->exec(
            QStringLiteral("update korva_pcp.parametro_balanca set porta_impressora_1 = '127.0.0.1:%1'").arg(porta));
    }

    /// The labels the virtual printer stored, in arrival order.
    QStringList rotulos() {
        QDir pasta(etiquetas.path());
        QStringList conteudos;
        for (const QString& nome : pasta.entryList({"etiqueta-*.zpl"}, QDir::Files, QDir::Name)) {
            QFile f(pasta.filePath(nome));
            f.open(QIODevice::ReadOnly);
            conteudos << QString::fromUtf8(f.readAll());
        }
        return conteudos;
    }

    /// Waits until the virtual printer has stored `n` labels.
    bool esperarRotulos(int n, int ms = kLimiteMs) {
        QElapsedTimer espera;
        espera.start();
        while (rotulos().size() < n && espera.elapsed() < ms) QThread::msleep(100);
        return rotulos().size() >= n;
    }

    /// The records of the run: message | pre-label | line, oldest first.
    QStringList registros() {
        return plant->column(
            "select mensagem_erro || '|' || coalesce(id_pre_etiqueta::text, '') || '|' || "
            "coalesce(id_linha_producao::text, '') from korva_pcp.producao_automatica "
            "order by id_producao_automatica");
    }

    /// The workstation's reader and scale as pseudo-terminal pairs in `pasta`: the station's ends
    /// `pasta`/leitor and `pasta`/balanca (the plant's serial line points at them), the simulators'
    /// ends beside them with "-sim".
    void portasSeriais(const QTemporaryDir& pasta) {
        const QString leitor = pasta.filePath("leitor");
        const QString balanca = pasta.filePath("balanca");
        for (const QString& porta : {leitor, balanca}) {
            m_socats.push_back(std::make_unique<Programa>(
                "socat", QStringList{"pty,raw,echo=0,link=" + porta, "pty,raw,echo=0,link=" + porta + "-sim"}));
        }
        QElapsedTimer t;
        t.start();
        while (!(QFile::exists(leitor + "-sim") && QFile::exists(balanca + "-sim")) && t.elapsed() < 10000)
            QThread::msleep(20);
        apontarPortasSeriais(pasta);
    }
    /// Points the plant's serial line at the station's ends of portasSeriais(`pasta`).
    void apontarPortasSeriais(const QTemporaryDir& pasta) {
        plant->exec(QStringLiteral("update korva_pcp.parametro_balanca set porta_leitor = '%1';"
                                   "update korva_pcp.parametro_balanca_item set porta = '%2' where comunicacao = 'S'")
                        .arg(pasta.filePath("leitor"), pasta.filePath("balanca")));
    }

    QTemporaryDir etiquetas;
    std::unique_ptr<TestDatabase> plant;
    std::unique_ptr<Programa> m_impressora;
    std::vector<std::unique_ptr<Programa>> m_socats;
    std::unique_ptr<Programa> m_host;
};

}  // namespace
