/*
 * Splits a controller's server name into host, port and unit. The unit after the last slash comes
 * off first, then the port, and what remains is the host, so each step sees only the text the one
 * before it left. The first fault ends the parse with a text that quotes the name as given, blanks
 * included; an absent port or unit keeps Endpoint's default.
 */
#include "ServerName.h"

#include <charconv>
#include <cstring>

namespace tagclient {

namespace {

// strchr also finds the terminating zero of its list, so zero bytes at either end are trimmed
// along with the blanks.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::strchr(" \t\r\n", text.front())) text.remove_prefix(1);
    while (!text.empty() && std::strchr(" \t\r\n", text.back())) text.remove_suffix(1);
    return text;
}

std::optional<int> number(std::string_view text, int min, int max) {
    int value = 0;
    if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops without error at the first non-digit, so the end must be compared too:
    // "50x" would otherwise pass as 50.
    if (ec != std::errc{} || end != text.data() + text.size() || value < min || value > max) return std::nullopt;
    return value;
}

}  // namespace

std::optional<Endpoint> parseServerName(std::string_view machine, std::string_view server, std::string& error) {
    const std::string original(server);
    server = trimmed(server);
    Endpoint endpoint;
    const auto bad = [&](const std::string& why) {
        error = "server name \"" + original + "\": " + why;
        return std::nullopt;
    };
    if (server.empty()) return bad("empty; expected host:port[/unit]");
    if (const std::size_t slash = server.rfind('/'); slash != std::string_view::npos) {
        const std::optional<int> unit = number(server.substr(slash + 1), 0, 255);
        if (!unit || (*unit > 247 && *unit != 255)) return bad("unit must be 0 to 247 or 255");
        endpoint.unit = *unit;
        server = server.substr(0, slash);
    }
    std::string_view host = server;
    std::string_view port;
    // "[::1]:503" gives host "::1" and rest ":503", hence port 503; the brackets keep the
    // address's own colons from being read as the port's.
    if (!server.empty() && server.front() == '[') {
        const std::size_t close = server.find(']');
        if (close == std::string_view::npos) return bad("missing ]");
        host = server.substr(1, close - 1);
        const std::string_view rest = server.substr(close + 1);
        if (!rest.empty() && rest.front() != ':') return bad("expected : after ]");
        if (!rest.empty()) port = rest.substr(1);
        if (rest == ":") return bad("empty port");
    } else if (const std::size_t colon = server.find(':'); colon != std::string_view::npos) {
        if (server.find(':', colon + 1) != std::string_view::npos) return bad("an IPv6 host goes in brackets");
        host = server.substr(0, colon);
        port = server.substr(colon + 1);
        if (port.empty()) return bad("empty port");
    }
    if (!port.empty()) {
        const std::optional<int> value = number(port, 1, 65535);
        if (!value) return bad("port must be 1 to 65535");
        endpoint.port = *value;
    }
    host = trimmed(host);
    if (host.empty()) host = trimmed(machine);
    endpoint.host = host.empty() ? std::string("127.0.0.1") : std::string(host);
    return endpoint;
}

}  // namespace tagclient
