#pragma once

#include <QStringList>

/// The ROTINASBALANCA statement: a workstation's scale and reader parameters, each scale item's
/// settings over the station's and the model's. Binds NOME_ESTACAO and CODIGO_EMPRESA; the caller
/// adds the condition that picks the scale item.
QStringList SqlRotinasBalanca();
