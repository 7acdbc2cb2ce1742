// The tag client calls over Modbus TCP: each tag is one holding register of the controller.
#include "WTClient.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <dlfcn.h>
#include <modbus/modbus.h>

#include "ServerName.h"
#include "TagMap.h"

namespace {

using tagclient::Endpoint;
using tagclient::TagMap;
using tagclient::parseServerName;

// Long enough for a busy controller, short enough that a station never seems frozen.
constexpr uint32_t kConnectAndResponseUs = 1000000;
// The longest pause allowed inside an answer once it has begun; the response timeout covers the
// wait for its start.
constexpr uint32_t kByteUs = 500000;
// 100-ns ticks from 1601-01-01 to 1970-01-01, and per day.
constexpr uint64_t kUnixEpochTicks = 116444736000000000ULL;
// 86,400 seconds of 10,000,000 ticks each.
constexpr uint64_t kTicksPerDay = 864000000000ULL;
// Days from 1601-01-01 to 1899-12-30, the OLE date's day 0.
constexpr int64_t kOleEpochDays = 109205;

// These three describe the latest guarded call of the same thread. A failure on one thread is
// therefore not visible to another, and they need no lock.
thread_local std::string t_lastError;
thread_local int t_lastCode = 0;
thread_local int t_lastSystem = 0;

/// A failed call: its result and the text WTLastError gives.
struct Failure {
    int code;
    std::string text;
    int system = 0;  ///< the errno or libmodbus error behind a link or controller failure
};

// libmodbus numbers its own errors from MODBUS_ENOBASE up, above the system's errno values, so one
// int can carry either kind.
std::string systemErrorText(int error) {
    if (error >= MODBUS_ENOBASE) return modbus_strerror(error);
    char buffer[256];
    // The returned text may lie in the local buffer; the conversion to std::string copies it
    // before the buffer goes away.
    return strerror_r(error, buffer, sizeof buffer);  // GNU: returns the text
}

// The protocol's exception answers form one run of codes. The other libmodbus errors, such as a
// bad checksum or bad data, lie above it and count as link failures.
bool isModbusException(int error) {
    return error >= EMBXILFUN && error <= EMBXGTAR;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::strchr(" \t\r\n", text.front())) text.remove_prefix(1);
    while (!text.empty() && std::strchr(" \t\r\n", text.back())) text.remove_suffix(1);
    return text;
}

/// The map beside this library, unless WTCLIENT_TAGS names one. A missing default map is an
/// empty one (HR<n> names still work); a missing named map or a malformed one is an error.
/// `path` names the map for error texts.
std::optional<TagMap> loadTagMap(std::string& path, std::string& error) {
    // Only read here; a host sets it before it loads the library.
    const char* named = std::getenv("WTCLIENT_TAGS");  // NOLINT(concurrency-mt-unsafe)
    // A variable that is set but empty counts as not set.
    if (named && *named) {
        path = named;
        return TagMap::load(path, error);
    }
    Dl_info info{};
    // Asking for the address of a function defined here yields the path of the binary that
    // contains this code, which need not be in the host program's directory.
    if (dladdr(reinterpret_cast<void*>(&ConnectOPC), &info) && info.dli_fname) {
        const std::string library = info.dli_fname;
        const std::size_t slash = library.rfind('/');
        path = (slash == std::string::npos ? std::string(".") : library.substr(0, slash)) + "/WTClient.tags";
    } else {
        path = "WTClient.tags";
    }
    // The trial open is needed because load reports a file it cannot open as an error, while an
    // absent default map must give an empty one.
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        std::fclose(file);
        return TagMap::load(path, error);
    }
    // The path becomes a phrase because AddOPCItem puts it in brackets after its error: no tag "X"
    // in the tag map (no tag map at ./WTClient.tags).
    path = "no tag map at " + path;
    return TagMap{};
}

// The name is resolved once, when the item is added; reads and writes use the stored address, and
// the name serves only error texts.
struct Item {
    std::string name;
    int address = 0;
};

struct Group {
    std::map<int, Item> items;
};

/// One controller link. Its mutex serialises the Modbus context, which is not thread-safe.
class Connection {
public:
    Connection(Endpoint endpoint, TagMap map, std::string mapPath)
        : m_endpoint(std::move(endpoint)), m_map(std::move(map)), m_mapPath(std::move(mapPath)) {}
    // Runs when the last shared reference goes, so no call can be using the context by then.
    ~Connection() { dropLink(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Callers lock this themselves; no member function does. It guards the groups, the two
    // counters and the link. The endpoint, the map and its path do not change after construction
    // and are read without it.
    std::mutex mutex;
    std::map<int, Group> groups;
    int nextGroup = 1;
    // One counter serves the whole connection, so an item handle is not repeated in another group:
    // if group 1 gets item 1, group 2 starts with item 2. Handles of removed items are not given
    // out again.
    int nextItem = 1;

    const TagMap& map() const { return m_map; }
    const std::string& mapPath() const { return m_mapPath; }
    const Endpoint& endpoint() const { return m_endpoint; }

    /// Connects when not connected; bounded by the connect timeout.
    std::optional<Failure> link() {
        // A context here only means that an earlier connect succeeded. A link the controller has
        // closed since then is noticed by the next request, which fails and drops it.
        if (m_context) return std::nullopt;
        const std::string port = std::to_string(m_endpoint.port);
        // This variant takes the host and port as text and resolves them, so host names and IPv6
        // addresses work as well as IPv4.
        modbus_t* context = modbus_new_tcp_pi(m_endpoint.host.c_str(), port.c_str());
        if (!context) return linkFailure("cannot create a Modbus context", errno);
        // libmodbus takes whole seconds and the remaining microseconds separately: 1,000,000
        // becomes 1 and 0.
        modbus_set_response_timeout(context, kConnectAndResponseUs / 1000000, kConnectAndResponseUs % 1000000);
        modbus_set_byte_timeout(context, 0, kByteUs);
        // libmodbus must not reconnect by itself, since request decides which errors close the
        // link and when it is opened again.
        modbus_set_error_recovery(context, MODBUS_ERROR_RECOVERY_NONE);
        if (modbus_set_slave(context, m_endpoint.unit) != 0) {
            // Saved first, because freeing the context may change errno.
            const int error = errno;
            modbus_free(context);
            return linkFailure("bad unit", error);
        }
        errno = 0;
        if (modbus_connect(context) != 0) {
            // A connect that times out leaves errno untouched.
            const int error = errno ? errno : ETIMEDOUT;
            modbus_free(context);
            return linkFailure("cannot connect", error);
        }
        // Stored only once connected, so a non-null m_context has always been through a successful
        // connect, and the failure paths above free their own context.
        m_context = context;
        return std::nullopt;
    }

    /// Runs one Modbus request. A link error closes the link so the next call reconnects (a late
    /// answer must never be taken for the next request's); a Modbus exception keeps it.
    template <typename Request>
    std::optional<Failure> request(const std::string& what, Request&& send) {
        // Opens the link again when an earlier request dropped it. If that fails, the operation is
        // put before the reason, as in "reading TANK (register 12): controller plc:502/1: cannot
        // connect: ...".
        if (std::optional<Failure> failure = link()) {
            failure->text = what + ": " + failure->text;
            return failure;
        }
        // Cleared so that an old error is not reported for this request; a failure that sets none
        // becomes EIO.
        errno = 0;
        if (send(m_context) != -1) return std::nullopt;
        const int error = errno ? errno : EIO;
        // An exception is a complete answer from the controller, so nothing is left in the stream
        // and the link can stay open.
        if (isModbusException(error))
            return Failure{WT_ERROR_CONTROLLER,
                           what + ": controller " + m_endpoint.label() + " refused: " + systemErrorText(error), error};
        // The failed request is not repeated: after a lost answer to a write, the controller may
        // already have carried it out. The caller decides whether to try again.
        dropLink();
        return Failure{WT_ERROR_LINK, what + ": controller " + m_endpoint.label() + ": " + systemErrorText(error),
                       error};
    }

private:
    Failure linkFailure(const std::string& what, int error) const {
        return Failure{WT_ERROR_LINK, "controller " + m_endpoint.label() + ": " + what + ": " + systemErrorText(error),
                       error};
    }

    // Clearing the pointer makes a second call harmless and tells link to connect anew.
    void dropLink() {
        if (!m_context) return;
        modbus_close(m_context);
        modbus_free(m_context);
        m_context = nullptr;
    }

    Endpoint m_endpoint;
    TagMap m_map;
    std::string m_mapPath;
    modbus_t* m_context = nullptr;
};

/// The open connections by handle. Handles are never reused, so a stale one stays invalid.
class Registry {
public:
    int add(std::shared_ptr<Connection> connection) {
        std::lock_guard lock(m_mutex);
        const int handle = m_next++;
        m_connections.emplace(handle, std::move(connection));
        return handle;
    }

    // Returns a shared reference, so a connection found here outlives its removal until the caller
    // lets go of it.
    std::shared_ptr<Connection> find(int handle) {
        std::lock_guard lock(m_mutex);
        const auto it = m_connections.find(handle);
        return it == m_connections.end() ? nullptr : it->second;
    }

    /// Calls still running on the connection finish first: they hold their own reference.
    bool remove(int handle) {
        // Declared before the lock so that it is destroyed after it: if this is the last
        // reference, the socket closes once the registry is unlocked and does not hold up calls on
        // other connections.
        std::shared_ptr<Connection> removed;
        std::lock_guard lock(m_mutex);
        const auto it = m_connections.find(handle);
        if (it == m_connections.end()) return false;
        removed = std::move(it->second);
        m_connections.erase(it);
        return true;
    }

private:
    std::mutex m_mutex;
    std::map<int, std::shared_ptr<Connection>> m_connections;
    int m_next = 1;
};

// Created on first use; the language makes that initialisation happen once even when several
// threads arrive together.
Registry& registry() {
    static Registry instance;
    return instance;
}

void setError(std::string text) {
    t_lastError = std::move(text);
}

/// What an export returns on failure: -1 in place of a handle or count, or the WT_ERROR_* code.
enum class Returns { Handle, Status };

/// Runs an export's body: clears the thread's error, turns a Failure or an exception into the
/// export's failure result, never lets an exception out.
template <typename Body>
int guarded(Returns returns, Body&& body) noexcept {
    t_lastError.clear();
    t_lastCode = WT_OK;
    t_lastSystem = 0;
    // Exceptions other than Failure keep this code, and their text begins with "internal error".
    int code = WT_ERROR_ARGUMENT;
    try {
        return body();
    } catch (const Failure& failure) {
        setError(failure.text);
        code = failure.code;
        t_lastSystem = failure.system;
    } catch (const std::exception& error) {
        setError(std::string("internal error: ") + error.what());
    } catch (...) {
        setError("internal error");
    }
    // The code is kept here for both kinds of export, since a handle export returns only -1 and
    // its caller must ask WTLastErrorCode for the reason.
    t_lastCode = code;
    return returns == Returns::Handle ? -1 : code;
}

// Ends the export's body by throwing to guarded, so it may be used only below guarded; the error's
// system part stays 0.
[[noreturn]] void fail(int code, std::string text) {
    throw Failure{code, std::move(text)};
}

std::shared_ptr<Connection> connectionOf(int handle) {
    std::shared_ptr<Connection> connection = registry().find(handle);
    if (!connection) fail(WT_ERROR_ARGUMENT, "no connection with handle " + std::to_string(handle));
    return connection;
}

// The caller must hold the connection's mutex for as long as it uses the reference, because
// another call could remove the group.
Group& groupOf(Connection& connection, int group) {
    const auto it = connection.groups.find(group);
    if (it == connection.groups.end()) fail(WT_ERROR_ARGUMENT, "no group with handle " + std::to_string(group));
    return it->second;
}

Item& itemOf(Connection& connection, int group, int item) {
    Group& owner = groupOf(connection, group);
    const auto it = owner.items.find(item);
    if (it == owner.items.end())
        fail(WT_ERROR_ARGUMENT, "no item with handle " + std::to_string(item) + " in group " + std::to_string(group));
    return it->second;
}

std::string describe(const Item& item) {
    return item.name + " (register " + std::to_string(item.address) + ")";
}

/// Copies as much as fits; a cut never splits a UTF-8 character, as names and texts are UTF-8.
void copyText(std::string_view text, char* buffer, int size) {
    // The size must be at least 1, which callers check; 0 would wrap round to a huge length.
    std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
    // A cut is bad only if the first byte left out continues a character. "Pão" is 4 bytes; a
    // buffer of 3 allows 2, but the third byte belongs to the ã, so n drops to 1 and "P" is
    // copied.
    if (n < text.size()) {
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    }
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

/// The register value a written text stands for: -32768..65535, negatives as two's complement.
uint16_t registerValue(const WTValue& value) {
    // Both accepted kinds carry their number in the text field, so they are parsed alike.
    if (value.kind != WT_VALUE_INTEGER && value.kind != WT_VALUE_TEXT)
        fail(WT_ERROR_VALUE,
             value.kind == WT_VALUE_EMPTY ? "empty value" : "unknown value kind " + std::to_string(value.kind));
    // strnlen stops at the end of the array, so a text that fills it without a terminator is not
    // read past.
    const std::string_view raw(value.text, strnlen(value.text, sizeof value.text));
    const std::string_view text = trimmed(raw);
    long long number = 0;
    const char* first = text.data();
    // from_chars refuses a plus sign, so one is skipped. In "+-5" it is left in place, which makes
    // the text fail instead of passing as -5.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') ++first;
    const auto [end, ec] = std::from_chars(first, text.data() + text.size(), number);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || number < -32768 || number > 65535)
        fail(WT_ERROR_VALUE, "value \"" + std::string(raw) + "\" is not an integer from -32768 to 65535");
    // Keeps the low 16 bits: -1 becomes 65535 and -32768 becomes 32768. The signed and unsigned
    // spellings of a word thus write the same register value.
    return static_cast<uint16_t>(number & 0xFFFF);
}

WTFileTime now() {
    const auto since1970 =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch());
    // Dividing nanoseconds by 100 gives ticks, which are then moved to the 1601 origin.
    return kUnixEpochTicks + static_cast<uint64_t>(since1970.count() / 100);
}

}  // namespace

extern "C" {

int ConnectOPC(const char* machine, const char* server, int /*buffering*/) {
    // The name and the map are checked before the network is touched. The connection enters the
    // registry only after it has linked, so a failed connect leaves no handle behind, and until
    // then no other thread can reach it, which is why no lock is taken.
    return guarded(Returns::Handle, [&] {
        std::string error;
        const std::optional<Endpoint> endpoint = parseServerName(machine ? machine : "", server ? server : "", error);
        if (!endpoint) fail(WT_ERROR_ARGUMENT, error);
        std::string mapPath;
        std::optional<TagMap> map = loadTagMap(mapPath, error);
        if (!map) fail(WT_ERROR_ARGUMENT, error);
        auto connection = std::make_shared<Connection>(*endpoint, std::move(*map), mapPath);
        if (std::optional<Failure> failure = connection->link()) throw *failure;
        return registry().add(std::move(connection));
    });
}

// The name, update rate and dead band have no effect; a group is only a container for items, and
// nothing is polled in the background.
int AddOPCGroup(int connection, const char* /*name*/, int* /*updateRate*/, float* /*deadBand*/) {
    return guarded(Returns::Handle, [&] {
        const std::shared_ptr<Connection> link = connectionOf(connection);
        std::lock_guard lock(link->mutex);
        const int handle = link->nextGroup++;
        link->groups.emplace(handle, Group{});
        return handle;
    });
}

int NumberOfOPCItems(int connection) {
    return guarded(Returns::Handle, [&] {
        const std::shared_ptr<Connection> link = connectionOf(connection);
        // The map is fixed once connected, so this needs no connection lock and does not wait for
        // a request in progress.
        return static_cast<int>(link->map().entries().size());
    });
}

int GetOPCItemName(int connection, int index, char* buffer, int size) {
    // Done before anything can fail, so the caller finds an empty string instead of old contents
    // after an error.
    if (buffer && size > 0) buffer[0] = '\0';
    return guarded(Returns::Status, [&] {
        if (!buffer || size <= 0) fail(WT_ERROR_ARGUMENT, "no name buffer");
        const std::shared_ptr<Connection> link = connectionOf(connection);
        const auto& entries = link->map().entries();
        // The sign is tested first, since a negative index would turn into a very large one in the
        // cast.
        if (index < 0 || static_cast<std::size_t>(index) >= entries.size())
            fail(WT_ERROR_ARGUMENT, "item index " + std::to_string(index) + " beyond the " +
                                        std::to_string(entries.size()) + " names of the tag map");
        copyText(entries[static_cast<std::size_t>(index)].name, buffer, size);
        return WT_OK;
    });
}

int AddOPCItem(int connection, int group, const char* itemName) {
    return guarded(Returns::Handle, [&] {
        const std::shared_ptr<Connection> link = connectionOf(connection);
        std::lock_guard lock(link->mutex);
        Group& owner = groupOf(*link, group);
        if (!itemName) fail(WT_ERROR_ARGUMENT, "no item name");
        std::string error;
        // Uses only the map, so an item can be added without a request; whether the controller has
        // that register shows at the first read or write.
        const std::optional<int> address = link->map().resolve(itemName, error);
        if (!address) fail(WT_ERROR_NAME, error + " (" + link->mapPath() + ")");
        const int handle = link->nextItem++;
        owner.items.emplace(handle, Item{std::string(trimmed(itemName)), *address});
        return handle;
    });
}

int ReadOPCItem(int connection, int group, int item, WTValue* value, WTFileTime* timeStamp, int* quality) {
    // The outputs are reset first, so a failed read leaves a blank value of bad quality. The time
    // stamp is written only on success.
    if (value) *value = WTValue{};
    if (quality) *quality = WT_QUALITY_BAD;
    return guarded(Returns::Status, [&] {
        if (!value) fail(WT_ERROR_ARGUMENT, "no value to read into");
        const std::shared_ptr<Connection> link = connectionOf(connection);
        // Held during the network exchange, so calls on the same connection wait their turn,
        // including for a reconnect; other connections carry on.
        std::lock_guard lock(link->mutex);
        const Item& target = itemOf(*link, group, item);
        uint16_t word = 0;
        if (std::optional<Failure> failure = link->request("reading " + describe(target), [&](modbus_t* context) {
                return modbus_read_registers(context, target.address, 1, &word);
            }))
            throw *failure;
        value->kind = WT_VALUE_INTEGER;
        // The word is unsigned, so a register written as -1 reads back as "65535".
        copyText(std::to_string(word), value->text, sizeof value->text);
        if (timeStamp) *timeStamp = now();
        if (quality) *quality = WT_QUALITY_GOOD;
        return WT_OK;
    });
}

int ConvertFileTimeToVBDate(WTFileTime fileTime, double* date) {
    return guarded(Returns::Status, [&] {
        if (!date) fail(WT_ERROR_ARGUMENT, "no date to convert into");
        // The start of 1970 is day 134774 from 1601, and less 109205 that gives 25569, its OLE
        // date.
        const int64_t day = static_cast<int64_t>(fileTime / kTicksPerDay) - kOleEpochDays;
        // Six in the morning gives 0.25: on day 2 the date is 2.25, on day -1 it is -1.25.
        const double fraction = static_cast<double>(fileTime % kTicksPerDay) / static_cast<double>(kTicksPerDay);
        // Before day 0 an OLE date counts days back but its fraction still runs forward.
        *date = day < 0 ? static_cast<double>(day) - fraction : static_cast<double>(day) + fraction;
        return WT_OK;
    });
}

int WriteOPCItem(int connection, int group, int item, const WTValue* value, int /*reserved*/) {
    return guarded(Returns::Status, [&] {
        if (!value) fail(WT_ERROR_ARGUMENT, "no value to write");
        const std::shared_ptr<Connection> link = connectionOf(connection);
        std::lock_guard lock(link->mutex);
        const Item& target = itemOf(*link, group, item);
        // Converted before the request, so an unusable value sends nothing to the controller.
        const uint16_t word = registerValue(*value);
        if (std::optional<Failure> failure =
                link->request("writing " + std::to_string(word) + " to " + describe(target),
                              [&](modbus_t* context) { return modbus_write_register(context, target.address, word); }))
            throw *failure;
        return WT_OK;
    });
}

int RemoveOPCItem(int connection, int group, int item) {
    return guarded(Returns::Status, [&] {
        const std::shared_ptr<Connection> link = connectionOf(connection);
        std::lock_guard lock(link->mutex);
        // Called for its check alone: it throws for an unknown group or item, so the subscript
        // below finds an existing group and cannot create an empty one.
        itemOf(*link, group, item);
        link->groups[group].items.erase(item);
        return WT_OK;
    });
}

int RemoveOPCGroup(int connection, int group) {
    return guarded(Returns::Status, [&] {
        const std::shared_ptr<Connection> link = connectionOf(connection);
        std::lock_guard lock(link->mutex);
        // Without this check, erasing an unknown handle would pass as success. The group's items
        // go with it, and their handles become invalid.
        groupOf(*link, group);
        link->groups.erase(group);
        return WT_OK;
    });
}

// Does not take the connection's mutex, so it returns without waiting for a request in progress.
// The link closes when the last call holding the connection ends, or here if there is none.
int DisconnectOPC(int connection) {
    return guarded(Returns::Status, [&] {
        if (!registry().remove(connection))
            fail(WT_ERROR_ARGUMENT, "no connection with handle " + std::to_string(connection));
        return WT_OK;
    });
}

// Kept out of guarded, which would clear the very error being asked for, so repeated calls give
// the same answer. The system error is 0 when no link or controller failure lies behind the code.
int WTLastErrorCode(int* systemError) {
    if (systemError) *systemError = t_lastSystem;
    return t_lastCode;
}

int WTLastError(char* buffer, int size) {
    try {
        if (buffer && size > 0) copyText(t_lastError, buffer, size);
        // The full length in bytes, even when the copy was cut or no buffer was given; a caller
        // can ask for it first and then provide one byte more for the terminator.
        return static_cast<int>(t_lastError.size());
    } catch (...) {
        return 0;
    }
}

}  // extern "C"
