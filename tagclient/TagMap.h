#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tagclient {

/// One line of a tag map: NAME is register ADDRESS, or an array of COUNT registers from ADDRESS.
struct TagEntry {
    std::string name;
    int address = 0;
    int count = 1;
};

/// A tag map file: lines "NAME ADDRESS [COUNT]", blanks between, "#" starts a comment.
/// Shared by the tag client library and the simulated controller, so both read one layout.
class TagMap {
public:
    static constexpr int kRegisters = 65536;
    /// In bytes: names are UTF-8, compared byte for byte.
    static constexpr std::size_t kMaxNameLength = 100;

    /// Parses a map's text; `source` names it in error texts ("file:line: ...").
    static std::optional<TagMap> parse(std::string_view text, const std::string& source, std::string& error);
    /// Reads and parses a file.
    static std::optional<TagMap> load(const std::string& path, std::string& error);

    const std::vector<TagEntry>& entries() const { return m_entries; }
    const TagEntry* find(std::string_view name) const;

    /// The register of an item name: a map name (its first register), NAME[i] (i < COUNT) or
    /// HR<n> (register n, map or not). Blanks around the name are ignored.
    std::optional<int> resolve(std::string_view item, std::string& error) const;

    /// One past the highest register the map names (0 for an empty map).
    int registerSpan() const;

private:
    std::vector<TagEntry> m_entries;
};

/// True for "HR<n>" with n a register number: such names never come from a map.
bool isDirectRegisterName(std::string_view name, int* address = nullptr);

}  // namespace tagclient
