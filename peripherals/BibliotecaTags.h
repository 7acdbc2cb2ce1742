#pragma once

#include <QByteArray>
#include <QString>

#include "WTClient.h"

/// The tag client library of "Asuan" lines, loaded by file name from the host executable's folder
/// and kept loaded for the life of the process.
struct TBibliotecaTags {
    decltype(&::ConnectOPC) ConnectOPC = nullptr;
    decltype(&::AddOPCGroup) AddOPCGroup = nullptr;
    decltype(&::NumberOfOPCItems) NumberOfOPCItems = nullptr;
    decltype(&::GetOPCItemName) GetOPCItemName = nullptr;
    decltype(&::AddOPCItem) AddOPCItem = nullptr;
    decltype(&::ReadOPCItem) ReadOPCItem = nullptr;
    decltype(&::ConvertFileTimeToVBDate) ConvertFileTimeToVBDate = nullptr;
    decltype(&::WriteOPCItem) WriteOPCItem = nullptr;
    decltype(&::RemoveOPCItem) RemoveOPCItem = nullptr;
    decltype(&::RemoveOPCGroup) RemoveOPCGroup = nullptr;
    decltype(&::DisconnectOPC) DisconnectOPC = nullptr;
    /// Optional: the text of the calling thread's last failure; null when the library has none.
    decltype(&::WTLastError) WTLastError = nullptr;
    /// Optional: the calling thread's last failure as codes; null when the library has none.
    decltype(&::WTLastErrorCode) WTLastErrorCode = nullptr;

    /// The library's file name.
    static QString NomeArquivo();

    /// The library in the host executable's folder, loaded on the first call. Throws
    /// KorvaException: "Ocorreu uma falha na carga da biblioteca dinâmica "<file>"!" when the file
    /// is missing, the system's text when it does not load or lacks one of the calls.
    static const TBibliotecaTags& Carregar();

    /// Loads the library file of `pasta` (not kept: for checking a folder's library).
    static TBibliotecaTags CarregarDe(const QString& pasta);

    /// The last failure's text, or `padrao` when the library gives none (technical, English).
    QString UltimoErro(const QString& padrao) const;
    /// The calling thread's last failure in the interface language, naming the controller: what
    /// happened (refused, silent, unreachable, dropped, a tag its map lacks...).
    QString Falha(const QString& controlador) const;

    /// The longest name the library takes, in bytes; its name buffers hold one more for the NUL.
    static constexpr int TamanhoMaximoNome = 100;

    /// A tag or server name as the library takes it: UTF-8, as the tag map writes its names. Throws
    /// KorvaException when the name does not fit in TamanhoMaximoNome bytes (it is never cut) or
    /// holds a NUL character.
    static QByteArray TextoNome(const QString& nome);

    /// Name number `indice` (from 0) of the connection's tag map, read as UTF-8; empty on an error.
    QString NomeItem(int conexao, int indice) const;
};
