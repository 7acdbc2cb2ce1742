#pragma once

#include <functional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace db {
class Query;
}

// Record layouts: the label file, and the SELECT that a layout's records and fields make of its
// label statement, whose rows become the label's lines.

/// The current local time; tests give a clock of their own.
using TRelogio = std::function<QDateTime()>;

/// The folder of the label files: the platform's temporary folder + "KORVA/", made private to this
/// user (0700) when it is missing. Answers its path with a final "/". Throws KorvaException when it
/// cannot be made, or when what is there is not a folder of this user (a symbolic link included).
QString PastaArquivosEtiqueta();

/// Creates the box's label file, empty, in the folder: "etiqueta_" + box number or, while that name
/// is taken, the same followed by the local time "DDMMYY_HH_NN_SS", tried at most 11 times, 100 ms
/// apart. Answers its path; throws KorvaException when no name was free or the file cannot be made.
QString CriarArquivoEtiqueta(const QString& pasta, const QString& numeroCaixa,
                             const TRelogio& agora = &QDateTime::currentDateTime);

/// One field of a record layout with what it needs of its record.
struct TCampoLayout {
    QString tipo;      ///< "V" column, "U" column of hexadecimal UTF-16 text, other: constant
    QVariant formato;  ///< TO_CHAR format of numbers and date-times
    QVariant tamanho;  ///< width in a fixed-width record
    QString conteudo;  ///< the column's name, or the constant
    bool eliminaEspacoVazio = false;
    qint64 ordemRegistro = 0;
    bool fixo = false;  ///< the record is fixed-width
};

/// The SELECT a record layout makes of its label statement, one field at a time. Plant data never
/// becomes SQL text: a column is named by the statement's own column name, quoted, and formats and
/// constants are bind values.
class TMontagemLayout {
public:
    /// `dados`: the label statement, opened; its columns and their types decide the expressions.
    explicit TMontagemLayout(const db::Query& dados);
    /// The same from the statement's column names and their types (as db::Field::dataType gives).
    TMontagemLayout(QStringList colunas, std::vector<QMetaType::Type> tipos);

    /// Appends the field's column expression, or none for a column of a type a label cannot show.
    /// Throws KorvaException when a variable field names no column of the statement.
    void MontarCampoLayout(const TCampoLayout& campo);

    /// A field of type "U" was met: the label goes to the port as one text.
    bool saidaDireta() const { return m_direta; }
    /// The SELECT over the label statement `comando`.
    QString comandoCompleto(const QString& comando) const;
    /// The bind variables the expressions added, with their values.
    const std::vector<std::pair<QString, QVariant>>& valores() const { return m_valores; }

private:
    QString valor(const QVariant& v);
    QString alias(const QString& nome);

    QStringList m_colunas;
    std::vector<QMetaType::Type> m_tipos;
    QStringList m_expressoes;
    QStringList m_aliases;
    std::vector<std::pair<QString, QVariant>> m_valores;
    bool m_direta = false;
};

/// The label file's lines: for each row of the completed SELECT, the columns of one record joined,
/// a new line at each change of record, each line trimmed.
QStringList LinhasEtiqueta(db::Query& resultado);

/// The direct output's text: every column of every row in order, "UNICODE" columns decoded.
QString TextoDireto(db::Query& resultado);

/// The lines in the plant's 8-bit code page (Windows-1252), each ended by CR LF; a character the
/// code page lacks becomes "?".
QByteArray CodificarLinhas(const QStringList& linhas);
