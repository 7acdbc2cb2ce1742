#pragma once

#include <QString>
#include <QStringList>

// The text handling of a box's frame, apart from the reading thread: composing a frame from an
// automation message or from tags, and splitting it into its fields. Errors are the codes of
// TThreadLeitura::MensagensErro (0 for none).

namespace quadro {

/// The longest frame a line can send: 25 fixed positions, the weight in grams and "g".
constexpr qsizetype kTamanhoMaximo = 40;

/// 1-based slice of a text, as the frame's positions are written.
QString posicoes(const QString& texto, int inicio, int fim);

/// A text of digits read as a number and written back as plain text; empty when it is no number.
QString numeroSimples(const QString& texto);

/// Prefixes "0" until the text has `tamanho` characters; a longer text is returned unchanged.
QString completarZeros(const QString& texto, int tamanho);

/// What an "Aplipack" message gives: the composed frame, or the raw message with error 1 (no box
/// number) or 2 (no weight).
struct Aplipack {
    QString quadro;
    int erro = 0;
};
Aplipack comporAplipack(const QString& mensagem);

/// Error of a "Torfresma" frame (already trimmed): 19 when it is longer than any valid frame.
int erroTorfresma(const QString& quadro);

/// The character a data tag's value carries: empty for an empty value or 0. False when the value
/// is no code of a character.
bool caractereAsuan(const QString& valor, QString& caractere);

/// The frame of the "Asuan" data tags: each non-empty value is a character code, 0 adding none.
/// False with the tag's index in `tagInvalida` when a value is no code of a character.
bool comporAsuan(const QStringList& valores, QString& quadro, int& tagInvalida);

/// The fields a box's checks read from the frame.
struct Campos {
    QString codigoProduto;  ///< positions 1-9 as plain number text; empty when no number
    QString numeroCaixa;    ///< positions 10-19
    QString temperatura;    ///< position 20
    QString tipoLinha;      ///< position 21
    QString pecas;          ///< positions 23-24
    QString peso;           ///< from position 26, without its first "g"
    double pesoKg = 0;      ///< `peso` in kilograms; 0 when it is no number
    bool produtoValido = false;
    bool caixaValida = false;
    bool pesoValido = false;  ///< a number above zero
    bool pecasLidas = false;  ///< a piece count other than empty or "00"
    /// First failure of the frame alone, in the order the checks run: 1 (product or pre-label
    /// missing), 2 (no weight), 10 (no piece count, only when pieces are required); 0 for none.
    int erro = 0;
};
/// Splits the frame; `pecasObrigatorias` for lines whose frame must carry a piece count.
Campos separarCampos(const QString& quadro, bool pecasObrigatorias);

}  // namespace quadro
