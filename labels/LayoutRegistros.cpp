/*
 * Makes the private folder and empty file for a label, and the text that goes into it.
 * TMontagemLayout takes a layout's fields one at a time, gathering SQL expressions and bind
 * values; comandoCompleto then wraps the label statement in a SELECT of them, so the fields must
 * be added first and the bind values handed to the query that runs it. The rows are read back by
 * LinhasEtiqueta as lines or by TextoDireto as one text. Both rely on the column aliases: the part
 * before "_" tells records apart, and "UNICODE" marks text to decode.
 */
#include "LayoutRegistros.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringEncoder>
#include <QThread>

#include "database/U_BancoDados.h"
#include "platform/Exception.h"
#include "platform/Text.h"
#include "platform/db/Query.h"

namespace {

/// TO_CHAR's third argument on the plant's server: comma as decimal separator, dot for groups.
const QString kNls = QStringLiteral("'NLS_NUMERIC_CHARACTERS='',.'''");

// Counts only the names with a time: the plain name is tried first, so up to 12 creations are
// attempted, with 10 pauses (about one second) between the later ones.
constexpr int kTentativasNome = 11;
constexpr int kPausaNomeMs = 100;

// Reads errno, so it has to run before another system call can overwrite the failure being
// reported.
QString erroSistema() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Doubling the inner quotes keeps the whole name one identifier: a"b becomes "a""b".
QString identificadorSql(QString nome) {
    return u'"' + nome.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

enum class Genero { Nenhum, Numero, DataHora, Texto };

// Decides how a column becomes text. A type not listed here, such as a binary one, gives Nenhum,
// and its field is left out of the SELECT.
Genero generoDoTipo(QMetaType::Type tipo) {
    switch (tipo) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Double:
            return Genero::Numero;
        case QMetaType::QDate:
        case QMetaType::QDateTime:
            return Genero::DataHora;
        case QMetaType::QString:
            return Genero::Texto;
        default:
            return Genero::Nenhum;
    }
}

/// The label file, made here and nowhere else: a name that exists already is not touched.
bool criarExclusivo(const QString& caminho) {
    // O_CREAT with O_EXCL checks and creates in one step, so two stations or threads can't both
    // get the same name. On failure errno stays as open() set it, and CriarArquivoEtiqueta reads
    // it to tell a taken name from a real error.
    const int fd = ::open(QFile::encodeName(caminho).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

}  // namespace

QString PastaArquivosEtiqueta() {
    const QString base = QDir::tempPath();
    const QString pasta = QDir(base).filePath(QStringLiteral("KORVA"));
    const QByteArray caminho = QFile::encodeName(pasta);
    // A folder that exists already is accepted at this point, because its owner and mode are
    // checked below.
    if (!QDir().mkpath(base) || (::mkdir(caminho.constData(), 0700) != 0 && errno != EEXIST))
        throw KorvaException(
            QStringLiteral("A pasta temporária de etiquetas \"%1\" não pôde ser criada: %2").arg(pasta, erroSistema()));
    // The folder holds the labels before they print: it must be this user's own, as made above.
    const int fd = ::open(caminho.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    // The checks go through the descriptor, so they hold for the folder opened and not for
    // whatever the path names later. Their order matters: info is filled by fstat before it is
    // read, and the mode is changed only once the owner is known. A mode of 0755 has 055 in common
    // with 077 and is narrowed to 0700; 0700 has nothing in common and stays.
    const bool nossa = fd >= 0 && ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
                       ((info.st_mode & 077) == 0 || ::fchmod(fd, 0700) == 0);
    if (fd >= 0) ::close(fd);
    if (!nossa)
        throw KorvaException(
            QStringLiteral("A pasta temporária de etiquetas \"%1\" não é uma pasta deste usuário.").arg(pasta));
    return pasta + u'/';
}

QString CriarArquivoEtiqueta(const QString& pasta, const QString& numeroCaixa, const TRelogio& agora) {
    const QString base = pasta + QStringLiteral("etiqueta_") + numeroCaixa;
    QString caminho = base;
    for (int tentativa = 0; !criarExclusivo(caminho); ++tentativa) {
        // Only a taken name is worth another try; a full disk or a missing folder would fail the
        // same way each time.
        if (errno != EEXIST)
            throw KorvaException(
                QStringLiteral("O arquivo de etiqueta \"%1\" não pôde ser criado: %2").arg(caminho, erroSistema()));
        if (tentativa == kTentativasNome)
            throw KorvaException(QStringLiteral("Não há nome livre para o arquivo de etiqueta \"%1\" em %2 tentativas.")
                                     .arg(base)
                                     .arg(kTentativasNome));
        // The same second gives the same name: the pause lets the clock move on.
        if (tentativa > 0) QThread::msleep(kPausaNomeMs);
        // Built from base and not from the last name tried, so the times don't pile up. The clock
        // is read again on each round.
        caminho = base + agora().toString(QStringLiteral("ddMMyy_HH_mm_ss"));
    }
    return caminho;
}

// m_tipos runs parallel to m_colunas: the type at an index belongs to the column name at that
// index.
TMontagemLayout::TMontagemLayout(const db::Query& dados) : m_colunas(dados.fieldNames()) {
    for (const QString& nome : std::as_const(m_colunas)) m_tipos.push_back(dados.fieldByName(nome).dataType());
}

TMontagemLayout::TMontagemLayout(QStringList colunas, std::vector<QMetaType::Type> tipos)
    : m_colunas(std::move(colunas)), m_tipos(std::move(tipos)) {
    // Keeps the two lists the same length, so an index found in m_colunas is valid in m_tipos. A
    // column given without a type becomes UnknownType, and its field adds no expression.
    m_tipos.resize(size_t(m_colunas.size()), QMetaType::UnknownType);
}

// Stores the value and answers its placeholder: the first call gives :layout_valor_1, the second
// :layout_valor_2. Each call adds a bind value, so it must be called only for text that goes into
// the SELECT. The label statement is placed in the same SQL, so its own placeholders must not use
// these names.
QString TMontagemLayout::valor(const QVariant& v) {
    // An empty text is NULL, as on the plant's original server.
    const QString texto = v.isNull() ? QString() : v.toString();
    const QString nome = QStringLiteral("layout_valor_%1").arg(m_valores.size() + 1);
    m_valores.emplace_back(nome, texto.isEmpty() ? QVariant() : QVariant(texto));
    return u':' + nome;
}

QString TMontagemLayout::alias(const QString& nome) {
    // Repeated names are told apart as NAME_1, NAME_2, ...: the record is what comes before "_".
    const int anteriores = int(m_aliases.count(nome));
    // Appended after the count, so three fields named X5 become X5, X5_1 and X5_2. LinhasEtiqueta
    // and TextoDireto read values by name and need them distinct.
    m_aliases.append(nome);
    return identificadorSql(anteriores == 0 ? nome : nome + u'_' + QString::number(anteriores));
}

void TMontagemLayout::MontarCampoLayout(const TCampoLayout& campo) {
    const bool variavel = campo.tipo == u"V" || campo.tipo == u"U";
    // Set before the column is looked up, so it holds even when the field then adds no expression.
    if (campo.tipo == u"U") m_direta = true;
    // The width is the one layout value written into the SQL itself; passing through a number
    // leaves only digits and a sign, and rounds 12.6 to 13. With a NULL width, RPAD gives NULL.
    const QString tamanho =
        campo.tamanho.isNull() ? QStringLiteral("NULL") : QString::number(std::llround(campo.tamanho.toDouble()));
    const bool apara = campo.eliminaEspacoVazio;
    QString expressao;
    QString nome = u'X' + QString::number(campo.ordemRegistro);
    if (!variavel) {
        const QString l = valor(campo.conteudo);
        // Trimming wins over padding: a field that asks for both is not filled up to its width.
        expressao = apara        ? QStringLiteral("TRIM(") + l + u')'
                    : campo.fixo ? QStringLiteral("RPAD(") + l + QStringLiteral(", ") + tamanho + u')'
                                 : l;
    } else {
        // Names the statement does not quote come back in lower case; the plant's layouts write
        // them in upper case.
        qsizetype coluna = m_colunas.indexOf(campo.conteudo);
        // Only a name wholly in upper case gets the second look: PESO also finds peso, while Peso
        // finds nothing but Peso.
        if (coluna < 0 && campo.conteudo == campo.conteudo.toUpper())
            coluna = m_colunas.indexOf(campo.conteudo.toLower());
        if (coluna < 0)
            throw KorvaException(
                QStringLiteral("Campo '%1' não encontrado no Comando SQL do layout.").arg(campo.conteudo));
        const QString c = identificadorSql(m_colunas.at(coluna));
        if (campo.tipo == u"U") nome += QStringLiteral("UNICODE");
        QString texto;
        switch (generoDoTipo(m_tipos[size_t(coluna)])) {
            case Genero::Nenhum:
                // Leaves before valor() is called, so no bind value remains without its
                // placeholder.
                return;
            case Genero::Numero:
                texto = QStringLiteral("korva.to_char((") + c + QStringLiteral(")::numeric, ") + valor(campo.formato) +
                        QStringLiteral(", ") + kNls + u')';
                // TO_CHAR puts blanks before a number, for the sign and unused digits. They go
                // before RPAD, so that the digits start at the left of the fixed width; with apara
                // the outer TRIM removes them.
                if (campo.fixo && !apara) texto = QStringLiteral("TRIM(") + texto + u')';
                break;
            case Genero::DataHora:
                texto = QStringLiteral("TO_CHAR(") + c + QStringLiteral(", ") + valor(campo.formato) + u')';
                break;
            case Genero::Texto:
                texto = c;
                break;
        }
        expressao = apara        ? QStringLiteral("TRIM(") + texto + u')'
                    : campo.fixo ? QStringLiteral("RPAD(") + texto + QStringLiteral(", ") + tamanho + u')'
                                 : texto;
    }
    m_expressoes.append(expressao + QStringLiteral(" AS ") + alias(nome));
}

QString TMontagemLayout::comandoCompleto(const QString& comando) const {
    // The statement on lines of its own, so that a comment on its last line ends there.
    const QString de = QStringLiteral("FROM (\n") + comando + QStringLiteral("\n) dados");
    // Without expressions the SELECT still needs a column; it gives one NULL for each row of the
    // label statement.
    if (m_expressoes.isEmpty()) return QStringLiteral("SELECT NULL LINHA ") + de;
    return QStringLiteral("SELECT ") + m_expressoes.join(QStringLiteral(",\n")) + QStringLiteral("\n   ") + de;
}

QStringList LinhasEtiqueta(db::Query& resultado) {
    const QStringList nomes = resultado.fieldNames();
    QStringList registros;
    for (const QString& nome : nomes) registros.append(nome.section(u'_', 0, 0));
    QStringList linhas;
    for (resultado.first(); !resultado.eof(); resultado.next()) {
        QString linha;
        for (qsizetype c = 0; c < nomes.size(); ++c) {
            const QString valor = resultado.fieldByName(nomes.at(c)).asString();
            // Only neighbours are compared: columns X1, X1_1, X2 give two lines, the first joining
            // X1 and X1_1. A record that came back later in the row would start another line.
            if (c > 0 && registros.at(c) != registros.at(c - 1)) {
                linhas.append(AparaControle(linha));
                linha.clear();
            }
            linha += valor;
        }
        // Closes the row's last record, so a line never runs on into the next row.
        linhas.append(AparaControle(linha));
    }
    return linhas;
}

// Unlike LinhasEtiqueta, neither trims nor breaks lines: values follow each other directly, across
// rows too.
QString TextoDireto(db::Query& resultado) {
    const QStringList nomes = resultado.fieldNames();
    QString texto;
    for (resultado.first(); !resultado.eof(); resultado.next()) {
        for (const QString& nome : nomes) {
            const QString valor = resultado.fieldByName(nome).asString();
            texto +=
                nome.contains(QStringLiteral("UNICODE"), Qt::CaseInsensitive) ? HexParaTexto(valor.toLatin1()) : valor;
        }
    }
    return texto;
}

QByteArray CodificarLinhas(const QStringList& linhas) {
    QStringEncoder cp1252("windows-1252");
    QByteArray saida;
    for (const QString& linha : linhas) {
        // One character at a time: what the code page lacks prints as "?", as the plant's original
        // system wrote it, whatever substitute the converter would choose.
        for (qsizetype i = 0; i < linha.size(); ++i) {
            // A high surrogate takes the next unit with it, so a character outside the basic plane
            // prints as one "?" and not two.
            const qsizetype n = linha.at(i).isHighSurrogate() && i + 1 < linha.size() ? 2 : 1;
            const QStringView c = QStringView(linha).mid(i, n);
            i += n - 1;
            if (c.front().unicode() < 0x80) {
                saida += char(c.front().unicode());
                continue;
            }
            // Where the converter is not available Latin-1 takes its place: "é" is the same byte
            // E9 in both, but "€" is 80 in Windows-1252 only and then prints as "?".
            const QByteArray b = cp1252.isValid() ? QByteArray(cp1252.encode(c)) : c.toString().toLatin1();
            // ASCII was handled above, so a byte below 0x80 here can only be a substitute and is
            // refused.
            const bool valido = b.size() == 1 && uchar(b.front()) >= 0x80 && !cp1252.hasError();
            saida += valido ? b.front() : '?';
            // Clears the error, or one character that failed would turn the ones after it into "?"
            // as well.
            cp1252.resetState();
        }
        saida += "\r\n";
    }
    return saida;
}
