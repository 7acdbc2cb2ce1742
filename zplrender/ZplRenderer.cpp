/*
 * Turns a ZPL text into label pictures. Each command either changes the settings, which last from
 * label to label, or adds to the field being collected. When a field ends, it is laid out with the
 * settings of that moment and stored as a drawing step; nothing is painted yet. The end of the
 * label fixes the page size and runs the steps in order, so a size command may come after the
 * fields. Unknown commands and barcodes that could not be drawn are gathered in the result and do
 * not stop the run.
 */
#include "ZplRenderer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QPainter>
#include <QTransform>

#include "ZplBarcodes.h"
#include "ZplCommands.h"
#include "ZplPage.h"
#include "ZplText.h"

namespace zpl {

namespace {

// Field positions and sizes beyond this are the printer's own limit.
constexpr int kMaxParam = 32000;

int degreesFor(char orientation) {
    switch (orientation) {
        case 'R':
            return 90;
        case 'I':
            return 180;
        case 'B':
            return 270;
        default:
            return 0;
    }
}

char orientationOr(char o, char fallback) {
    return QByteArray("NRIB").contains(o) ? o : fallback;
}

/// Where a field lands: its field-space box turned by `degrees`, then moved so that its top-left
/// corner (^FO) or its anchor (^FT: a text's baseline, a barcode's bottom-left) is at `origin`.
QTransform placement(const QRectF& box, int degrees, QPointF origin, std::optional<QPointF> anchor) {
    QTransform turn;
    turn.rotate(degrees);
    // A 100 by 20 box turned 90 degrees spans x -20 to 0 and y 0 to 100, so its corner is (-20,
    // 0); for an origin of (50, 50) the shift becomes (70, 50). The product below turns first and
    // moves second.
    const QPointF ref = anchor ? turn.map(*anchor) : turn.mapRect(box).topLeft();
    return turn * QTransform::fromTranslate(origin.x() - ref.x(), origin.y() - ref.y());
}

// Replaces the indicator and two hex digits by the byte they name: with '_', "_41" becomes "A". An
// indicator without two valid digits behind it is copied as it stands.
QByteArray unescapeHex(const QByteArray& data, char indicator) {
    QByteArray out;
    out.reserve(data.size());
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (data[i] == indicator && i + 2 < data.size()) {
            bool ok = false;
            const int byte = data.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out += char(byte);
                i += 2;
                continue;
            }
        }
        out += data[i];
    }
    return out;
}

// Text is what a field is until a graphic or barcode command says otherwise. A value added here
// without its own cases falls to the barcode branch in endField and is drawn as QR by addBarcode.
enum class Kind { Text, Box, Circle, Ellipse, Diagonal, Code128, Ean13, Interleaved2of5, DataMatrix, Qr };

constexpr std::pair<const char*, Kind> kKinds[] = {
    {"GB", Kind::Box},     {"GC", Kind::Circle}, {"GE", Kind::Ellipse},         {"GD", Kind::Diagonal},
    {"BC", Kind::Code128}, {"BE", Kind::Ean13},  {"B2", Kind::Interleaved2of5}, {"BX", Kind::DataMatrix},
    {"BQ", Kind::Qr},
};

// Keeps known field commands off the unknown list when they stand outside a label. A command newly
// handled inside a label belongs here as well.
const QList<QByteArray> kFieldCommands = {"FO", "FT", "FS", "FD", "FV", "A",  "FB", "FR", "FH",
                                          "GB", "GC", "GE", "GD", "BC", "BE", "B2", "BX", "BQ"};

// The ^FB text block. A width of 0 turns wrapping off, and lines is read as at least 1, which
// addText relies on when it computes lines - 1.
struct Block {
    int width = 0;
    int lines = 1;
    int spacing = 0;
    char justify = 'L';
    // Left inset of each line of a paragraph but its first.
    int indent = 0;
};

/// One field, from its position to its ^FS.
struct Field {
    // Already includes the ^LH home that held when the position was given.
    QPoint origin;
    bool baseline = false;  ///< placed by ^FT
    std::optional<FontSpec> font;
    char fontOrientation = 0;
    std::optional<Block> block;
    bool reverse = false;
    std::optional<char> hexIndicator;
    Kind kind = Kind::Text;
    // Kept raw and read when the field ends, so a ^BY between the barcode command and ^FS still
    // counts.
    QByteArray kindParams;
    QByteArray data;
    bool hasData = false;
};

/// The printer's settings that outlive a label.
struct Settings {
    bool utf8 = false;
    int width = 0;   ///< ^PW; 0: the default
    int length = 0;  ///< ^LL; 0: the default
    QPoint home;
    FontSpec defaultFont = resolvedFont('A', 9, 5);
    char defaultOrientation = 'N';
    int moduleWidth = 2;
    // Wide to narrow bar; linearPicture applies it to Interleaved 2 of 5 alone.
    double ratio = 3.0;
    int barHeight = 10;
    bool labelReverse = false;
};

// Holds the state of one render. run moves the result out at its end, so an object serves a single
// run.
class Renderer {
public:
    Renderer(int dotsPerMm, QSize defaultLabel) : m_dotsPerMm(dotsPerMm), m_defaultLabel(defaultLabel) {}

    Rendering run(const QByteArray& zpl) {
        for (const Command& c : splitCommands(zpl)) command(c);
        // A text that ends without ^XZ still gives its last label.
        if (m_inLabel) endLabel();
        return std::move(m_result);
    }

private:
    void command(const Command& c);
    void unknown(const Command& c) {
        const QString name = QLatin1Char(c.prefix) + QString::fromLatin1(c.name);
        if (!m_result.unknownCommands.contains(name)) m_result.unknownCommands.append(name);
    }
    void endLabel();
    void endField();
    void beginField(const QByteArray& params, bool baseline);
    QString decoded(const QByteArray& bytes) const {
        return m_settings.utf8 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
    }
    FontSpec fieldFont() const { return m_field.font.value_or(m_settings.defaultFont); }
    char fieldOrientation() const {
        return m_field.fontOrientation ? m_field.fontOrientation : m_settings.defaultOrientation;
    }
    void addText();
    void addGraphic();
    void addBarcode();
    void addPicture(const QImage& picture, std::optional<QPointF> anchor, int degrees);
    QImage linearPicture(const Symbol& s, int barHeight, bool printText, bool textAbove, bool ean);
    QImage matrixPicture(const Symbol& s, int moduleDots);

    const int m_dotsPerMm;
    const QSize m_defaultLabel;
    Settings m_settings;
    Field m_field;
    bool m_inField = false;
    bool m_inLabel = false;
    int m_labels = 0;
    // The label's drawing steps, in field order. They hold their paths and pictures by value,
    // because m_field is reset before endLabel runs them.
    std::vector<std::function<void(Page&)>> m_elements;
    Rendering m_result;
};

// The order of the tests matters: label marks first, then settings that work anywhere, then
// commands without effect. The check for an open label stands before the field commands, so these
// can count on one.
void Renderer::command(const Command& c) {
    const Params p(c.params);
    const QByteArray& n = c.name;
    if (c.prefix == '~') {
        unknown(c);
        return;
    }
    if (n == "XA") {
        // An unclosed label is finished rather than lost. The reset below also drops the position
        // that endField carries over, so a new label starts at 0,0.
        if (m_inLabel) endLabel();
        m_inLabel = true;
        m_field = Field();
        m_inField = false;
        return;
    }
    if (n == "XZ") {
        if (m_inLabel) endLabel();
        return;
    }
    // Settings hold outside a label too.
    if (n == "CI") {
        m_settings.utf8 = p.integer(0, 0, 0, 255) == 28;
    } else if (n == "PW") {
        // A missing or malformed value keeps the current width. It takes effect in endLabel, so
        // ^PW may follow the fields of its label.
        m_settings.width = p.integer(0, m_settings.width, 2, kMaxLabelDots);
    } else if (n == "LL") {
        m_settings.length = p.integer(0, m_settings.length, 1, kMaxLabelDots);
    } else if (n == "LH") {
        // Unlike ^PW, a missing coordinate becomes 0 here. Fields already positioned stay where
        // they are.
        m_settings.home = QPoint(p.integer(0, 0, 0, kMaxParam), p.integer(1, 0, 0, kMaxParam));
    } else if (n == "CF") {
        const char name = p.letter(0, m_settings.defaultFont.name);
        const int h = p.integer(1, m_settings.defaultFont.height, 1, kMaxParam);
        m_settings.defaultFont = resolvedFont(name, h, p.integer(2, 0, 0, kMaxParam));
    } else if (n == "FW") {
        m_settings.defaultOrientation = orientationOr(p.letter(0, 'N'), m_settings.defaultOrientation);
    } else if (n == "BY") {
        m_settings.moduleWidth = p.integer(0, m_settings.moduleWidth, 1, 10);
        m_settings.ratio = p.real(1, m_settings.ratio, 2.0, 3.0);
        m_settings.barHeight = p.integer(2, m_settings.barHeight, 1, kMaxParam);
    } else if (n == "LR") {
        m_settings.labelReverse = p.yesNo(0, false);
    } else if (n == "FX" || n == "PQ" || n == "PR" || n == "MD" || n == "MN" || n == "MM" || n == "MT" || n == "LS" ||
               n == "PM" || n == "JM") {
        // No bearing on the picture.
    } else if (!m_inLabel) {
        // Field commands outside a format print nothing.
        if (!kFieldCommands.contains(n)) unknown(c);
    } else if (n == "FO" || n == "FT") {
        // A field's font or block may come before its position; a field with data ends here.
        if (m_field.hasData || m_field.kind != Kind::Text) endField();
        beginField(c.params, n == "FT");
    } else if (n == "FS") {
        endField();
    } else if (n == "FD" || n == "FV") {
        // The raw text, not Params, as commas are part of the data. A second ^FD before ^FS
        // replaces the first.
        m_field.data = c.params;
        m_field.hasData = true;
        m_inField = true;
    } else if (n == "A") {
        // For "^A0N,30,20" the parameters are "0N,30,20": the name is '0' and the rest reads as N,
        // 30, 20.
        const char name = c.params.isEmpty() ? '0' : char(QChar::toUpper(uchar(c.params[0])));
        const Params rest(c.params.mid(1));
        const FontSpec base = m_settings.defaultFont;
        // A height alone sets the width of a scalable font too; neither takes ^CF's cell.
        const int givenHeight = rest.integer(1, 0, 1, kMaxParam);
        const int h = givenHeight ? givenHeight : base.height;
        const int w = rest.integer(2, givenHeight ? 0 : base.width, 1, kMaxParam);
        m_field.font = resolvedFont(name == '@' ? '0' : name, h, w);
        m_field.fontOrientation = orientationOr(rest.letter(0, 0), 0);
        m_inField = true;
    } else if (n == "FB") {
        Block b;
        b.width = p.integer(0, 0, 0, kMaxParam);
        b.lines = p.integer(1, 1, 1, 9999);
        b.spacing = p.integer(2, 0, -9999, 9999);
        b.justify = p.letter(3, 'L');
        b.indent = p.integer(4, 0, 0, 9999);
        m_field.block = b;
        m_inField = true;
    } else if (n == "FR") {
        m_field.reverse = true;
        m_inField = true;
    } else if (n == "FH") {
        m_field.hexIndicator = c.params.isEmpty() ? '_' : c.params[0];
        m_inField = true;
    } else {
        for (const auto& [name, kind] : kKinds) {
            if (n == name) {
                m_field.kind = kind;
                m_field.kindParams = c.params;
                m_inField = true;
                return;
            }
        }
        unknown(c);
    }
}

void Renderer::beginField(const QByteArray& params, bool baseline) {
    const Params p(params);
    m_field.origin = QPoint(p.integer(0, 0, 0, kMaxParam), p.integer(1, 0, 0, kMaxParam)) + m_settings.home;
    m_field.baseline = baseline;
    m_inField = true;
}

void Renderer::endField() {
    if (m_inField) {
        m_field.reverse = m_field.reverse || m_settings.labelReverse;
        // Must come before the text is decoded: with ^CI28, "_C3_A9" becomes two bytes that decode
        // to one "é". Doing it here also lets ^FH stand after ^FD.
        if (m_field.hexIndicator) m_field.data = unescapeHex(m_field.data, *m_field.hexIndicator);
        switch (m_field.kind) {
            case Kind::Text:
                if (m_field.hasData) addText();
                break;
            case Kind::Box:
            case Kind::Circle:
            case Kind::Ellipse:
            case Kind::Diagonal:
                addGraphic();
                break;
            default:
                if (m_field.hasData) addBarcode();
                break;
        }
    }
    // The position outlives the field: a next field without ^FO or ^FT starts at the same point,
    // placed as ^FO would place it.
    const QPoint origin = m_field.origin;
    m_field = Field();
    m_field.origin = origin;
    m_inField = false;
}

void Renderer::endLabel() {
    endField();
    m_inLabel = false;
    std::vector<std::function<void(Page&)>> elements;
    // Taken out before the limit is checked, so the steps of a skipped label are freed and do not
    // pile up.
    elements.swap(m_elements);
    if (++m_labels > kMaxLabels) {
        if (m_labels == kMaxLabels + 1) {
            m_result.problems.append(QStringLiteral("more than %1 labels: the rest are not drawn").arg(kMaxLabels));
        }
        return;
    }
    // The built-in size is 101.6 by 152.4 mm, which makes 812 by 1219 dots at 8 dots/mm. ^PW and
    // ^LL each override their own side of whichever size is chosen.
    QSize size = m_defaultLabel.isValid() && !m_defaultLabel.isEmpty()
                     ? m_defaultLabel
                     : QSize(int(101.6 * m_dotsPerMm), int(152.4 * m_dotsPerMm));
    if (m_settings.width > 0) size.setWidth(m_settings.width);
    if (m_settings.length > 0) size.setHeight(m_settings.length);
    size = size.boundedTo(QSize(kMaxLabelDots, kMaxLabelDots)).expandedTo(QSize(1, 1));
    Page page(size);
    // In field order, since white shapes and reversed fields act on what was printed before them.
    for (const auto& draw : elements) draw(page);
    m_result.labels.append(page.toMono());
}

// Lays the text out upright with its top left at 0,0, then turns and moves the finished path in
// one step. Without a block it is a single line; with one, the text is first broken into lines and
// then each line is set on its row.
void Renderer::addText() {
    const FontSpec font = fieldFont();
    const QString text = decoded(m_field.data);
    const int ascent = baselineOffset(font);
    QPainterPath path;
    QRectF box;
    QPointF anchor;
    if (!m_field.block) {
        path = textPath(text, font).translated(0, ascent);
        box = QRectF(0, 0, textWidth(text, font), font.height);
        anchor = QPointF(0, ascent);
    } else {
        const Block& b = *m_field.block;
        struct Line {
            QString text;
            qreal indent;
            // False on a paragraph's last line, which J leaves unstretched.
            bool justify;
        };
        std::vector<Line> lines;
        // "\&" breaks a line inside a block; the rest wraps at spaces, or anywhere in a word
        // wider than the block.
        for (const QString& paragraph : text.split(QStringLiteral("\\&"))) {
            const QStringList words = paragraph.split(QLatin1Char(' '));
            QString line;
            bool first = true;
            auto flush = [&](bool last) {
                lines.push_back({line, first ? 0.0 : qreal(b.indent), !last});
                line.clear();
                first = false;
            };
            for (QString word : words) {
                const qreal room = b.width - (first ? 0 : b.indent);
                const QString joined = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
                // In a block 100 wide, with words of 40 and a space of 10, two words make 90 and
                // fit; a third would make 140 and starts the next line.
                if (b.width <= 0 || textWidth(joined, font) <= room) {
                    line = joined;
                    continue;
                }
                if (!line.isEmpty()) flush(false);
                while (word.size() > 1 && textWidth(word, font) > b.width - (first ? 0 : b.indent)) {
                    // Grown from the front, so a long word costs what its lines hold, not its length squared.
                    const qreal wordRoom = b.width - (first ? 0 : b.indent);
                    // At least one character goes on each line, so the loop moves on even when a
                    // single character is wider than the block.
                    qsizetype cut = 1;
                    while (cut + 1 < word.size() && textWidth(word.left(cut + 1), font) <= wordRoom) ++cut;
                    line = word.left(cut);
                    flush(false);
                    word = word.mid(cut);
                }
                line = word;
            }
            flush(true);
        }
        const int pitch = font.height + b.spacing;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Lines beyond the block's count print over its last line, as the printer does.
            const int row = int(std::min<std::size_t>(i, std::size_t(b.lines - 1)));
            const Line& l = lines[i];
            const qreal room = b.width - l.indent;
            const qreal w = textWidth(l.text, font);
            const qreal y = row * pitch + ascent;
            if (b.justify == 'J' && l.justify && l.text.contains(QLatin1Char(' '))) {
                const QStringList words = l.text.split(QLatin1Char(' '));
                qreal wordsWidth = 0;
                for (const QString& wd : words) wordsWidth += textWidth(wd, font);
                // Three words totalling 150 in a room of 200 get gaps of 25. The test for a space
                // above keeps the divisor at 1 or more.
                const qreal gap = (room - wordsWidth) / qreal(words.size() - 1);
                qreal x = l.indent;
                for (const QString& wd : words) {
                    path.addPath(textPath(wd, font).translated(x, y));
                    x += textWidth(wd, font) + gap;
                }
                continue;
            }
            qreal x = l.indent;
            if (b.justify == 'C') x += (room - w) / 2;
            if (b.justify == 'R') x += room - w;
            path.addPath(textPath(l.text, font).translated(x, y));
        }
        // Counts the lines the block allows, not those the text filled, so a turned block lands
        // the same whatever its text. Three lines of 30 with a spacing of 5 make 100. The spacing
        // may be negative, hence the minimum of 1 below.
        const int height = b.lines * font.height + (b.lines - 1) * b.spacing;
        box = QRectF(0, 0, b.width, std::max(height, 1));
        // ^FT gives the baseline of the block's last allowed line: three lines with a pitch of 35
        // put it at 70 plus the ascent.
        anchor = QPointF(0, (b.lines - 1) * pitch + ascent);
    }
    const QTransform t = placement(box, degreesFor(fieldOrientation()), m_field.origin,
                                   m_field.baseline ? std::optional<QPointF>(anchor) : std::nullopt);
    const QPainterPath placed = t.map(path);
    const bool reverse = m_field.reverse;
    m_elements.push_back([placed, reverse](Page& page) { page.fill(placed, true, reverse); });
}

void Renderer::addGraphic() {
    const Params p(m_field.kindParams);
    QPainterPath path;
    // Odd-even filling makes a shape inside another a hole, which is how a border is drawn.
    path.setFillRule(Qt::OddEvenFill);
    bool black = true;
    QSizeF size;
    switch (m_field.kind) {
        case Kind::Box: {
            const int t = p.integer(2, 1, 1, kMaxParam);
            // No side is thinner than the border, and a missing side equals it: "^GB200,,3" gives
            // a solid line of 200 by 3.
            const int w = std::max(p.integer(0, t, 1, kMaxParam), t);
            const int h = std::max(p.integer(1, t, 1, kMaxParam), t);
            black = p.letter(3, 'B') != 'W';
            const int rounding = p.integer(4, 0, 0, 8);
            // Rounding 8 gives half the shorter side: with 160 that is 80, and rounding 2 gives
            // 20.
            const qreal radius = rounding * std::min(w, h) / 16.0;
            path.addRoundedRect(QRectF(0, 0, w, h), radius, radius);
            // Once the borders meet there is no hole: 100 by 100 with a border of 50 is solid.
            if (2 * t < w && 2 * t < h) {
                const qreal inner = std::max<qreal>(radius - t, 0);
                path.addRoundedRect(QRectF(t, t, w - 2 * t, h - 2 * t), inner, inner);
            }
            size = QSizeF(w, h);
            break;
        }
        case Kind::Circle:
        case Kind::Ellipse: {
            const bool circle = m_field.kind == Kind::Circle;
            const int w = p.integer(0, 3, 3, 4095);
            const int h = circle ? w : p.integer(1, 3, 3, 4095);
            // A circle has no height parameter, so its thickness and colour sit one place earlier.
            const int t = p.integer(circle ? 1 : 2, 1, 1, 4095);
            black = p.letter(circle ? 2 : 3, 'B') != 'W';
            path.addEllipse(QRectF(0, 0, w, h));
            if (2 * t < w && 2 * t < h) path.addEllipse(QRectF(t, t, w - 2 * t, h - 2 * t));
            size = QSizeF(w, h);
            break;
        }
        default: {  // diagonal
            const int t = p.integer(2, 1, 1, kMaxParam);
            const int w = std::max(p.integer(0, t, 3, kMaxParam), t);
            const int h = std::max(p.integer(1, t, 3, kMaxParam), t);
            black = p.letter(3, 'B') != 'W';
            const char lean = p.letter(4, 'R');
            QPolygonF line;
            if (lean == 'L' || lean == '\\') {
                line << QPointF(0, 0) << QPointF(t, 0) << QPointF(w, h) << QPointF(w - t, h);
            } else {
                // With w 100, h 50 and t 10 the corners are (0,50), (10,50), (100,0) and (90,0): t
                // is measured horizontally, not at right angles to the line.
                line << QPointF(0, h) << QPointF(t, h) << QPointF(w, 0) << QPointF(w - t, 0);
            }
            path.addPolygon(line);
            path.closeSubpath();
            size = QSizeF(w, h);
            break;
        }
    }
    QPointF origin = m_field.origin;
    if (m_field.baseline) origin.ry() -= size.height();  // ^FT places a graphic by its bottom-left
    const QPainterPath placed = path.translated(origin);
    const bool reverse = m_field.reverse;
    m_elements.push_back([placed, black, reverse](Page& page) { page.fill(placed, black, reverse); });
}

// Draws the bars run by run, with the text above or below. It reads the kind and the ^BY settings
// from the members, so it must run while the field is current. A null picture means the bars are
// wider than a label may be.
QImage Renderer::linearPicture(const Symbol& s, int barHeight, bool printText, bool textAbove, bool ean) {
    const int module = m_settings.moduleWidth;
    const int wide = int(std::lround(m_settings.ratio * module));
    // Runs of modules in bars and spaces; Interleaved 2 of 5 comes as 1 and 3 module runs that
    // the ^BY ratio widens.
    const uchar* row = s.modules.constScanLine(0);
    const int count = s.modules.width();
    const bool ratioed = m_field.kind == Kind::Interleaved2of5;
    std::vector<std::pair<bool, int>> runs;
    for (int x = 0; x < count;) {
        int end = x;
        while (end < count && row[end] == row[x]) ++end;
        const int len = end - x;
        // With 2 dots a module and a ratio of 2.5, a 3-module run becomes 5 dots in Interleaved 2
        // of 5 and 6 in the others.
        runs.emplace_back(row[x] < 128, ratioed ? (len >= 2 ? wide : module) : len * module);
        x = end;
    }
    int barsWidth = 0;
    for (const auto& r : runs) barsWidth += r.second;
    if (barsWidth > kMaxLabelDots) return QImage();

    const FontSpec font = resolvedFont('0', std::max(9 * module, 9), 0);
    const int gap = module;
    const int textBand = printText ? font.height + gap : 0;
    // EAN's first digit stands left of the bars, and its guard bars reach down into the digits.
    const qreal leadWidth = ean && printText ? textWidth(s.text.left(1), font) + gap : 0;
    const int lead = int(std::ceil(leadWidth));
    const int guardExtra = ean ? font.height / 2 : 0;
    // Digits below and the guard bars share the space under the bars, so the larger of the two is
    // added, not the sum.
    QImage picture(lead + barsWidth, barHeight + std::max(textBand, guardExtra), QImage::Format_Grayscale8);
    picture.fill(255);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing, false);
    const int barsTop = textAbove ? textBand : 0;
    int x = lead;
    int moduleIndex = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const auto& [dark, width] = runs[i];
        const int modules = ratioed ? 1 : width / module;
        if (dark) {
            // EAN-13 has 95 modules: 3 for the start guard, 42 for six digits, 5 for the centre
            // guard, 42 again and 3 for the end. The guards thus cover 0 to 2, 45 to 49 and 92 to
            // 94.
            const bool guard = ean && (moduleIndex < 3 || (moduleIndex >= 45 && moduleIndex < 50) || moduleIndex >= 92);
            p.fillRect(x, barsTop, width, barHeight + (guard ? guardExtra : 0), Qt::black);
        }
        x += width;
        moduleIndex += modules;
    }
    if (printText) {
        const int baseline = (textAbove ? 0 : barHeight + gap) + baselineOffset(font);
        if (ean && s.text.size() == 13) {
            p.fillPath(textPath(s.text.left(1), font).translated(0, baseline), Qt::black);
            const qreal half = 46.0 * module;
            for (int part = 0; part < 2; ++part) {
                const QString digits = s.text.mid(1 + 6 * part, 6);
                const qreal left = lead + (part == 0 ? 3 * module : 50 * module);
                // half less 4 modules is 42, the width of six digits of 7 modules, so each group
                // is centred between its guards.
                const qreal x0 = left + (half - 4 * module - textWidth(digits, font)) / 2;
                p.fillPath(textPath(digits, font).translated(x0, baseline), Qt::black);
            }
        } else {
            const qreal x0 = (barsWidth - textWidth(s.text, font)) / 2;
            p.fillPath(textPath(s.text, font).translated(x0, baseline), Qt::black);
        }
    }
    return picture;
}

QImage Renderer::matrixPicture(const Symbol& s, int moduleDots) {
    const QSize size = s.modules.size() * moduleDots;
    if (size.width() > kMaxLabelDots || size.height() > kMaxLabelDots) return QImage();
    // Fast scaling repeats pixels, so modules stay blocks of pure black and white; smooth scaling
    // would grey their edges.
    return s.modules.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

void Renderer::addPicture(const QImage& picture, std::optional<QPointF> anchor, int degrees) {
    if (picture.isNull()) return;
    const QRectF box(QPointF(0, 0), picture.size());
    const QTransform t = placement(box, degrees, m_field.origin, m_field.baseline ? anchor : std::nullopt);
    QTransform turn;
    turn.rotate(degrees);
    // The turned image has its own bounds, 200 by 50 becoming 50 by 200, so it is stamped at the
    // corner of the turned box.
    const QImage turned = degrees ? picture.transformed(turn) : picture;
    const QPoint topLeft = t.mapRect(box).topLeft().toPoint();
    const bool reverse = m_field.reverse;
    m_elements.push_back([turned, topLeft, reverse](Page& page) { page.stamp(turned, topLeft, reverse); });
}

// Encodes the data, draws the symbol at its printed size and passes it to addPicture with the ^FT
// anchor. A failure on the way leaves the picture or the modules null and is reported in one place
// at the end.
void Renderer::addBarcode() {
    const Params p(m_field.kindParams);
    // The barcode's own letter or the ^FW default; a turn given by ^A does not apply.
    const char orientation = orientationOr(p.letter(0, 0), m_settings.defaultOrientation);
    const int degrees = degreesFor(orientation);
    const QByteArray& data = m_field.data;
    Symbol symbol;
    QImage picture;
    std::optional<QPointF> anchor;
    auto linear = [&](int height, bool printText, bool above, bool ean) {
        if (symbol.modules.isNull()) return;
        picture = linearPicture(symbol, std::min(height, kMaxLabelDots), printText, above, ean);
        const int textBand = above && printText ? picture.height() - height : 0;
        // ^FT points at the foot of the bars, not of the text: with bars of 100 and a text band of
        // 20 above, y is 120; with text below it is 100.
        anchor = QPointF(0, textBand + height);
    };
    switch (m_field.kind) {
        case Kind::Code128: {
            const char mode = p.letter(5, 'N');
            symbol = encodeCode128(data, QByteArray("NUAD").contains(mode) ? mode : 'N');
            linear(p.integer(1, m_settings.barHeight, 1, kMaxParam), p.yesNo(2, true), p.yesNo(3, false), false);
            break;
        }
        case Kind::Ean13:
            symbol = encodeEan13(data);
            linear(p.integer(1, m_settings.barHeight, 1, kMaxParam), p.yesNo(2, true), p.yesNo(3, false), true);
            break;
        case Kind::Interleaved2of5:
            symbol = encodeInterleaved2of5(data, p.yesNo(4, false));
            linear(p.integer(1, m_settings.barHeight, 1, kMaxParam), p.yesNo(2, true), p.yesNo(3, false), false);
            break;
        case Kind::DataMatrix:
            symbol = encodeDataMatrix(data);
            if (!symbol.modules.isNull()) {
                picture = matrixPicture(symbol, p.integer(1, m_settings.moduleWidth, 1, 100));
            }
            anchor = QPointF(0, picture.height());
            break;
        default: {
            // Magnification defaults to the printer's: 2 at 8 dots/mm, 3 at 12, 6 at 24.
            const int defaultMagnification = std::clamp(m_dotsPerMm / 4, 1, 10);
            const char correction = p.letter(3, 'Q');
            symbol = encodeQr(data, QByteArray("HQML").contains(correction) ? correction : 'Q');
            if (!symbol.modules.isNull()) {
                picture = matrixPicture(symbol, p.integer(2, defaultMagnification, 1, 10));
            }
            anchor = QPointF(0, picture.height());
            break;
        }
    }
    if (symbol.modules.isNull() || picture.isNull()) {
        // No error text here means the data was encoded but the picture would exceed the size
        // limit.
        if (symbol.error.isEmpty()) symbol.error = QStringLiteral("larger than any label");
        m_result.problems.append(QStringLiteral("barcode at %1,%2 not drawn: %3")
                                     .arg(m_field.origin.x())
                                     .arg(m_field.origin.y())
                                     .arg(symbol.error));
        return;
    }
    addPicture(picture, anchor, degrees);
}

}  // namespace

Rendering render(const QByteArray& zpl, int dotsPerMm, QSize defaultLabelDots) {
    // Brings the resolution into 1 to 24 for callers that pass it unchecked.
    return Renderer(std::clamp(dotsPerMm, 1, 24), defaultLabelDots).run(zpl);
}

}  // namespace zpl
