#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tagclient {

/// Where a controller is reached: a Modbus TCP host, port and unit.
struct Endpoint {
    static constexpr int kDefaultPort = 502;
    static constexpr int kDefaultUnit = 1;

    std::string host;
    int port = kDefaultPort;
    int unit = kDefaultUnit;

    /// "host:port/unit", an IPv6 host in brackets.
    std::string label() const {
        const bool v6 = host.find(':') != std::string::npos;
        return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/" + std::to_string(unit);
    }
};

/// A server name "[host][:port][/unit]"; an IPv6 host goes in brackets. No host: the machine
/// name, else loopback. Empty with `error` set when the name is malformed.
std::optional<Endpoint> parseServerName(std::string_view machine, std::string_view server, std::string& error);

}  // namespace tagclient
