#pragma once

#include <QString>

/// The workstation's name: the remote-session client name ("ClientName") when it is usable,
/// else the computer name (host name cut to 15 characters); a-z upper-cased. Nothing is cached.
QString NomeEstacao();
