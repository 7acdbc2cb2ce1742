// libFuzzer target for the production cycle's frames: "Aplipack" messages composed into frames,
// "Torfresma" frames, "Asuan" tag values, and the split of any frame into its fields.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <fuzzer/FuzzedDataProvider.h>

#include "platform/Formats.h"
#include "station/QuadroCaixa.h"
#include "tests/fuzz/Invariante.h"

namespace {

QString latin1(const std::string& s) {
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

// Checks what must hold for any text split into fields, well formed or not. With pecasObrigatorias
// set, an unread piece count is an error too.
void verificarCampos(const QString& texto, bool pecasObrigatorias) {
    const quadro::Campos c = quadro::separarCampos(texto, pecasObrigatorias);
    if (c.numeroCaixa.size() > 10 || c.pecas.size() > 2 || c.temperatura.size() > 1 || c.tipoLinha.size() > 1)
        fail("the fixed fields keep their widths");
    if (!std::isfinite(c.pesoKg)) fail("the weight is a finite number");
    // This holds both ways: a weight of zero or below must be marked invalid, and one above zero
    // must be marked valid.
    if (c.pesoValido != (c.pesoKg > 0)) fail("a valid weight is above zero");
    // The order of the tests is the order of precedence. A frame with no valid box and a zero
    // weight must give 1, not 2, and 10 can appear only when product, box and weight are all
    // valid.
    const int esperado = !c.produtoValido || !c.caixaValida                 ? 1
                         : !c.pesoValido                                    ? 2
                         : pecasObrigatorias && !c.pecasLidas ? 10
                                                                            : 0;
    if (c.erro != esperado) fail("the frame's error is its first failing field");
    if (c.produtoValido && (c.codigoProduto.isEmpty() || c.codigoProduto == u"0")) fail("a product code is named");
}

void aplipack(const QString& mensagem) {
    const quadro::Aplipack a = quadro::comporAplipack(mensagem);
    if (a.erro != 0 && a.erro != 1 && a.erro != 2) fail("an Aplipack message fails with 1 or 2");
    if (a.erro != 0) {
        if (a.quadro != mensagem) fail("a refused message is kept as it came");
        return;
    }
    // Positions count from 1 and include both ends, so 3 to 9 gives seven characters. A shorter
    // result means the message ended too early to be accepted.
    const QString caixa = quadro::posicoes(mensagem, 3, 9);
    if (caixa.size() != 7) fail("an accepted message holds its box number");
    if (!a.quadro.endsWith(u'g')) fail("a composed frame ends with the weight's unit");
    const QString produto = quadro::numeroSimples(quadro::posicoes(mensagem, 11, 16));
    // The product sits ahead of the box number, which starts at position 10. A product text longer
    // than nine characters has no room there, so the checks by fixed position are skipped for it.
    if (produto.size() <= 9) {
        if (quadro::posicoes(a.quadro, 10, 19) != QStringLiteral("000") + caixa) fail("the box number sits at 10-19");
        if (quadro::posicoes(a.quadro, 25, 25) != u"%") fail("position 25 is the separator");
        // The composed weight reads back as the message's.
        QString campo = quadro::posicoes(mensagem, 21, 25);
        // Turns the first point into the comma set as decimal separator, so "12.50" becomes
        // "12,50". Without a point, indexOf gives -1 and replace leaves the text as it is.
        campo.replace(campo.indexOf(u'.'), campo.contains(u'.') ? 1 : 0, QStringLiteral(","));
        double enviado = 0;
        double lido = 0;
        if (!TextoParaDouble(campo, enviado)) fail("an accepted weight is a number");
        // Index 25 is the character after the "%" at position 25. Dropping the final "g" as well
        // leaves only the number.
        QString gramas = a.quadro.mid(25);
        gramas.chop(1);
        if (!TextoParaDouble(gramas, lido)) fail("the composed weight is a number");
        // The message is in kilograms and the frame in grams. The tolerance is relative above one
        // gram and fixed at 1e-6 below it: for 12500 g it is 0.0125 g.
        if (std::fabs(lido - enviado * 1000) > 1e-6 * std::fmax(1.0, std::fabs(lido))) fail("the weight is kept");
        // An exponent in the weight field ("12e10") makes a frame longer than the 40 characters
        // of any line's; it is still read back whole and the weight checks refuse it.
        const quadro::Campos c = quadro::separarCampos(a.quadro, false);
        if (c.numeroCaixa != QStringLiteral("000") + caixa) fail("the composed box number reads back");
        // The weight is compared only when the split accepted it; a zero weight, for one, is
        // composed but not valid.
        if (c.pesoValido && std::fabs(c.pesoKg * 1000 - lido) > 1e-6 * std::fmax(1.0, std::fabs(lido)))
            fail("the composed weight reads back");
    }
    verificarCampos(a.quadro, false);
}

void asuan(FuzzedDataProvider& fdp) {
    QStringList valores;
    const int n = fdp.ConsumeIntegralInRange<int>(0, 32);
    for (int i = 0; i < n; ++i) {
        switch (fdp.ConsumeIntegralInRange<int>(0, 3)) {
            case 0: valores.append(QString()); break;
            case 1: valores.append(QString::number(fdp.ConsumeIntegralInRange<int>(0, 0xFFFF))); break;
            // Unlike the case above, this one also reaches negative numbers and numbers over
            // 0xFFFF.
            case 2: valores.append(QString::number(fdp.ConsumeIntegral<int>())); break;
            default: valores.append(latin1(fdp.ConsumeRandomLengthString(8))); break;
        }
    }
    // This variable shares its name with the namespace. The calls to quadro:: still compile
    // because a name before :: is not looked up among variables.
    QString quadro;
    int tag = -1;
    if (!quadro::comporAsuan(valores, quadro, tag)) {
        // The tag starts at -1, so a refusal that forgets to set it fails here. With no values no
        // index is in range, so an empty list must be accepted.
        if (tag < 0 || tag >= valores.size()) fail("a refused tag is named");
        return;
    }
    if (quadro.size() > valores.size()) fail("each tag gives one character at most");
    verificarCampos(quadro, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider fdp(data, size);
    // The separator is global state that number parsing reads, so it is set on each run before
    // anything is composed or split.
    formatSettings().decimalSeparator = u',';
    switch (fdp.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: aplipack(latin1(fdp.ConsumeRemainingBytesAsString()).trimmed()); break;
        case 1: {
            const QString quadro = latin1(fdp.ConsumeRemainingBytesAsString()).trimmed();
            const int erro = quadro::erroTorfresma(quadro);
            // A frame of exactly kTamanhoMaximo characters is still accepted. An overlong one is
            // split below all the same, as the splitter must cope with any length.
            if (erro != (quadro.size() > quadro::kTamanhoMaximo ? 19 : 0)) fail("only an overlong frame is refused");
            verificarCampos(quadro, false);
            break;
        }
        case 2: asuan(fdp); break;
        default: {
            const int tamanho = fdp.ConsumeIntegralInRange<int>(-1, 40);
            const QString texto = latin1(fdp.ConsumeRemainingBytesAsString());
            const QString z = quadro::completarZeros(texto, tamanho);
            // Padding "123" to 5 must give five characters ending in "123"; a length of 2 or -1
            // must leave it whole, never cut.
            if (z.size() != std::max<qsizetype>(texto.size(), tamanho) || !z.endsWith(texto))
                fail("zeros only pad on the left to the length");
            break;
        }
    }
    return 0;
}
