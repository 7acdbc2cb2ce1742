/*
 * Binds the tag client library's C functions to a table of pointers and turns its failures into
 * texts for the operator. Carregar loads the library once per process from the application's
 * folder and hands out the same table afterwards; CarregarDe does the actual loading and throws on
 * a missing file or function. The remaining methods work on a loaded table: names are checked and
 * encoded before they go to the library, and error codes or texts are fetched after a call has
 * failed.
 */
#include "BibliotecaTags.h"

#include <cerrno>

#include <mutex>
#include <optional>

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

#include "platform/Exception.h"

namespace {

// F is deduced from the member passed in, so the cast takes the signature declared for that
// function. A missing symbol throws at once with the loader's text.
template <typename F>
void ligar(QLibrary& biblioteca, const char* nome, F& funcao) {
    funcao = reinterpret_cast<F>(biblioteca.resolve(nome));
    if (!funcao) throw KorvaException(biblioteca.errorString());
}

}  // namespace

QString TBibliotecaTags::NomeArquivo() {
    return QStringLiteral("libWTClient.so");
}

// The first missing required function throws, so a returned table has its eleven required pointers
// set. The two error functions may be null.
TBibliotecaTags TBibliotecaTags::CarregarDe(const QString& pasta) {
    const QString arquivo = pasta + u'/' + NomeArquivo();
    if (!QFileInfo::exists(arquivo)) {
        throw KorvaException(QStringLiteral("Ocorreu uma falha na carga da biblioteca dinâmica \"%1\"!").arg(arquivo));
    }
    // Never unloaded: handles and threads of the library live as long as the process.
    QLibrary biblioteca(arquivo);
    // Destroying the local QLibrary object does not unload the library, so the pointers stay valid
    // after the return.
    if (!biblioteca.load()) throw KorvaException(biblioteca.errorString());
    TBibliotecaTags b;
    ligar(biblioteca, "ConnectOPC", b.ConnectOPC);
    ligar(biblioteca, "AddOPCGroup", b.AddOPCGroup);
    ligar(biblioteca, "NumberOfOPCItems", b.NumberOfOPCItems);
    ligar(biblioteca, "GetOPCItemName", b.GetOPCItemName);
    ligar(biblioteca, "AddOPCItem", b.AddOPCItem);
    ligar(biblioteca, "ReadOPCItem", b.ReadOPCItem);
    ligar(biblioteca, "ConvertFileTimeToVBDate", b.ConvertFileTimeToVBDate);
    ligar(biblioteca, "WriteOPCItem", b.WriteOPCItem);
    ligar(biblioteca, "RemoveOPCItem", b.RemoveOPCItem);
    ligar(biblioteca, "RemoveOPCGroup", b.RemoveOPCGroup);
    ligar(biblioteca, "DisconnectOPC", b.DisconnectOPC);
    // Resolved without ligar, because a library lacking these two is still usable: Falha and
    // UltimoErro test them for null.
    b.WTLastError = reinterpret_cast<decltype(&::WTLastError)>(biblioteca.resolve("WTLastError"));
    b.WTLastErrorCode = reinterpret_cast<decltype(&::WTLastErrorCode)>(biblioteca.resolve("WTLastErrorCode"));
    return b;
}

// The lock covers both the test and the load, so threads starting together load once. If the load
// throws, the optional stays empty; once filled it is not changed again, so the returned reference
// stays valid.
const TBibliotecaTags& TBibliotecaTags::Carregar() {
    static std::mutex mutex;
    static std::optional<TBibliotecaTags> carregada;
    std::lock_guard lock(mutex);
    // A failed load is tried again on the next start: the file may have been put back.
    if (!carregada) carregada = CarregarDe(QCoreApplication::applicationDirPath());
    return *carregada;
}

// The library's own code decides first, and the system's error number is consulted for codes not
// listed. Call it on the thread whose call failed, since the codes are kept per thread. Without
// WTLastErrorCode the system number stays 0 and the general communication text results.
QString TBibliotecaTags::Falha(const QString& controlador) const {
    // The texts arrive here as variables, so QT_TRANSLATE_NOOP marks them at each use for the
    // translation tools to find.
    const auto traduz = [](const char* texto) { return QCoreApplication::translate("BibliotecaTags", texto); };
    int sistema = 0;
    const int codigo = WTLastErrorCode ? WTLastErrorCode(&sistema) : WT_ERROR_LINK;
    switch (codigo) {
        case WT_ERROR_NAME:
            return traduz(QT_TRANSLATE_NOOP("BibliotecaTags", "a tag não existe no mapa de tags do controlador %1"))
                .arg(controlador);
        case WT_ERROR_VALUE:
            return traduz(QT_TRANSLATE_NOOP("BibliotecaTags", "o valor não cabe numa tag do controlador %1"))
                .arg(controlador);
        case WT_ERROR_CONTROLLER:
            return traduz(QT_TRANSLATE_NOOP("BibliotecaTags", "o controlador %1 recusou o pedido")).arg(controlador);
        case WT_ERROR_ARGUMENT:
            return traduz(
                       QT_TRANSLATE_NOOP("BibliotecaTags", "servidor de tags \"%1\" inválido ou mapa de tags ausente"))
                .arg(controlador);
        default:
            break;
    }
    switch (sistema) {
        case ECONNREFUSED:
            return traduz(QT_TRANSLATE_NOOP("BibliotecaTags", "o controlador %1 recusou a conexão")).arg(controlador);
        // Sockets with a time limit report its expiry as EAGAIN on a read and EINPROGRESS on a
        // connect, so both count as silence.
        case ETIMEDOUT:
        case EAGAIN:
        case EINPROGRESS:
            return traduz(QT_TRANSLATE_NOOP("BibliotecaTags", "o controlador %1 não respondeu a tempo"))
                .arg(controlador);
        case EHOSTUNREACH:
        case ENETUNREACH:
        case EHOSTDOWN:
        case ENETDOWN:
            return traduz(QT_TRANSLATE_NOOP("BibliotecaTags", "o controlador %1 está inacessível pela rede"))
                .arg(controlador);
        case ECONNRESET:
        case ECONNABORTED:
        case EPIPE:
        case ENOTCONN:
            return traduz(QT_TRANSLATE_NOOP("BibliotecaTags", "a conexão com o controlador %1 caiu")).arg(controlador);
        default:
            return traduz(QT_TRANSLATE_NOOP("BibliotecaTags", "falha de comunicação com o controlador %1"))
                .arg(controlador);
    }
}

// Falls back to the given text when the function is absent or returns zero or less.
QString TBibliotecaTags::UltimoErro(const QString& padrao) const {
    if (!WTLastError) return padrao;
    char texto[512] = {};
    if (WTLastError(texto, int(sizeof texto)) <= 0) return padrao;
    // The library's texts quote the tag map's names, which are UTF-8.
    return QString::fromUtf8(texto);
}

// A NUL inside the name would end it early for a C function and could make it name another tag.
QByteArray TBibliotecaTags::TextoNome(const QString& nome) {
    if (nome.contains(QChar(0))) {
        throw KorvaException(
            QStringLiteral("Nome \"%1\" inválido para a biblioteca de tags: contém o caractere nulo.").arg(nome));
    }
    // The limit counts bytes, not characters: 60 letters "ç" take 120 bytes and are refused.
    QByteArray texto = nome.toUtf8();
    if (texto.size() > TamanhoMaximoNome) {
        throw KorvaException(
            QStringLiteral(
                "Nome \"%1\" muito longo para a biblioteca de tags: %2 bytes em UTF-8, o limite é de %3 bytes.")
                .arg(nome)
                .arg(texto.size())
                .arg(TamanhoMaximoNome));
    }
    return texto;
}

// The buffer has 101 bytes, so a name of the full 100 still ends in a NUL.
QString TBibliotecaTags::NomeItem(int conexao, int indice) const {
    char nome[TamanhoMaximoNome + 1] = {};
    if (GetOPCItemName(conexao, indice, nome, int(sizeof nome)) != WT_OK) return {};
    return QString::fromUtf8(nome);
}
