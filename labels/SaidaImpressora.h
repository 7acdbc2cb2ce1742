#pragma once

#include <functional>

#include <QString>

#include "platform/Exception.h"

// Label output to a printer. A port is one of:
//   "TSPRN"          a text job on the default CUPS printer ("PRN" too, for ImprimirArquivoPorta);
//   HOST:PORT        a raw TCP network printer (port 9100 style), unless a file of that name exists;
//                    its host status (~HS) is asked before and after each label, and a fault
//                    leaves the label unprinted with a message naming the printer;
//   anything else    a path opened for writing: a character device (/dev/usb/lp0) or a FIFO, or a
//                    regular file inside the label folder (KORVA_PASTA_ETIQUETAS), created there
//                    when missing. A symbolic link as the last component, any other kind of file and
//                    any file outside that folder cannot be opened.
// Names are compared exactly, case included.

/// Shows a message to the operator with the error sound, in the given font size.
using TMostrarMensagem = std::function<void(const QString& mensagem, int tamanhoFonte)>;

/// Answers true once the label job has been asked to stop: a wait for the printer then ends at once.
using TPedidoParada = std::function<bool()>;

/// How long the output waits for a printer that takes nothing: for a device or FIFO to open, for
/// room to write, for a network printer to connect or to acknowledge what it was sent.
inline constexpr int kEsperaImpressoraMs = 5000;

/// How long a network printer has to answer its host status query (~HS), before and after a label.
/// A printer that has answered once and then stays silent is in fault (newer Zebra firmware sends
/// nothing while out of paper or with the head open); one never heard from is a plain TCP sink.
inline constexpr int kEsperaEstadoMs = 1500;

/// A network printer reported a fault (or went silent) around the label: the label is not printed,
/// and the message names the printer and the fault.
class ImpressoraEmFalha : public KorvaException {
public:
    using KorvaException::KorvaException;
};

/// The port is a raw TCP network printer (HOST:PORT), whose host status is asked around each label.
bool PortaDeRede(const QString& porta);

/// Writes the text as UTF-8 followed by CR LF to the port. A text of blanks writes nothing and
/// opens nothing. Throws KorvaException with the message of the stage that failed, or
/// ImpressoraEmFalha when the printer reported a fault.
/// Time the calling thread has waited so far for network printers' answers to the status request
/// (~HS), in microseconds: the printer's own time, which the benchmarks report apart.
qint64 EsperaEstadoImpressoraUs();

void EnviarTextoImpressora(const QString& texto, const QString& porta, const TPedidoParada& parar = {});

/// Sends the label file's lines, joined without line breaks and followed by CR LF, to the port, in
/// the file's own 8-bit code page (Windows-1252): the bytes pass unchanged. Shows each problem
/// through `mostrar` (size 20). Answers the failure flag: false when the text was written and the
/// port closed, or when the file was empty; true, without a message, when the file does not exist.
bool ImprimirArquivoPorta(const QString& arquivo, const QString& porta, const TMostrarMensagem& mostrar,
                          const TPedidoParada& parar = {});

/// Sends the label file unchanged as a raw job to the CUPS printer (empty: the default destination).
/// Shows each problem through `mostrar` (size 9). Answers 0 when the job was queued, otherwise the
/// CUPS error code of the stage that failed.
int ImprimirArquivoSpool(const QString& arquivo, const QString& impressora, const TMostrarMensagem& mostrar);
