#pragma once

#include "Script.h"

// Each subcommand: runs its script and returns the process's exit status.
int runSerialScale(const Options& options);
int runSerialReader(const Options& options);
int runNetworkScale(const Options& options);
int runAplipack(const Options& options);
int runTorfresma(const Options& options);
/// Plays recorded traffic files back, in their order.
int runReplay(const QStringList& files, const Options& options);
