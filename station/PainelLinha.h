#pragma once

#include <memory>

#include <QFrame>
#include <QThread>
#include <QTimer>

#include "FigurasPainel.h"

class QChart;
class QChartView;
class QBarSet;
class QLabel;
class QLineSeries;
class QPieSeries;
class QTableWidget;
struct TEstadoEstacao;

/// The line at a glance, under the station's grid: the last hour's boxes per minute against the
/// line's nominal pace, the day's failures by error code and share of good boxes, the station's
/// own time per box against the time the line allows, the label printer's state and the day's
/// totals per product. Read while shown only, every few seconds, off the window thread.
/// Window thread.
class PainelLinha : public QFrame {
    Q_OBJECT
public:
    explicit PainelLinha(std::shared_ptr<TEstadoEstacao> estado, QWidget* parent = nullptr);
    ~PainelLinha() override;

    /// The line whose records are read (0: every line).
    void definirLinha(double linha);
    /// The label printer's state as the window shows it.
    void mostrarImpressora(const QString& texto, bool pronta);

    const painel::Figuras& figuras() const { return m_figuras; }
    // What the charts and the table draw.
    QLineSeries* serieBoas() const { return m_serieBoas; }
    QLineSeries* serieFalhas() const { return m_serieFalhas; }
    /// Empty when the line has no nominal pace.
    QLineSeries* serieRitmo() const { return m_serieRitmo; }
    QBarSet* barrasFalhas() const { return m_barrasFalhas; }
    QPieSeries* serieParcela() const { return m_serieParcela; }
    QBarSet* barrasTempo() const { return m_barrasTempo; }
    QTableWidget* tabelaProdutos() const { return m_produtos; }
    QLabel* rotuloTempo() const { return m_tempo; }
    QLabel* rotuloImpressora() const { return m_impressora; }
    /// Readings shown so far.
    int leituras() const { return m_leituras; }
    /// The period between readings: KORVA_PAINEL_INTERVALO_MS, 3 s by default.
    static int intervaloMs();

signals:
    /// A reading was drawn.
    void atualizado();
    void pedirLeitura(double linha);

protected:
    void showEvent(QShowEvent* evento) override;
    void hideEvent(QHideEvent* evento) override;
    void changeEvent(QEvent* evento) override;

private:
    void ler();
    void aoLer(const painel::Leitura& leitura);
    void desenhar();
    void traduzir();
    /// Sets a cell's text, keeping its item: the table is redrawn only where a figure changed.
    void celula(int linha, int coluna, const QString& texto, bool numerico);

    std::shared_ptr<TEstadoEstacao> m_estado;
    double m_linha = 0;
    QTimer m_timer;
    QThread m_thread;
    painel::Coletor* m_coletor = nullptr;  ///< made when first shown; lives in m_thread
    bool m_lendo = false;
    int m_leituras = 0;
    painel::Figuras m_figuras;

    QChart* m_graficoMinutos = nullptr;
    QLineSeries* m_serieBoas = nullptr;
    QLineSeries* m_serieFalhas = nullptr;
    QLineSeries* m_serieRitmo = nullptr;
    QChart* m_graficoFalhas = nullptr;
    QBarSet* m_barrasFalhas = nullptr;
    QBarSet* m_barrasTempo = nullptr;
    QStringList m_textosFalhas;  ///< each failure bar's hover text
    QChart* m_graficoParcela = nullptr;
    QPieSeries* m_serieParcela = nullptr;
    QChart* m_graficoTempo = nullptr;
    QLabel* m_tempo = nullptr;
    QLabel* m_impressora = nullptr;
    QLabel* m_erro = nullptr;
    QTableWidget* m_produtos = nullptr;
};
