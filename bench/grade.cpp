// The station grid's cost on a full day, with the station's own window: its full reload, and the
// refresh after one more record, as the window runs it after each box. The records are written by
// a second connection (the SQL given, $1 the record's number), as another line's station would.
//
//   bench-grade --db CONNINFO --escritor CONNINFO --registro SQL [--linha 3] [--vezes 200] [--completas 5]
//
// Prints one line per figure: name, count, p50, p95, max in milliseconds.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <libpq-fe.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QThread>

#include "module/ProducaoAutomatizada.h"
#include "platform/ThreadsAtExit.h"
#include "platform/ui/Messages.h"
#include "station/U_ProducaoAutomatizada.h"
#include "ui_TF_ProducaoAutomatizada.h"

namespace {

using ConnPtr = std::unique_ptr<PGconn, decltype(&PQfinish)>;

[[noreturn]] void falhar(const QString& texto) {
    std::fprintf(stderr, "bench-grade: %s\n", texto.toUtf8().constData());
    std::exit(2);
}

ConnPtr conectar(const QByteArray& conninfo) {
    ConnPtr c(PQconnectdb(conninfo.constData()), &PQfinish);
    if (PQstatus(c.get()) != CONNECTION_OK) falhar(QString::fromUtf8(PQerrorMessage(c.get())).trimmed());
    return c;
}

// Runs one statement; returns its first row's first value, if any.
QByteArray executar(PGconn* c, const char* sql, std::initializer_list<QByteArray> parametros = {}) {
    std::vector<const char*> valores;
    for (const QByteArray& p : parametros) valores.push_back(p.constData());
    PGresult* r = PQexecParams(c, sql, int(valores.size()), nullptr, valores.data(), nullptr, nullptr, 0);
    const ExecStatusType s = PQresultStatus(r);
    const QString erro = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    const bool temValor = s == PGRES_TUPLES_OK && PQntuples(r) > 0 && PQnfields(r) > 0;
    const QByteArray valor = temValor ? QByteArray(PQgetvalue(r, 0, 0)) : QByteArray();
    PQclear(r);
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) falhar(erro);
    return valor;
}

double idNoTopo(const TF_ProducaoAutomatizada& janela) {
    const QList<QVariantMap>& r = janela.grade().registros();
    return r.isEmpty() ? 0 : r.first().value(QStringLiteral("id_producao_automatica")).toDouble();
}

double percentil(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const double k = (double(v.size()) - 1) * p / 100;
    const auto baixo = size_t(k);
    const size_t alto = std::min(baixo + 1, v.size() - 1);
    return v[baixo] + (v[alto] - v[baixo]) * (k - double(baixo));
}

void imprimir(const char* nome, const std::vector<double>& ms) {
    std::printf("%s;%zu;%.3f;%.3f;%.3f\n", nome, ms.size(), percentil(ms, 50), percentil(ms, 95),
                ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()));
    std::fflush(stdout);
}

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// What the window has been asked to draw and lay out after a refresh: the rest of its cost on the
// window thread.
double servirEventos() {
    QElapsedTimer t;
    t.start();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return ms(t);
}

}  // namespace

int main(int argc, char* argv[]) {
    // Threads ended with the application finish leaving before the process does.
    std::atexit(platform::waitForThreadsAtExit);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption db(QStringLiteral("db"), QStringLiteral("The station's connection."), QStringLiteral("conninfo"));
    const QCommandLineOption escritor(QStringLiteral("escritor"), QStringLiteral("The connection that writes the records."),
                                      QStringLiteral("conninfo"));
    const QCommandLineOption registro(QStringLiteral("registro"), QStringLiteral("Statement writing record $1."),
                                      QStringLiteral("sql"));
    const QCommandLineOption linha(QStringLiteral("linha"), QStringLiteral("Production line."), QStringLiteral("id"),
                                   QStringLiteral("3"));
    const QCommandLineOption vezes(QStringLiteral("vezes"), QStringLiteral("Refreshes after one record."),
                                   QStringLiteral("n"), QStringLiteral("200"));
    const QCommandLineOption completas(QStringLiteral("completas"), QStringLiteral("Full reloads."), QStringLiteral("n"),
                                       QStringLiteral("5"));
    const QCommandLineOption primeiro(QStringLiteral("primeiro"), QStringLiteral("Number of the first record written."),
                                      QStringLiteral("n"), QStringLiteral("1000000"));
    parser.addHelpOption();
    parser.addOptions({db, escritor, registro, linha, vezes, completas, primeiro});
    parser.process(app);
    if (!parser.isSet(db) || !parser.isSet(escritor) || !parser.isSet(registro)) parser.showHelp(1);

    // The station's connection, prepared as the suite's host prepares it.
    ConnPtr estacao = conectar(parser.value(db).toUtf8());
    executar(estacao.get(), "select korva.set_nls_parameters()");
    executar(estacao.get(), "select korva.pkg_korva_set_empresa(1)");
    executar(estacao.get(), "delete from korva.korva_session where name like '*BDE*%'");
    executar(estacao.get(),
             "insert into korva.korva_session(name, c_value, n_value) values ('*BDE*LANGUAGE', '1', 1), "
             "('*BDE*DEFAULT COMPANY', '1', 2)");
    ConnPtr outro = conectar(parser.value(escritor).toUtf8());

    static bool falhou = false;
    ui::ConsoleMessageSink console;
    ui::installMessageSink(&console);
    ui::setExceptionHandler([](const QString& mensagem) {
        std::fprintf(stderr, "bench-grade: %s\n", mensagem.toUtf8().constData());
        falhou = true;
    });
    modulo::SincronizarBanco(estacao.get());

    auto janela = std::make_unique<TF_ProducaoAutomatizada>();
    janela->show();
    servirEventos();
    const double idLinha = parser.value(linha).toDouble();
    int indice = -1;
    for (int i = 0; i < janela->linhas().size(); ++i) {
        if (janela->linhas()[i].value(QStringLiteral("id_linha_producao")).toDouble() == idLinha) indice = i;
    }
    if (indice < 0) falhar(QStringLiteral("line %1 is not in the station's list").arg(idLinha));
    // Choosing the line loads its grid, as the operator's choice does.
    janela->componentes().DBLookupComboBox1->setCurrentIndex(indice);
    servirEventos();
    std::printf("linhas_na_grade;%d\n", janela->grade().rowCount());

    std::vector<double> completa, completaEventos, parcial, parcialEventos;
    for (int i = 0; i < parser.value(completas).toInt(); ++i) {
        QElapsedTimer t;
        t.start();
        janela->AtualizarGrade(true);
        completa.push_back(ms(t));
        completaEventos.push_back(servirEventos());
    }
    const QByteArray sql = parser.value(registro).toUtf8();
    const qint64 base = parser.value(primeiro).toLongLong();
    const int n = parser.value(vezes).toInt();
    int perdidos = 0;
    for (int i = 0; i < n; ++i) {
        executar(outro.get(), sql.constData(), {QByteArray::number(base + i)});
        const double escrito =
            executar(outro.get(), "select max(id_producao_automatica) from korva_pcp.producao_automatica").toDouble();
        QElapsedTimer t;
        t.start();
        // What the reading thread asks of the window after each box.
        janela->btnatualizarClick();
        parcial.push_back(ms(t));
        parcialEventos.push_back(servirEventos());
        // A refresh that misses the record measures nothing.
        if (idNoTopo(*janela) != escrito) ++perdidos;
    }
    imprimir("completa", completa);
    imprimir("completa_desenho", completaEventos);
    imprimir("parcial", parcial);
    imprimir("parcial_desenho", parcialEventos);
    // The grid keeps its newest rows, each once, newest first (a grid at its top lets go of the
    // oldest ones as the day grows).
    const QList<QVariantMap>& finais = janela->grade().registros();
    int foraDeOrdem = 0;
    for (qsizetype r = 1; r < finais.size(); ++r) {
        if (finais[r].value(QStringLiteral("id_producao_automatica")).toDouble() >=
            finais[r - 1].value(QStringLiteral("id_producao_automatica")).toDouble())
            ++foraDeOrdem;
    }
    std::printf("linhas_ao_fim;%d\n", janela->grade().rowCount());
    janela.reset();
    modulo::FinalizarModulo();
    if (perdidos > 0 || foraDeOrdem > 0) {
        std::fprintf(stderr,
                     "bench-grade: %d refreshes without the record just written, %d rows out of order or twice\n",
                     perdidos, foraDeOrdem);
        return 1;
    }
    return falhou ? 1 : 0;
}
