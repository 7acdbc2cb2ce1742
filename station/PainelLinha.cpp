/*
 * Builds a panel of four charts, two text labels, an error line and a product table, and refreshes
 * them from periodic database readings. While the panel is visible, a timer calls ler, which sends
 * the current line number to a collector living in a worker thread. The answer returns through a
 * queued signal to aoLer, which turns it into figures together with the station's own box times.
 * desenhar then draws everything from m_figuras alone, so a language change can redraw without a
 * new reading. The flag m_lendo allows one request at a time, and the line number carried by each
 * answer tells whether it still fits the line shown.
 */
#include "PainelLinha.h"

#include <algorithm>
#include <cmath>

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QPen>
#include <QPieSeries>
#include <QPieSlice>
#include <QTableWidget>
#include <QToolTip>
#include <QValueAxis>

#include "EstadoEstacao.h"
#include "dialogs/ListaErros.h"
#include "platform/Formats.h"
#include "platform/db/Database.h"

namespace {

const QColor kCorBoas(0, 128, 0);
const QColor kCorFalhas(204, 0, 0);
const QColor kCorRitmo(64, 64, 64);
const QColor kCorPermitido(128, 128, 128);

// The view takes ownership of the chart, which is why the charts are created without a parent.
QChartView* vista(QChart* grafico, QWidget* pai) {
    grafico->setMargins(QMargins(4, 4, 4, 4));
    grafico->setBackgroundRoundness(0);
    grafico->legend()->setAlignment(Qt::AlignBottom);
    auto* v = new QChartView(grafico, pai);
    v->setRenderHint(QPainter::Antialiasing);
    v->setMinimumSize(200, 190);
    return v;
}

// Adds the series to the chart before returning it, because attachAxis works only on a series that
// its chart already holds.
QLineSeries* serie(QChart* grafico, const QColor& cor, Qt::PenStyle traco = Qt::SolidLine) {
    auto* s = new QLineSeries(grafico);
    QPen caneta(cor);
    caneta.setWidth(2);
    caneta.setStyle(traco);
    s->setPen(caneta);
    grafico->addSeries(s);
    return s;
}

// The error list's wording of a code, in the station's language; else the recorded message's.
QString textoErro(const painel::FalhaCodigo& falha) {
    // The wording is translated at each call, so the redraw after a language change also renews
    // the hover texts.
    for (const TErroLista& e : Q_ListError()) {
        if (e.CODIGO == falha.codigo)
            return QCoreApplication::translate("TListaErros", e.DESCRICAO.toUtf8().constData());
    }
    return falha.texto;
}

// The plant's number format, as the grid shows weights ("3.194,560").
QString numero(double valor, int casas) {
    // The pattern gets one zero per decimal: 3 gives "#,##0.000", and 0 leaves out the decimal
    // point as well.
    return FormatarNumero(valor, casas > 0 ? QStringLiteral("#,##0.") + QString(casas, u'0') : QStringLiteral("#,##0"));
}

}  // namespace

PainelLinha::PainelLinha(std::shared_ptr<TEstadoEstacao> estado, QWidget* parent)
    : QFrame(parent), m_estado(std::move(estado)) {
    setObjectName(QStringLiteral("painelLinha"));
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    m_graficoMinutos = new QChart();
    m_serieBoas = serie(m_graficoMinutos, kCorBoas);
    m_serieFalhas = serie(m_graficoMinutos, kCorFalhas);
    m_serieRitmo = serie(m_graficoMinutos, kCorRitmo, Qt::DashLine);
    auto* eixoX = new QValueAxis(m_graficoMinutos);
    // The newest minute sits at 0 and older ones run to the left as negative values; desenhar
    // negates minutosAtras to match.
    eixoX->setRange(-(painel::Figuras::kMinutos - 1), 0);
    eixoX->setTickCount(7);
    eixoX->setLabelFormat(QStringLiteral("%d"));
    auto* eixoY = new QValueAxis(m_graficoMinutos);
    eixoY->setLabelFormat(QStringLiteral("%d"));
    m_graficoMinutos->addAxis(eixoX, Qt::AlignBottom);
    m_graficoMinutos->addAxis(eixoY, Qt::AlignLeft);
    // The three series share both axes, so boxes, failures and pace are read on one scale. The
    // axes must already be in the chart when they are attached.
    for (QLineSeries* s : {m_serieBoas, m_serieFalhas, m_serieRitmo}) {
        s->attachAxis(eixoX);
        s->attachAxis(eixoY);
    }
    layout->addWidget(vista(m_graficoMinutos, this), 0, 0, 1, 2);

    // The bar charts keep their series and axes; a reading changes their values.
    m_graficoFalhas = new QChart();
    m_graficoFalhas->legend()->hide();
    auto* barras = new QHorizontalBarSeries(m_graficoFalhas);
    m_barrasFalhas = new QBarSet(QString(), barras);
    m_barrasFalhas->setColor(kCorFalhas);
    barras->append(m_barrasFalhas);
    m_graficoFalhas->addSeries(barras);
    auto* eixoCodigos = new QBarCategoryAxis(m_graficoFalhas);
    auto* eixoQuantidade = new QValueAxis(m_graficoFalhas);
    eixoQuantidade->setLabelFormat(QStringLiteral("%d"));
    m_graficoFalhas->addAxis(eixoCodigos, Qt::AlignLeft);
    m_graficoFalhas->addAxis(eixoQuantidade, Qt::AlignBottom);
    barras->attachAxis(eixoCodigos);
    barras->attachAxis(eixoQuantidade);
    // The bar's index is also the index into m_textosFalhas, since desenhar fills both lists in
    // the same loop. The range check covers an index that has no text.
    connect(m_barrasFalhas, &QBarSet::hovered, this, [this](bool sobre, int indice) {
        if (sobre && indice >= 0 && indice < m_textosFalhas.size()) {
            QToolTip::showText(QCursor::pos(), m_textosFalhas[indice]);
        } else {
            QToolTip::hideText();
        }
    });
    layout->addWidget(vista(m_graficoFalhas, this), 0, 2);

    m_graficoParcela = new QChart();
    m_serieParcela = new QPieSeries(m_graficoParcela);
    m_graficoParcela->addSeries(m_serieParcela);
    m_graficoParcela->legend()->setAlignment(Qt::AlignRight);
    layout->addWidget(vista(m_graficoParcela, this), 0, 3);

    m_graficoTempo = new QChart();
    m_graficoTempo->legend()->hide();
    auto* tempo = new QHorizontalBarSeries(m_graficoTempo);
    m_barrasTempo = new QBarSet(QString(), tempo);
    // Three values must exist from the start, because desenhar only replaces indices 0 to 2. Their
    // order is p50, p95 and allowed time, the same as the category names set in traduzir.
    m_barrasTempo->append({0, 0, 0});
    tempo->append(m_barrasTempo);
    m_graficoTempo->addSeries(tempo);
    auto* eixoTempos = new QBarCategoryAxis(m_graficoTempo);
    auto* eixoMs = new QValueAxis(m_graficoTempo);
    eixoMs->setLabelFormat(QStringLiteral("%.0f"));
    eixoMs->setTickCount(3);
    m_graficoTempo->addAxis(eixoTempos, Qt::AlignLeft);
    m_graficoTempo->addAxis(eixoMs, Qt::AlignBottom);
    tempo->attachAxis(eixoTempos);
    tempo->attachAxis(eixoMs);
    layout->addWidget(vista(m_graficoTempo, this), 1, 0);

    auto* textos = new QVBoxLayout();
    m_tempo = new QLabel(this);
    m_tempo->setObjectName(QStringLiteral("lblTempoCaixa"));
    m_tempo->setWordWrap(true);
    m_impressora = new QLabel(this);
    m_impressora->setObjectName(QStringLiteral("lblImpressoraPainel"));
    m_impressora->setWordWrap(true);
    m_erro = new QLabel(this);
    m_erro->setWordWrap(true);
    m_erro->setStyleSheet(QStringLiteral("color: rgb(204, 0, 0);"));
    m_erro->hide();
    textos->addWidget(m_tempo);
    textos->addWidget(m_impressora);
    textos->addWidget(m_erro);
    textos->addStretch();
    layout->addLayout(textos, 1, 1);

    m_produtos = new QTableWidget(0, 7, this);
    m_produtos->setObjectName(QStringLiteral("tabelaProdutos"));
    m_produtos->verticalHeader()->setVisible(false);
    m_produtos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_produtos->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // This must follow the call for all sections, which would otherwise set the description column
    // back to fitting its contents.
    m_produtos->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    layout->addWidget(m_produtos, 1, 2, 1, 2);
    layout->setColumnStretch(0, 2);
    layout->setColumnStretch(1, 1);
    layout->setColumnStretch(2, 2);
    layout->setColumnStretch(3, 2);
    // A fixed height: new figures never lay the window out again (the grid's rows are measured then).
    setFixedHeight(400);

    // The interval is read once here, so a later change of the environment variable does not
    // affect this panel.
    m_timer.setInterval(intervaloMs());
    connect(&m_timer, &QTimer::timeout, this, [this] { ler(); });
    // traduzir goes first: both methods set the title of the pie chart, and the one from desenhar,
    // with the day's share, has to remain. With no reading yet, this draws the empty state.
    traduzir();
    desenhar();
}

PainelLinha::~PainelLinha() {
    m_timer.stop();
    // A reading in progress is given up: the window does not wait for the server.
    if (m_coletor) m_coletor->cancelar();
    // quit takes effect only when the slot being run returns, so the cancellation has to come
    // before it and wait. If the panel was never shown, the thread never started and both calls
    // return at once.
    m_thread.quit();
    m_thread.wait();
    // The collector has no parent and is owned here. It is deleted only after its thread has
    // ended, so none of its slots can still be running.
    delete m_coletor;
}

int PainelLinha::intervaloMs() {
    bool ok = false;
    // A value that is unset, not a number, zero or negative falls back to 3000; "250" gives 250.
    const int ms = qEnvironmentVariableIntValue("KORVA_PAINEL_INTERVALO_MS", &ok);
    return ok && ms > 0 ? ms : 3000;
}

void PainelLinha::definirLinha(double linha) {
    if (linha == m_linha) return;
    m_linha = linha;
    // A hidden panel only stores the line, and showEvent reads it later. If a reading is already
    // under way, ler returns without asking, and aoLer notices the changed line and asks again.
    if (isVisible()) ler();
}

void PainelLinha::mostrarImpressora(const QString& texto, bool pronta) {
    m_impressora->setText(texto);
    m_impressora->setStyleSheet(pronta ? QStringLiteral("color: rgb(0, 128, 0);")
                                       : QStringLiteral("color: rgb(204, 0, 0);"));
}

void PainelLinha::showEvent(QShowEvent* evento) {
    QFrame::showEvent(evento);
    m_timer.start();
    // Reads at once, so that the panel does not show old figures for a whole interval.
    ler();
}

void PainelLinha::hideEvent(QHideEvent* evento) {
    QFrame::hideEvent(evento);
    // Only new readings stop. One already requested still arrives and is drawn if its line is
    // still the current one.
    m_timer.stop();
}

void PainelLinha::changeEvent(QEvent* evento) {
    QFrame::changeEvent(evento);
    if (evento->type() == QEvent::LanguageChange) {
        // The same order as in the constructor, for the sake of the pie chart's title.
        traduzir();
        desenhar();
    }
}

void PainelLinha::traduzir() {
    m_graficoMinutos->setTitle(tr("Caixas por minuto na última hora"));
    m_serieBoas->setName(tr("Boas"));
    m_serieFalhas->setName(tr("Falhas"));
    m_serieRitmo->setName(tr("Ritmo nominal"));
    m_graficoFalhas->setTitle(tr("Falhas do dia por código"));
    m_graficoParcela->setTitle(tr("Caixas boas do dia"));
    m_graficoTempo->setTitle(tr("Tempo por caixa (ms)"));
    if (auto* eixo = qobject_cast<QBarCategoryAxis*>(m_graficoTempo->axes(Qt::Vertical).value(0)))
        eixo->setCategories({tr("p50"), tr("p95"), tr("permitido")});
    // The order of these headers is the order of the column numbers that desenhar passes to
    // celula.
    m_produtos->setHorizontalHeaderLabels({tr("Produto"), tr("Descrição"), tr("Caixas"), tr("Líquido (kg)"),
                                           tr("Média (kg)"), tr("Padrão (kg)"), tr("Dif. (kg)")});
}

void PainelLinha::ler() {
    // One reading at a time: a slow server delays the panel, never piles up work.
    if (m_lendo) return;
    // The collector and its thread are made at the first reading, so a panel that is never shown
    // starts neither. The connection text is taken once and kept for the panel's life; it is empty
    // when the database is not found.
    if (!m_coletor) {
        db::Database* banco = db::findDatabase(QStringLiteral("Data_Base"));
        const QString conninfo = banco ? painel::Coletor::conninfoDe(banco->handle()) : QString();
        m_coletor = new painel::Coletor(conninfo);
        m_coletor->moveToThread(&m_thread);
        // Queued, so the reading runs in the collector's thread and the window stays responsive.
        // The answers below are queued back, because widgets may be touched only in the window
        // thread.
        connect(this, &PainelLinha::pedirLeitura, m_coletor, &painel::Coletor::ler, Qt::QueuedConnection);
        connect(
            m_coletor, &painel::Coletor::lido, this, [this](const painel::Leitura& l) { aoLer(l); },
            Qt::QueuedConnection);
        connect(
            m_coletor, &painel::Coletor::falhou, this,
            [this](const QString& erro) {
                // Clearing the flag lets the next timer tick try again. The last figures stay
                // drawn, with the message visible until a reading of the current line succeeds.
                m_lendo = false;
                m_erro->setText(tr("Painel sem leitura: %1").arg(erro));
                m_erro->show();
            },
            Qt::QueuedConnection);
        m_thread.setObjectName(QStringLiteral("painel-linha"));
        m_thread.start(QThread::LowPriority);
    }
    // Every request must end in lido or falhou, since only their handlers clear this flag; without
    // an answer, ler would return at its first check from then on.
    m_lendo = true;
    emit pedirLeitura(m_linha);
}

void PainelLinha::aoLer(const painel::Leitura& leitura) {
    // Cleared before anything else, because the call to ler below would otherwise be turned away.
    m_lendo = false;
    // A reading of the line shown before is left for the next one.
    if (leitura.linha != m_linha) {
        if (isVisible()) ler();
        return;
    }
    m_erro->hide();
    // The box times come from the station's state, not from the database, and are picked up here
    // in the window thread.
    painel::Figuras figuras = painel::calcular(leitura, m_estado ? m_estado->temposCaixa.tempos() : QList<qint64>());
    // Counts unchanged readings too, but not those dropped for belonging to another line.
    ++m_leituras;
    // A line standing still is not drawn again.
    if (figuras == m_figuras && m_leituras > 1) {
        emit atualizado();
        return;
    }
    m_figuras = std::move(figuras);
    desenhar();
    emit atualizado();
}

void PainelLinha::desenhar() {
    const painel::Figuras& f = m_figuras;
    QList<QPointF> boas;
    QList<QPointF> falhas;
    // Starts at 1 so that the axis keeps a height when there are no boxes.
    int maximo = 1;
    for (const painel::PontoMinuto& p : f.porMinuto) {
        boas.append(QPointF(-p.minutosAtras, p.boas));
        falhas.append(QPointF(-p.minutosAtras, p.falhas));
        maximo = std::max({maximo, p.boas, p.falhas});
    }
    m_serieBoas->replace(boas);
    m_serieFalhas->replace(falhas);
    if (f.ritmoNominal) {
        // Two points at the same height are enough for a level line across the whole time range.
        m_serieRitmo->replace(
            {QPointF(-(painel::Figuras::kMinutos - 1), *f.ritmoNominal), QPointF(0, *f.ritmoNominal)});
        // The pace is rounded up so that its line fits: with at most 7 boxes a minute and a pace
        // of 9.4, the maximum becomes 10 and the axis ends at 11.
        maximo = std::max(maximo, int(std::ceil(*f.ritmoNominal)));
    } else {
        m_serieRitmo->clear();
    }
    m_serieRitmo->setVisible(f.ritmoNominal.has_value());
    if (auto* eixo = qobject_cast<QValueAxis*>(m_graficoMinutos->axes(Qt::Vertical).value(0)))
        eixo->setRange(0, maximo + 1);

    // The failures' bars: one per code, its wording on hover, the most frequent on top (the axis
    // lists its categories from the bottom).
    QStringList codigos;
    QList<qreal> quantidades;
    m_textosFalhas.clear();
    int maisFalhas = 1;
    for (auto it = f.falhas.crbegin(); it != f.falhas.crend(); ++it) {
        quantidades.append(it->quantidade);
        // The axis shows only what follows the first underscore, so "ABC_12" becomes "12". Without
        // an underscore indexOf gives -1, the cut starts at 0 and the code stays whole. The hover
        // text keeps the full code.
        codigos.append(it->codigo.mid(it->codigo.indexOf(u'_') + 1));
        m_textosFalhas.append(QStringLiteral("%1: %2 (%3)").arg(it->codigo, textoErro(*it)).arg(it->quantidade));
        maisFalhas = std::max(maisFalhas, it->quantidade);
    }
    // The number of codes varies between readings, so the bars are emptied and filled again rather
    // than replaced one by one.
    m_barrasFalhas->remove(0, m_barrasFalhas->count());
    m_barrasFalhas->append(quantidades);
    if (auto* eixo = qobject_cast<QBarCategoryAxis*>(m_graficoFalhas->axes(Qt::Vertical).value(0))) {
        // With no failures, a lone "-" keeps the axis from being left without categories.
        const QStringList categorias = codigos.isEmpty() ? QStringList{QStringLiteral("-")} : codigos;
        if (eixo->categories() != categorias) eixo->setCategories(categorias);
    }
    if (auto* eixo = qobject_cast<QValueAxis*>(m_graficoFalhas->axes(Qt::Horizontal).value(0))) {
        eixo->setRange(0, maisFalhas);
        // Up to 4 failures give one step per failure: 3 makes ticks at 0, 1, 2 and 3, so
        // whole-number labels do not repeat. Above that there are four steps, and applyNiceNumbers
        // may then adjust the range and the tick count to round values.
        eixo->setTickCount(std::min(maisFalhas, 4) + 1);
        eixo->applyNiceNumbers();
    }

    // The slices are deleted and made anew at each drawing, so a pointer to one must not be kept
    // between readings.
    m_serieParcela->clear();
    if (f.parcelaBoas) {
        QPieSlice* fatiaBoas = m_serieParcela->append(tr("Boas %1").arg(f.boasDia), f.boasDia);
        fatiaBoas->setColor(kCorBoas);
        QPieSlice* fatiaFalhas = m_serieParcela->append(tr("Falhas %1").arg(f.falhasDia), f.falhasDia);
        fatiaFalhas->setColor(kCorFalhas);
        // The share is a fraction: 0.975 is shown as 97.5 percent, in the plant's number format.
        m_graficoParcela->setTitle(tr("Caixas boas do dia: %1%").arg(numero(*f.parcelaBoas * 100, 1)));
    } else {
        m_graficoParcela->setTitle(tr("Caixas boas do dia: sem registros"));
    }

    // A missing time is drawn as a bar of length 0; the text below says in words that it is
    // missing.
    const QList<qreal> tempos{f.p50Ms.value_or(0), f.p95Ms.value_or(0), f.intervaloPermitidoMs.value_or(0)};
    for (int i = 0; i < 3; ++i) m_barrasTempo->replace(i, tempos[i]);
    // The station keeps up while its p95 stays inside the time the line allows.
    const bool folga = !f.p95Ms || !f.intervaloPermitidoMs || *f.p95Ms <= *f.intervaloPermitidoMs;
    m_barrasTempo->setColor(folga ? kCorBoas : kCorFalhas);
    if (auto* eixo = qobject_cast<QValueAxis*>(m_graficoTempo->axes(Qt::Horizontal).value(0)))
        eixo->setRange(0, std::max({1.0, f.p95Ms.value_or(0), f.intervaloPermitidoMs.value_or(0)}) * 1.1);

    // Only p50Ms is tested, yet p95Ms is read as well, so the figures must always carry both or
    // neither.
    QString texto = f.p50Ms ? tr("Tempo da estação por caixa: p50 %1 ms, p95 %2 ms (últimas %3 caixas).")
                                  .arg(numero(*f.p50Ms, 1), numero(*f.p95Ms, 1))
                                  .arg(f.amostrasTempo)
                            : tr("Tempo da estação por caixa: nenhuma caixa ainda.");
    texto += u' ';
    // The same holds here: an allowed time must come with the nominal pace, which is read without
    // a test of its own.
    texto += f.intervaloPermitidoMs ? tr("O ritmo nominal (%1 caixas/min) permite %2 ms por caixa.")
                                          .arg(numero(*f.ritmoNominal, 1), numero(*f.intervaloPermitidoMs, 0))
                                    : tr("A linha não tem ritmo nominal.");
    m_tempo->setText(texto);

    // Rows beyond the new count are removed with their items. Added rows start without items, and
    // celula creates them.
    m_produtos->setRowCount(int(f.produtos.size()));
    const auto opcional = [](const std::optional<double>& v, int casas) {
        return v ? numero(*v, casas) : QStringLiteral("-");
    };
    for (int i = 0; i < f.produtos.size(); ++i) {
        const painel::FiguraProduto& p = f.produtos[i];
        celula(i, 0, p.codigo.isEmpty() ? QStringLiteral("-") : p.codigo, false);
        celula(i, 1, p.codigo.isEmpty() ? tr("(sem produto)") : p.descricao, false);
        celula(i, 2, QString::number(p.caixas), true);
        celula(i, 3, numero(p.pesoLiquido, 3), true);
        celula(i, 4, opcional(p.media, 3), true);
        celula(i, 5, opcional(p.padrao, 3), true);
        // Only a gain needs its sign added, as a negative number brings its own: 0.125 gets a "+",
        // zero gets none, and a missing difference shows "-".
        const QString sinal = p.diferenca && *p.diferenca > 0 ? QStringLiteral("+") : QString();
        celula(i, 6, p.diferenca ? sinal + numero(*p.diferenca, 3) : QStringLiteral("-"), true);
    }
}

void PainelLinha::celula(int linha, int coluna, const QString& texto, bool numerico) {
    QTableWidgetItem* item = m_produtos->item(linha, coluna);
    if (!item) {
        item = new QTableWidgetItem();
        // Alignment is set only when the item is created, so a column must be given the same
        // `numerico` on every call.
        if (numerico) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_produtos->setItem(linha, coluna, item);
    }
    if (item->text() != texto) item->setText(texto);
}
