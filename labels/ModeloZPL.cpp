/*
 * Fills ZPL label templates by cutting them into pieces once and joining them again at the end.
 * The constructor separates field data from the rest; preencher splits the pieces around each
 * marker and flags the values put in; texto then decides, field by field, whether escapes are
 * needed. Because of the flag, a value is neither searched for markers nor taken for template
 * text. Escaping waits until texto, when all the values of a field are known.
 */
#include "ModeloZPL.h"

#include <algorithm>
#include <utility>

#include "database/U_BancoDados.h"

namespace {

/// The indicator of a ^FH between `desde` and `ate` (the field's commands before its data): the
/// character after ^FH, or the default "_"; null when the field has no ^FH.
QChar indicadorFH(const QString& modelo, qsizetype desde, qsizetype ate) {
    const qsizetype fh = modelo.left(ate).lastIndexOf(QLatin1String("^FH"), -1, Qt::CaseInsensitive);
    // Covers both no ^FH at all (-1) and one that belongs to an earlier field.
    if (fh < desde) return {};
    const qsizetype p = fh + 3;
    if (p < ate) {
        // In ^FH\^FD the indicator is the backslash; in ^FH^FD the next command follows at once,
        // so the default applies.
        const QChar c = modelo.at(p);
        if (c != u'^' && c != u'~' && c != u'\r' && c != u'\n') return c;
    }
    return u'_';
}

/// The text with ^, ~ and the indicator written as ^FH escapes of their bytes.
QString escapar(const QString& texto, QChar indicador) {
    QString saida;
    saida.reserve(texto.size());
    for (const QChar c : texto) {
        if (c != u'^' && c != u'~' && c != indicador) {
            saida += c;
            continue;
        }
        // Each byte becomes the indicator and two upper-case hex digits: with "_", ^ is written
        // _5E and ~ is written _7E. The indicator is escaped too, or it would start an escape of
        // its own.
        for (const char b : QString(c).toUtf8())
            saida += indicador + QStringLiteral("%1").arg(uchar(b), 2, 16, QLatin1Char('0')).toUpper();
    }
    return saida;
}

bool comandoEspecial(const QString& valor) {
    return valor.contains(u'^') || valor.contains(u'~');
}

}  // namespace

// The segments joined in order give the template back. For example, ^XA^FO10,10^FD<<PESO>>^FS^XZ
// becomes the literal ^XA^FO10,10, a data segment with command ^FD and text <<PESO>>, and the
// literal ^FS^XZ.
ModeloZPL::ModeloZPL(const QString& modelo) {
    qsizetype inicio = 0;  // the template's text not yet in a segment
    qsizetype campo = 0;   // where the current field's commands begin: after the last ^FS or ^XA
    const auto literal = [&](qsizetype fim) {
        if (fim > inicio) m_segmentos.push_back({{{modelo.mid(inicio, fim - inicio)}}, {}, {}});
    };
    for (qsizetype i = 0; i < modelo.size(); ++i) {
        if (modelo.at(i) != u'^') continue;
        const QString nome = modelo.mid(i + 1, 2).toUpper();
        if (nome == u"FS" || nome == u"XA") {
            // Bounds the search for ^FH, which holds only for the field it stands in.
            campo = i + 3;
        } else if (nome == u"FD" || nome == u"FV") {
            literal(i);
            // The data runs to the next command.
            qsizetype fim = i + 3;
            while (fim < modelo.size() && modelo.at(fim) != u'^' && modelo.at(fim) != u'~') ++fim;
            Segmento dados;
            dados.comando = modelo.mid(i, 3);
            dados.indicador = indicadorFH(modelo, campo, i);
            dados.trechos.push_back({modelo.mid(i + 3, fim - i - 3)});
            m_segmentos.push_back(std::move(dados));
            inicio = fim;
            // The loop's own step then lands on the command that ended the data, so a ^FS there is
            // still seen.
            i = fim - 1;
        }
    }
    literal(modelo.size());
}

bool ModeloZPL::contem(const QString& marcador) const {
    for (const Segmento& s : m_segmentos) {
        for (const Trecho& t : s.trechos) {
            // A value that happens to contain <<NAME>> is not a marker.
            if (!t.valor && t.texto.contains(marcador)) return true;
        }
    }
    return false;
}

void ModeloZPL::preencher(const QString& marcador, const QString& valor) {
    // An empty marker would be found at the same place forever.
    if (marcador.isEmpty()) return;
    for (Segmento& s : m_segmentos) {
        std::vector<Trecho> trechos;
        for (Trecho& t : s.trechos) {
            if (t.valor) {
                trechos.push_back(std::move(t));
                continue;
            }
            qsizetype de = 0;
            qsizetype achado;
            while ((achado = t.texto.indexOf(marcador, de, Qt::CaseInsensitive)) >= 0) {
                // Text "A<<X>>B" becomes "A", the value, "B". The pieces around a marker may be
                // empty, which does no harm when they are joined.
                trechos.push_back({t.texto.mid(de, achado - de)});
                trechos.push_back({valor, true});
                de = achado + marcador.size();
            }
            trechos.push_back({t.texto.mid(de)});
        }
        s.trechos = std::move(trechos);
    }
}

QString ModeloZPL::texto() const {
    QString saida;
    for (const Segmento& s : m_segmentos) {
        if (s.comando.isEmpty()) {
            for (const Trecho& t : s.trechos) {
                if (!t.valor) {
                    saida += t.texto;
                    continue;
                }
                QString valor = t.texto;
                // Outside field data an escape would not be understood, so the two command
                // characters are dropped.
                saida += valor.remove(u'^').remove(u'~');
            }
            continue;
        }
        const bool temFH = !s.indicador.isNull();
        // Without ^FH, a field is changed only when one of its values needs it; otherwise it comes
        // out as the template wrote it.
        const bool escapa = temFH || std::any_of(s.trechos.begin(), s.trechos.end(),
                                                 [](const Trecho& t) { return t.valor && comandoEspecial(t.texto); });
        if (!escapa) {
            saida += s.comando;
            for (const Trecho& t : s.trechos) saida += t.texto;
            continue;
        }
        // A field given ^FH here has its own text escaped too, since "_" now starts an escape.
        if (!temFH) saida += QStringLiteral("^FH");
        saida += s.comando;
        const QChar indicador = temFH ? s.indicador : QChar(u'_');
        // With its own ^FH, the template's text already contains its escapes and must stay as it
        // is. Without one, ^FDA_B <<X>> with the value 5^6 becomes ^FH^FDA_5FB 5_5E6.
        for (const Trecho& t : s.trechos) saida += t.valor || !temFH ? escapar(t.texto, indicador) : t.texto;
    }
    return saida;
}

QString PreencherModeloZPL(const QString& modelo, const QList<std::pair<QString, QString>>& colunas) {
    ModeloZPL texto(modelo);
    for (const auto& [coluna, valor] : colunas) {
        const QString nome = coluna.toUpper();
        const QString marcador = QStringLiteral("<<") + nome + QStringLiteral(">>");
        // The check is exact but the replacement ignores case: <<peso>> is filled only in a
        // template that also has <<PESO>>.
        if (texto.contem(marcador)) texto.preencher(marcador, valor);
        const QString marcadorUnicode = QStringLiteral("<<UNICODE ") + nome + QStringLiteral(">>");
        if (texto.contem(marcadorUnicode)) texto.preencher(marcadorUnicode, HexParaTexto(valor.toLatin1()));
    }
    return texto.texto();
}
