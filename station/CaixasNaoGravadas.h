#pragma once

#include <QString>

/// Boxes whose record could not reach the database (the server gone while the line ran): each is
/// kept in a local text file of the day, so that no box is silently lost and the office can enter
/// it once the server is back.
namespace caixas_nao_gravadas {

/// The folder of the files: KORVA_PASTA_CAIXAS_NAO_GRAVADAS, else "korva" under the user's data
/// folder (XDG_DATA_HOME).
QString pasta();

/// Appends one line (moment, line, frame, message, cause; tab-separated, control characters
/// escaped) to the day's file and returns its path; empty when even the file cannot be written.
QString guardar(double linha, const QString& quadro, const QString& mensagem, const QString& causa);

}  // namespace caixas_nao_gravadas
