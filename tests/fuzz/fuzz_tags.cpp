// libFuzzer target for the tag client's texts: a tag map with items resolved against it, and a
// tag server name. A map that parses keeps its promises; a server name that parses reads back
// from its label.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "tagclient/ServerName.h"
#include "tagclient/TagMap.h"
#include "tests/fuzz/Invariante.h"

namespace {

using tagclient::TagMap;

// Reads a map, checks each entry against the lookups, then resolves the rest of the input as item
// names, most of which match no entry.
void mapa(FuzzedDataProvider& fdp) {
    const std::string texto = fdp.ConsumeRandomLengthString(2000);
    std::string erro;
    const std::optional<TagMap> m = TagMap::parse(texto, "fuzz.tags", erro);
    if (!m) {
        // Searching backwards from position 0 can only match at the start, so this tests for a
        // prefix.
        if (erro.rfind("fuzz.tags:", 0) != 0) fail("a refused map says where");
        return;
    }
    for (const tagclient::TagEntry& e : m->entries()) {
        if (e.name.empty() || e.name.size() > TagMap::kMaxNameLength) fail("names are 1 to 100 bytes");
        // The sum may equal kRegisters: an entry can end on the last register but not run past it.
        if (e.address < 0 || e.count < 1 || e.address + e.count > TagMap::kRegisters) fail("entries fit the registers");
        // Compares addresses, not contents, so e must stay a reference into the map. Of two
        // entries with equal names, find can return only one, and the other fails here.
        if (m->find(e.name) != &e) fail("names are unique");
        std::string porque;
        // An empty optional differs from any number, so a refusal fails here as well as a wrong
        // register.
        if (m->resolve(e.name, porque) != e.address) fail("a name resolves to its first register");
        // For an entry at address 100 with count 5, NAME[4] must give 104 and NAME[5] must be
        // refused. A single register still answers to NAME[0].
        const std::string ultimo = e.name + "[" + std::to_string(e.count - 1) + "]";
        if (m->resolve(ultimo, porque) != e.address + e.count - 1) fail("NAME[i] resolves to its register");
        if (m->resolve(e.name + "[" + std::to_string(e.count) + "]", porque)) fail("an index beyond the array fails");
    }
    if (m->registerSpan() > TagMap::kRegisters) fail("the span fits the registers");
    while (fdp.remaining_bytes() > 0) {
        std::string porque;
        const std::optional<int> r = m->resolve(fdp.ConsumeRandomLengthString(120), porque);
        if (r && (*r < 0 || *r >= TagMap::kRegisters)) fail("an item resolves to a register");
        if (!r && porque.empty()) fail("a refused item says why");
    }
}

// Tells whether a host has only characters for which the label is expected to read back.
bool hostSimples(const std::string& host) {
    for (const char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '-' || c == '_' || c == ':';
        if (!ok) return false;
    }
    return true;
}

void servidor(FuzzedDataProvider& fdp) {
    // The names come as C strings.
    std::string maquina = fdp.ConsumeRandomLengthString(40);
    std::string nome = fdp.ConsumeRemainingBytesAsString();
    // Assigning a string its own c_str() cuts it at the first zero byte.
    maquina = maquina.c_str();
    nome = nome.c_str();
    std::string erro;
    const std::optional<tagclient::Endpoint> e = tagclient::parseServerName(maquina, nome, erro);
    if (!e) {
        if (erro.empty()) fail("a refused server name says why");
        return;
    }
    if (e->host.empty()) fail("a server has a host");
    if (e->port < 1 || e->port > 65535) fail("ports are 1 to 65535");
    // Units 248 to 254 must be refused, although 255 is accepted.
    if (e->unit < 0 || (e->unit > 247 && e->unit != 255)) fail("units are 0 to 247 or 255");
    if (!hostSimples(e->host)) return;
    // The machine name is left empty, so the label alone must carry host, port and unit.
    const std::optional<tagclient::Endpoint> volta = tagclient::parseServerName("", e->label(), erro);
    if (!volta || volta->host != e->host || volta->port != e->port || volta->unit != e->unit)
        fail("a server's label reads back as the same server");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider fdp(data, size);
    if (fdp.ConsumeBool()) {
        mapa(fdp);
    } else {
        servidor(fdp);
    }
    return 0;
}
