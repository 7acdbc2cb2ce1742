#pragma once

#include <functional>

#include <QByteArray>
#include <QList>
#include <QString>

#include "Script.h"

/// How a scale builds its frames: chr(start) + prefix + weight digits + chr(end).
struct ScaleFrameFormat {
    int start = 2;
    int end = 13;
    QByteArray prefix = "S";
    int digits = 6;
    int decimals = 3;
    int intervalMs = 100;

    static ScaleFrameFormat fromOptions(const Options& options);
    /// The weight as an integer of `digits` digits with `decimals` implied decimals; an unstable
    /// reading carries "M" in place of the prefix.
    QByteArray frame(double kg, bool unstable) const;
};

/// A scale script line: "KG DURATION_MS" and "INSTAVEL KG DURATION_MS" repeat their frame for the
/// duration; "LIXO TEXT" sends its bytes once.
struct ScaleEvent {
    QByteArray bytes;
    bool garbage = false;
    int durationMs = 0;
};

/// The script's events with their frames already built, so a bad line stops before anything is sent.
QList<ScaleEvent> parseScaleScript(const QStringList& script, const ScaleFrameFormat& format);

/// Runs the script `repeat` times through `send`, which returns false when the line is lost.
bool runScaleScript(const ScaleFrameFormat& format, const QList<ScaleEvent>& events, int repeat,
                    const std::function<bool(const QByteArray&)>& send);

/// The option names that shape scale frames.
QStringList scaleFrameOptions();
