#include "WTClientLibrary.h"

#include <cstring>
#include <mutex>

#include <dlfcn.h>

namespace {

template <typename F>
bool bind(void* handle, const char* name, F& function, std::string& error) {
    function = reinterpret_cast<F>(dlsym(handle, name));
    if (!function) error = std::string("export ") + name + " missing";
    return function != nullptr;
}

}  // namespace

const WTClientLibrary* WTClientLibrary::load(std::string& error) {
    static WTClientLibrary library;
    static std::string loadError;
    static std::once_flag once;
    std::call_once(once, [] {
        void* handle = dlopen(KORVA_WTCLIENT_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            loadError = dlerror();  // NOLINT(concurrency-mt-unsafe): inside call_once
            return;
        }
        WTClientLibrary& l = library;
        std::string& e = loadError;
        (void)(bind(handle, "ConnectOPC", l.ConnectOPC, e) && bind(handle, "AddOPCGroup", l.AddOPCGroup, e) &&
               bind(handle, "NumberOfOPCItems", l.NumberOfOPCItems, e) &&
               bind(handle, "GetOPCItemName", l.GetOPCItemName, e) && bind(handle, "AddOPCItem", l.AddOPCItem, e) &&
               bind(handle, "ReadOPCItem", l.ReadOPCItem, e) &&
               bind(handle, "ConvertFileTimeToVBDate", l.ConvertFileTimeToVBDate, e) &&
               bind(handle, "WriteOPCItem", l.WriteOPCItem, e) && bind(handle, "RemoveOPCItem", l.RemoveOPCItem, e) &&
               bind(handle, "RemoveOPCGroup", l.RemoveOPCGroup, e) &&
               bind(handle, "DisconnectOPC", l.DisconnectOPC, e) && bind(handle, "WTLastError", l.WTLastError, e));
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
    std::strncpy(value.text, text.c_str(), sizeof value.text - 1);
    return value;
}
