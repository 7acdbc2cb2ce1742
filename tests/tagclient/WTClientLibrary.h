#pragma once

#include <string>

#include "WTClient.h"
#include "peripherals/BibliotecaTags.h"

/// The tag client library as the station gets it: bin/libWTClient.so loaded by file name and its
/// calls bound by name. Loaded once per test program and kept loaded, as the station keeps it.
struct WTClientLibrary : TBibliotecaTags {
    /// The loaded library, or null with `error` set (dlerror or the missing export).
    static const WTClientLibrary* load(std::string& error);

    /// The calling thread's last error text.
    std::string lastError() const;
    /// Reads an item; the value's text, or "" when the read failed (`status` tells).
    std::string read(int connection, int group, int item, int* status = nullptr) const;
    int write(int connection, int group, int item, const std::string& text, int kind = WT_VALUE_TEXT) const;
};

WTValue wtValue(const std::string& text, int kind = WT_VALUE_TEXT);
