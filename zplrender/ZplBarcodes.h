#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace zpl {

/// A barcode as zint encodes it: one pixel per module, black (0) on white (255). A linear symbol
/// is one row from its first bar to its last.
struct Symbol {
    QImage modules;  ///< Format_Grayscale8; null when the data was refused
    QString text;    ///< the human-readable line
    QString error;   ///< zint's reason for refusing the data
};

/// Code 128 from ^BC field data with the printer's invocation codes (>9 >: >; start A/B/C,
/// >5 >6 >7 switch to C/B/A, >8 FNC1, >< >0 '>', >= '~'). `mode` is the ^BC mode: 'N' keeps the
/// subsets the data asks for (B when it names none), 'A' lets the encoder pick them, 'D' takes
/// GS1 data with parenthesised application identifiers. A leading FNC1 makes it GS1-128.
Symbol encodeCode128(const QByteArray& data, char mode);
/// EAN-13 from up to 12 digits (shorter data is padded with leading zeros); the check digit is computed.
Symbol encodeEan13(const QByteArray& data);
/// Interleaved 2 of 5; an odd number of digits gets a leading zero, `checkDigit` adds the mod 10 digit.
Symbol encodeInterleaved2of5(const QByteArray& data, bool checkDigit);
Symbol encodeDataMatrix(const QByteArray& data);
/// QR from ^BQ field data: "<error correction H|Q|M|L><input mode A|M>,<data>"; manual input
/// names its character mode first (N, A, K, or B with a four-digit byte count).
Symbol encodeQr(const QByteArray& data, char defaultCorrection);

}  // namespace zpl
