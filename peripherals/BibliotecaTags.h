#pragma once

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

    /// The library's file name.
    static QString NomeArquivo();

    /// The library in the host executable's folder, loaded on the first call. Throws
    /// KorvaException: "Ocorreu uma falha na carga da biblioteca dinâmica "<file>"!" when the file
    /// is missing, the system's text when it does not load or lacks one of the calls.
    static const TBibliotecaTags& Carregar();

    /// Loads the library file of `pasta` (not kept: for checking a folder's library).
    static TBibliotecaTags CarregarDe(const QString& pasta);

    /// The last failure's text, or `padrao` when the library gives none.
    QString UltimoErro(const QString& padrao) const;
};
