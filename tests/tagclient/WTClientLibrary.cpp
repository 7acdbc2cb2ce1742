/*
 * Loads the tag client library once and gives the tests std::string helpers over its C calls.
 * load() fills one static object under call_once and keeps the failure text beside it, so later
 * calls get the same answer as the first. lastError(), read() and write() go straight through the
 * calls bound there, so they need a load that succeeded.
 */
#include "WTClientLibrary.h"

#include <cstring>
#include <mutex>

#include <QFileInfo>

#include "platform/Exception.h"

const WTClientLibrary* WTClientLibrary::load(std::string& error) {
    static WTClientLibrary library;
    static std::string loadError;
    static std::once_flag once;
    std::call_once(once, [] {
        try {
            static_cast<TBibliotecaTags&>(library) =
                TBibliotecaTags::CarregarDe(QFileInfo(QStringLiteral(KORVA_WTCLIENT_PATH)).absolutePath());
            // lastError() calls this export unchecked, so a library without it counts as not
            // loaded.
            if (!library.WTLastError) loadError = "export WTLastError missing";
        } catch (const KorvaException& e) {
            loadError = e.message().toStdString();
        }
    });
    error = loadError;
    return loadError.empty() ? &library : nullptr;
}

std::string WTClientLibrary::lastError() const {
    char buffer[1024];
    WTLastError(buffer, sizeof buffer);
    return buffer;
}

std::string WTClientLibrary::read(int connection, int group, int item, int* status) const {
    WTValue value{};
    WTFileTime stamp = 0;
    int quality = -1;
    const int result = ReadOPCItem(connection, group, item, &value, &stamp, &quality);
    if (status) *status = result;
    return result == WT_OK ? std::string(value.text) : std::string();
}

int WTClientLibrary::write(int connection, int group, int item, const std::string& text, int kind) const {
    const WTValue value = wtValue(text, kind);
    return WriteOPCItem(connection, group, item, &value, 0);
}

WTValue wtValue(const std::string& text, int kind) {
    WTValue value{};
    value.kind = kind;
    // value{} zeroed the buffer and its last byte is never written, so a text that is too long is
    // cut but still ends in NUL.
    std::strncpy(value.text, text.c_str(), sizeof value.text - 1);
    return value;
}
