// libFuzzer target for the record layout fields: statement columns of any name and type, then
// layout rows of any content. Only a field naming no column is refused, with KorvaException; the
// SELECT made of them carries the plant's values as bind variables only, never as SQL text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <fuzzer/FuzzedDataProvider.h>

#include "labels/LayoutRegistros.h"
#include "platform/Exception.h"
#include "platform/db/BindParser.h"
#include "tests/fuzz/Invariante.h"

namespace {

// The limit counts input bytes, not characters: sequences of several bytes make the text shorter,
// and malformed UTF-8 becomes replacement characters.
QString texto(FuzzedDataProvider& fdp, size_t maximo) {
    return QString::fromUtf8(fdp.ConsumeRandomLengthString(maximo));
}

// A QVariant with no value and one holding a null QString are separate cases. The double is
// finite, because ConsumeFloatingPoint without a range draws between the type's lowest and highest
// values.
QVariant variante(FuzzedDataProvider& fdp) {
    switch (fdp.ConsumeIntegralInRange<int>(0, 4)) {
        case 0: return QVariant();
        case 1: return fdp.ConsumeFloatingPoint<double>();
        case 2: return fdp.ConsumeIntegral<qint64>();
        case 3: return QString();
        default: return texto(fdp, 24);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QMetaType::Type kTipos[] = {QMetaType::Int,      QMetaType::LongLong,  QMetaType::Double,
                                             QMetaType::QDate,    QMetaType::QDateTime, QMetaType::QString,
                                             QMetaType::Bool,     QMetaType::QByteArray, QMetaType::UnknownType};
    FuzzedDataProvider fdp(data, size);
    QStringList colunas;
    std::vector<QMetaType::Type> tipos;
    const int n = fdp.ConsumeIntegralInRange<int>(0, 8);
    for (int i = 0; i < n; ++i) {
        colunas.append(texto(fdp, 16));
        tipos.push_back(fdp.PickValueInArray(kTipos));
    }
    TMontagemLayout montagem(colunas, tipos);
    // Each pass takes at least one byte while any are left, so the loop ends. Once the input runs
    // out in the middle of a field, the remaining members get the provider's fallback values.
    while (fdp.remaining_bytes() > 0) {
        TCampoLayout campo;
        // The lower-case "v" is here on purpose: the check in the catch compares exactly, so a
        // refusal of "v" counts as a failure, just as for "C" and the empty type.
        static const char* const kTiposCampo[] = {"V", "U", "C", "", "v"};
        campo.tipo = QString::fromLatin1(fdp.PickValueInArray(kTiposCampo));
        campo.formato = variante(fdp);
        campo.tamanho = variante(fdp);
        // Mostly a column of the statement, as the layouts are written.
        campo.conteudo = !colunas.isEmpty() && fdp.ConsumeBool()
                             ? colunas.at(fdp.ConsumeIntegralInRange<qsizetype>(0, colunas.size() - 1))
                             : texto(fdp, 16);
        // Changing the case makes the field name a column in another spelling. Either outcome
        // passes for "V" and "U", since the catch lets both be refused.
        if (fdp.ConsumeBool()) campo.conteudo = campo.conteudo.toUpper();
        campo.eliminaEspacoVazio = fdp.ConsumeBool();
        campo.ordemRegistro = fdp.ConsumeIntegralInRange<qint64>(-2, 12);
        campo.fixo = fdp.ConsumeBool();
        // Another exception type is not caught and ends the run as a crash. After a refusal the
        // same object goes on taking fields, so the SELECT below is also checked after failed
        // calls.
        try {
            montagem.MontarCampoLayout(campo);
        } catch (const KorvaException&) {
            if (campo.tipo != u"V" && campo.tipo != u"U") fail("only a variable field is refused");
        }
    }
    // This statement has no colon, so the bind names parsed from the full SELECT can only come
    // from what the layout fields added.
    const QString comando = QStringLiteral("select 1 as a from dual");
    const QString sql = montagem.comandoCompleto(comando);
    if (!sql.contains(comando)) fail("the SELECT reads from the label statement");
    const db::ParsedStatement p = db::parseBindVariables(sql);
    const auto& valores = montagem.valores();
    if (p.names.size() != qsizetype(valores.size())) fail("every bind variable is a value, and every value bound");
    for (size_t i = 0; i < valores.size(); ++i) {
        // Equal counts would not show two values swapped, so each name is also compared by
        // position, case included.
        if (p.names.at(qsizetype(i)) != valores[i].first) fail("the values are bound in order");
    }
    return 0;
}
