#include "Formats.h"

FormatSettings& formatSettings() {
    static FormatSettings settings;
    return settings;
}
