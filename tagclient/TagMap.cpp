/*
 * Turns tag names into register numbers by means of a small text table. Loading reads the whole
 * file and hands its text to the parser, which checks a line completely before it adds the entry
 * and gives up the whole map at the first bad line. Afterwards the map only answers lookups: a
 * direct register name needs no entry, while other names are found in the table and have their
 * index added. A parsed map holds unique names whose ranges end within the register space, and the
 * lookup relies on that without checking its sum.
 */
#include "TagMap.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

namespace tagclient {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

/// A whole token of decimal digits, within [min, max].
std::optional<int> decimal(std::string_view text, int min, int max) {
    // Checked before from_chars, which would accept a minus sign; an empty text must be refused
    // here because all_of is true for it.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A run of digits too long for long long sets ec, so it is refused like any other value out of
    // range.
    if (ec != std::errc{} || end != text.data() + text.size() || value < min || value > max) return std::nullopt;
    return static_cast<int>(value);
}

std::vector<std::string_view> tokens(std::string_view line) {
    std::vector<std::string_view> list;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && isBlank(line[at])) ++at;
        const std::size_t start = at;
        while (at < line.size() && !isBlank(line[at])) ++at;
        if (at > start) list.push_back(line.substr(start, at - start));
    }
    return list;
}

}  // namespace

// "HR12" and "HR012" both mean register 12. "HR" alone and "HR70000" are not register names, so a
// map may define them as ordinary tags.
bool isDirectRegisterName(std::string_view name, int* address) {
    if (name.size() < 3 || name.substr(0, 2) != "HR") return false;
    const std::optional<int> n = decimal(name.substr(2), 0, TagMap::kRegisters - 1);
    if (n && address) *address = *n;
    return n.has_value();
}

std::optional<TagMap> TagMap::parse(std::string_view text, const std::string& source, std::string& error) {
    TagMap map;
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        // The last line may lack a newline; removing all the text then ends the loop.
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        ++lineNumber;
        // The cut is made before the line is split, so a # ends the line even inside a name.
        if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        const std::vector<std::string_view> parts = tokens(line);
        if (parts.empty()) continue;

        const auto fail = [&](const std::string& why) {
            error = source;
            error += ":" + std::to_string(lineNumber) + ": ";
            error += why;
            return std::nullopt;
        };
        if (parts.size() < 2 || parts.size() > 3) return fail("expected \"NAME ADDRESS [COUNT]\"");
        const std::string name(parts[0]);
        if (name.size() > kMaxNameLength) return fail("name longer than 100 bytes");
        // resolve takes the first [ as the start of an index, so a name holding one could never be
        // found.
        if (name.find_first_of("[]") != std::string::npos) return fail("name \"" + name + "\" contains [ or ]");
        if (isDirectRegisterName(name)) return fail("\"" + name + "\" is reserved for a register number");
        if (map.find(name)) return fail("name \"" + name + "\" appears twice");
        const std::optional<int> address = decimal(parts[1], 0, kRegisters - 1);
        if (!address) return fail("address \"" + std::string(parts[1]) + "\" is not a register number (0 to 65535)");
        int count = 1;
        if (parts.size() == 3) {
            // The upper limit shrinks with the address: at 65530 a count of at most 6 fits, which
            // ends the array on register 65535.
            const std::optional<int> n = decimal(parts[2], 1, kRegisters - *address);
            if (!n)
                return fail("count \"" + std::string(parts[2]) + "\" must be 1 to " +
                            std::to_string(kRegisters - *address) + " at this address");
            count = *n;
        }
        // Ranges are not compared with earlier entries, so two names may cover the same register.
        map.m_entries.push_back(TagEntry{name, *address, count});
    }
    return map;
}

std::optional<TagMap> TagMap::load(const std::string& path, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "tag map " + path + " cannot be read";
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return parse(text.str(), path, error);
}

const TagEntry* TagMap::find(std::string_view name) const {
    for (const TagEntry& entry : m_entries)
        if (entry.name == name) return &entry;
    return nullptr;
}

std::optional<int> TagMap::resolve(std::string_view item, std::string& error) const {
    item = trimmed(item);
    int address = 0;
    // Tried before the table; parse refuses such names, so no entry can be hidden by this.
    if (isDirectRegisterName(item, &address)) return address;
    std::string_view name = item;
    std::optional<int> index;
    if (const std::size_t open = item.find('['); open != std::string_view::npos) {
        if (item.back() != ']') {
            error = "item \"" + std::string(item) + "\": expected NAME[index]";
            return std::nullopt;
        }
        name = item.substr(0, open);
        // The length leaves out the name and both brackets: "TANK[12]" has size 8 and its bracket
        // at 4, so 2 characters remain. "TANK[]" leaves none, and decimal refuses that.
        index = decimal(item.substr(open + 1, item.size() - open - 2), 0, kRegisters - 1);
        if (!index) {
            error = "item \"" + std::string(item) + "\": the index is not a number";
            return std::nullopt;
        }
    }
    const TagEntry* entry = find(name);
    if (!entry) {
        error = "no tag \"" + std::string(name) + "\" in the tag map";
        return std::nullopt;
    }
    // Indexes count from 0: with 10 registers from address 200, index 9 gives register 209 and
    // index 10 is refused. A name without an index gives 200.
    if (index && *index >= entry->count) {
        error = "item \"" + std::string(item) + "\": index beyond the " + std::to_string(entry->count) +
                " registers of " + entry->name;
        return std::nullopt;
    }
    return entry->address + index.value_or(0);
}

// The highest end counts, not the last entry's, since entries may stand in any order of address.
int TagMap::registerSpan() const {
    int span = 0;
    for (const TagEntry& entry : m_entries) span = std::max(span, entry.address + entry.count);
    return span;
}

}  // namespace tagclient
