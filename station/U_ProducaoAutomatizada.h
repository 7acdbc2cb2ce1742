#pragma once

#include <memory>

#include <QDate>
#include <QDialog>
#include <QPointer>
#include <QElapsedTimer>
#include <QTimer>

#include "BloqueioJanela.h"
#include "ConsultasEstacao.h"
#include "EstadoEstacao.h"
#include "GradeProducao.h"
#include "ThreadLeitura.h"
#include "dialogs/ListaErros.h"

class QCheckBox;
class QLabel;
class PainelLinha;

namespace Ui {
class TF_ProducaoAutomatizada;
}

/// The automated production station's window: line, date, start and stop, the day's boxes.
/// Window thread only.
class TF_ProducaoAutomatizada : public QDialog, public IJanelaEstacao {
    Q_OBJECT
public:
    explicit TF_ProducaoAutomatizada(QWidget* parent = nullptr);
    ~TF_ProducaoAutomatizada() override;

    // The window's handlers, by their names.
    void FormShow();
    void FormKeyDown(int tecla);
    void btnInicioClick();
    void ConfigurarExecucao(int modo) override;
    void AtualizarBotaoInicio();
    void btnatualizarClick() override;
    void AtualizarGradeAposCaixa() override;
    /// Reads the grid's records: all of them, or after a box only the latest.
    void AtualizarGrade(bool completa);
    void Q_EmpresaAfterScroll();
    void TimerThreadTimer();
    void cbMonitorarClick();
    void Monitoragem(const QString& mensagem) override;
    void LimparMonitoragem() override;
    void ExecutarDepoisThread(TThreadLeitura* thread) override;
    void LigacaoPerdida(const QString& ligacao) override;
    /// The renewal after a dropped link; tries again later while the link is still out.
    void reconectar();
    void edtprogressoChange();

    QObject* objetoJanela() override { return this; }
    void AlterarProgresso(const QString& texto) override;

    /// True when a TCP connection to the address and port succeeds within 200 ms.
    static bool PortIsOpen(int porta, const QString& endereco);
    /// The hidden diagnostic: probes the test address (KORVA_ENDERECO_DIAGNOSTICO) on port 9095.
    void Button2Click();

    /// True while the station runs.
    bool executando() const;
    /// Stops the line and waits, processing events, until its reading threads have ended; false
    /// when one still runs after the time given.
    bool PararEAguardar(int milissegundos);

    TConsultasEstacao& consultas() { return m_consultas; }
    std::shared_ptr<TEstadoEstacao> estado() const { return m_estado; }
    TThreadLeitura* threadAtual() const { return ThreadLeituraAtual; }
    QTimer& TimerThread() { return m_timerThread; }
    Ui::TF_ProducaoAutomatizada& componentes() { return *ui; }
    const TModeloGradeProducao& grade() const { return m_grade; }
    /// Rows of the line list (Q_Empresa) in the selector's order.
    const QList<QVariantMap>& linhas() const { return m_linhas; }
    QVariantMap linhaAtual() const;
    /// The line's panel under the grid, shown by its check box.
    PainelLinha* painelLinha() const { return m_painel; }
    QCheckBox* opcaoPainel() const { return m_opcaoPainel; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void changeEvent(QEvent* evento) override;

private:
    void definirCorPainel(const QColor& cor);
    void permitirFechar(bool permitir);
    TDadosEstacao dadosEstacao();
    void ecoar(const QString& linha);
    /// The line an unattended station starts, and its place in the window's list (-1: none).
    struct InicioAutomatico {
        bool pedido = false;
        double linha = 0;
        int indice = -1;
    };
    InicioAutomatico inicioAutomatico() const;
    void iniciarAutomaticamente(const InicioAutomatico& inicio);
    void ajustarColunas();
    /// The refresh a fast line put off, and any put off when the line stops.
    void AtualizarGradePendente();
    void atualizarGradeAgora();
    /// Up to `limite` records of the grid's day and line numbered between `desde` and `antes`,
    /// newest first.
    QList<QVariantMap> lerGrade(double desde, double antes, int limite);
    /// Every record of the grid's day and line numbered after `desde`, newest first.
    QList<QVariantMap> lerRecentes(double desde);
    static constexpr double kSemLimite = 1e18;
    int larguraMinima(int coluna) const;
    /// Makes and starts a reading thread; the start controls are inert meanwhile.
    void iniciarThread();
    /// The picture of the label printed for the grid's row, beside the grid; hidden when the
    /// row's label was not kept.
    void mostrarEtiqueta(int linha);
    /// The workstation's label printer beside the line's status: its state as it last reported
    /// it, shown only for a network printer, which is the only kind asked.
    void definirImpressora(const QString& porta);
    void mostrarEstadoImpressora(const QString& texto, bool pronta);

    std::unique_ptr<Ui::TF_ProducaoAutomatizada> ui;
    TConsultasEstacao m_consultas;
    std::shared_ptr<TEstadoEstacao> m_estado;
    QPointer<TThreadLeitura> ThreadLeituraAtual;
    QList<QPointer<TThreadLeitura>> m_threads;  // every thread not yet ended
    QTimer m_timerThread;
    /// After a dropped link: the reading thread is renewed when it runs out, until the link is back.
    QTimer m_timerReconexao;
    bool m_reconectando = false;  ///< the next renewal is for a dropped link
    TModeloGradeProducao m_grade;
    QList<QVariantMap> m_linhas;
    bool m_mostrada = false;
    bool m_iniciando = false;  ///< a reading thread is being made
    bool m_executando = false;  ///< started and not yet stopped (the button reads "Parar")
    bool m_eco = false;
    double m_ultimoEcoado = 0;
    static constexpr qint64 kIntervaloGradeMs = 200;
    QElapsedTimer m_relogioGrade;  ///< since the last refresh after a box
    QTimer m_timerGrade;           ///< active while a refresh after a box waits for its turn
    QDate m_diaGrade;         ///< the day and line the grid holds
    double m_linhaGrade = -1;
    TListaErros m_listaErros{this};
    QLabel* m_imagemEtiqueta = nullptr;
    QString m_portaImpressora;
    TBloqueioJanela* m_sondaBloqueio = nullptr;  ///< KORVA_BLOQUEIO_JANELA only

    /// The panel shown or hidden as the workstation last left it.
    void restaurarPainel();
    void mostrarPainel(bool mostrar);
    PainelLinha* m_painel = nullptr;
    QCheckBox* m_opcaoPainel = nullptr;
};

/// The newest station window.
extern QPointer<TF_ProducaoAutomatizada> F_ProducaoAutomatizada;

/// Opens the station: modal after the server-clock check, or non-modal at once.
void AbrirProducaoAutomatizada(bool modal);

/// Stops and closes every open station window and waits, at most the time given, until every
/// reading thread has ended. False when one still runs.
bool FecharEstacoes(int milissegundos);
