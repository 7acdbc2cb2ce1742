// What the renderer makes of its input: label sizes, settings, text encodings, geometry to the
// dot, commands it does not know, malformed and hostile input.
#include <gtest/gtest.h>

#include <algorithm>

#include <QImage>

#include "ZplRenderer.h"
#include "ZplTestSupport.h"

namespace {

using zpltest::darkPixels;
using zpltest::differingPixels;
using zpltest::isDark;

// Feeds ZPL strings to zpl::render and checks the number and size of the labels, the lists of
// unknown commands and problems, and the dots drawn. Tests that expect one label go through this
// helper; it records a failure when the count differs but still returns, since value(0) yields a
// null image where indexing an empty list would be invalid. Tests that need the lists or several
// labels call zpl::render themselves. Pictures are judged by counting dark dots, by probing single
// dots, or against a second rendering of equivalent ZPL, so no stored pictures are involved.
QImage only(const QByteArray& zpl, int dotsPerMm = 8, QSize defaultSize = {}) {
    const zpl::Rendering r = zpl::render(zpl, dotsPerMm, defaultSize);
    EXPECT_EQ(r.labels.size(), 1) << zpl.toStdString();
    return r.labels.value(0);
}

TEST(ZplLabel, SizeComesFromPwAndLlOrTheDefault) {
    // With no default size, the expected numbers fit a label of 101.6 by 152.4 mm cut down to
    // whole dots: 101.6 * 8 = 812.8 gives 812, and 152.4 * 12 = 1828.8 gives 1828. Rounding to the
    // nearest dot would fail these rows. Width and height are settled separately: ^PW500 alone
    // keeps the default height of 300.
    struct Case {
        QByteArray zpl;
        int dotsPerMm;
        QSize defaultSize;
        QSize expected;
    } cases[] = {
        {"^XA^PW812^LL1218^XZ", 8, {}, {812, 1218}},
        {"^XA^XZ", 8, {}, {812, 1219}},
        {"^XA^XZ", 12, {}, {1219, 1828}},
        {"^XA^XZ", 24, {}, {2438, 3657}},
        {"^XA^XZ", 8, {400, 300}, {400, 300}},
        {"^XA^PW500^XZ", 8, {400, 300}, {500, 300}},
        // Hostile sizes are clamped, so memory stays bounded.
        {"^XA^PW99999999^LL99999999^XZ", 8, {}, {zpl::kMaxLabelDots, zpl::kMaxLabelDots}},
        {"^XA^XZ", 8, {100000, 100000}, {zpl::kMaxLabelDots, zpl::kMaxLabelDots}},
        // Malformed numbers leave the setting as it was.
        {"^XA^PWabc^LL-^XZ", 8, {400, 300}, {400, 300}},
    };
    for (const Case& c : cases) {
        const QImage img = only(c.zpl, c.dotsPerMm, c.defaultSize);
        EXPECT_EQ(img.size(), c.expected) << c.zpl.toStdString();
        // One bit a dot keeps even the rows clamped to kMaxLabelDots both ways small in memory.
        EXPECT_EQ(img.format(), QImage::Format_Mono);
    }
}

TEST(ZplLabel, OnePictureEachFormatAndNoneOutside) {
    // The text and the ^FO1,1 field before the first ^XA, and the line breaks between formats,
    // must neither make a label nor leak into one.
    const zpl::Rendering r =
        zpl::render("junk^FO1,1^FDoutside^FS\n^XA^PW100^LL50^XZ\r\n^XA^PW200^LL60^FO0,0^GB10,10,10^FS^XZ", 8);
    // Stops the test here when the count is wrong, because the indexing below needs both labels to
    // exist.
    ASSERT_EQ(r.labels.size(), 2);
    EXPECT_EQ(r.labels[0].size(), QSize(100, 50));
    EXPECT_EQ(darkPixels(r.labels[0]), 0);
    EXPECT_EQ(r.labels[1].size(), QSize(200, 60));
    // A 10 by 10 box with thickness 10 is solid, so 100 dots; a leaked field would add to them.
    EXPECT_EQ(darkPixels(r.labels[1]), 100);
}

TEST(ZplLabel, FieldCommandsOutsideAFormatPrintNothingAndAreKnown) {
    // The field commands stand before any ^XA, so they draw nothing, yet they are recognised: only
    // ^ZZ may reach the list. The label that follows must stay blank, which shows that no pending
    // field is carried into it.
    const zpl::Rendering r = zpl::render("^FO1,1^A0N,20^FDx^FS^GB5,5,5^FS^ZZ^XA^PW20^LL20^XZ", 8);
    ASSERT_EQ(r.labels.size(), 1);
    EXPECT_EQ(darkPixels(r.labels[0]), 0);
    EXPECT_EQ(r.unknownCommands, QStringList{"^ZZ"});
}

TEST(ZplLabel, AnUnclosedFormatIsStillDrawn) {
    // There is no ^XZ, so the end of the input has to close the format. The solid box gives 20 *
    // 20 = 400 dots.
    const QImage img = only("^XA^PW50^LL50^FO5,5^GB20,20,20^FS");
    EXPECT_EQ(darkPixels(img), 400);
}

TEST(ZplLabel, TooManyLabelsAreCutAndSaidSo) {
    QByteArray zpl;
    // Twenty formats past the limit. The whole surplus must be reported as one problem, not one
    // for each label dropped.
    for (int i = 0; i < zpl::kMaxLabels + 20; ++i) zpl += "^XA^PW10^LL10^XZ";
    const zpl::Rendering r = zpl::render(zpl, 8);
    EXPECT_EQ(r.labels.size(), zpl::kMaxLabels);
    EXPECT_EQ(r.problems.size(), 1);
}

TEST(ZplCommands, UnknownOnesAreListedOnceAndSkipped) {
    const zpl::Rendering r =
        zpl::render("^XA^PW100^LL100^ZZ1,2^FO10,10^GB10,10,10^FS~JA^XY^ZZ3^FO50,50^GB5,5,5^FS^XZ~HS", 8);
    ASSERT_EQ(r.labels.size(), 1);
    // The list keeps the order of first appearance and holds only the sign and two letters, so
    // ^ZZ1,2 and ^ZZ3 count as one entry. ~HS stands after ^XZ, so commands outside a format are
    // collected too.
    EXPECT_EQ(r.unknownCommands, (QStringList{"^ZZ", "~JA", "^XY", "~HS"}));
    // The fields around them are drawn all the same.
    EXPECT_EQ(darkPixels(r.labels[0]), 100 + 25);
}

TEST(ZplCommands, KnownCommandsAreNotListed) {
    // When a command here stops being recognised, the failure message names it. The problems must
    // stay empty as well, so a field added to this label has to be one the renderer accepts
    // without complaint.
    const zpl::Rendering r = zpl::render(
        "^XA^CI28^PW400^LL400^LH5,5^CFA,18^FWN^BY2,3,20^LRN^PQ1^PR4^MD0^MNY^MMT^FXa comment^FO0,0^A0N,20,20"
        "^FB100,2,0,C^FR^FH^FDa_20b^FS^FO0,50^GB10,10,1,B,2^FS^FO0,80^GC20,2,B^FS^FO0,110^GE30,20,2^FS"
        "^FO0,150^GD20,20,2,B,L^FS^FT0,200^BCN,20^FDx^FS^FO0,220^BEN,20^FD1^FS^FO0,260^B2N,20^FD12^FS"
        "^FO0,300^BXN,2,200^FDx^FS^FO100,300^BQN,2,2^FDQA,x^FS^FO200,0^FVv^FS^XZ",
        8);
    EXPECT_TRUE(r.unknownCommands.isEmpty()) << r.unknownCommands.join(u' ').toStdString();
    EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join(u'\n').toStdString();
}

// Malformed or missing numbers take the printer's defaults: the same picture as leaving them out.
TEST(ZplCommands, MalformedNumbersTakeTheDefaults) {
    // Each row pairs odd input with the clean input it must equal. Unreadable values fall back to
    // the default, while readable ones out of range go to the nearest limit: ^BY99,x,0 draws as
    // ^BY10,3,1, with 99 lowered to 10, x replaced by 3 and 0 raised to 1. Likewise a rounding of
    // 99 becomes 8 and the unknown colour Q becomes B.
    struct Case {
        QByteArray malformed;
        QByteArray plain;
    } cases[] = {
        {"^FOab,-5^A0N,xx,^FDAb^FS", "^FO0,0^A0N^FDAb^FS"},
        {"^FO10,10^GBzz,1e999,nan^FS", "^FO10,10^GB^FS"},
        {"^FO10,10^GB40,30,3,Q,99^FS", "^FO10,10^GB40,30,3,B,8^FS"},
        {"^FO5,5^BY99,x,0^BCN,,N^FD12^FS", "^FO5,5^BY10,3,1^BCN,,N^FD12^FS"},
        {"^FO5,5^CFA,abc,^FDx^FS", "^FO5,5^FDx^FS"},
    };
    for (const Case& c : cases) {
        const QImage a = only("^XA^PW300^LL200" + c.malformed + "^XZ");
        // Without this, two blank labels would count as equal and the row would prove nothing.
        EXPECT_GT(darkPixels(a), 0) << c.malformed.toStdString();
        const QImage b = only("^XA^PW300^LL200" + c.plain + "^XZ");
        EXPECT_EQ(differingPixels(a, b), 0) << c.malformed.toStdString();
    }
}

TEST(ZplCommands, HostileSizesStayBounded) {
    // Each row overdoes something: box, text or bar sizes, the amount of data, a block one dot
    // wide, or the field's bytes. Only the first row sets its own label size; the others get the
    // default one.
    const QByteArray cases[] = {
        "^XA^PW99999^LL99999^FO0,0^GB99999,99999,99999^FS^XZ",
        "^XA^FO0,0^A0N,99999,99999^FDWWWW^FS^XZ",
        "^XA^FO0,0^BY10^BCN,99999^FD" + QByteArray(5000, 'A') + "^FS^XZ",
        "^XA^FO0,0^BQN,2,10^FDQA," + QByteArray(8000, '7') + "^FS^XZ",
        "^XA^FO0,0^BXN,100,200^FD" + QByteArray(3000, 'x') + "^FS^XZ",
        "^XA^FO0,0^A0N,10,10^FB1,9999,0,J^FD" + QByteArray(3000, 'W') + "^FS^XZ",
        "^XA^FO0,0^GC99999,99999^FS^XZ",
        "^XA^FO0,0^FH^FD____" + QByteArray(100, '_') + "^FS^XZ",
        QByteArray("^XA^FO0,0^FD\0\xff\xfe", 14) + "^FS^XZ",
    };
    for (const QByteArray& zpl : cases) {
        const zpl::Rendering r = zpl::render(zpl, 8);
        // Some inputs run to thousands of bytes, so the message shows just the first 60. The test
        // asks for one label within the limits and does not judge what is drawn on it.
        ASSERT_EQ(r.labels.size(), 1) << zpl.left(60).toStdString();
        EXPECT_LE(r.labels[0].width(), zpl::kMaxLabelDots);
        EXPECT_LE(r.labels[0].height(), zpl::kMaxLabelDots);
    }
}

// Geometry to the dot: (zpl, a dot, whether it is black).
TEST(ZplGraphics, DotsWhereThePrinterPutsThem) {
    // A box at 10,20 of 30 by 40 covers columns 10 to 39 and rows 20 to 59, so 39,59 is its last
    // dot and 40,60 lies just outside. With thickness 3 the left side takes columns 10 to 12,
    // which leaves 13 white. ^LH5,7 moves the corner to 15,27. ^FT10,60 puts the bottom edge at
    // 60, so the top row is 60 - 40 = 20. Under ^FR, 45,45 lies on the first box and turns white,
    // while 55,55 lies on bare paper and turns black.
    struct Case {
        QByteArray zpl;
        QPoint dot;
        bool black;
    } cases[] = {
        {"^FO10,20^GB30,40,3^FS", {10, 20}, true},
        {"^FO10,20^GB30,40,3^FS", {39, 59}, true},
        {"^FO10,20^GB30,40,3^FS", {40, 60}, false},
        {"^FO10,20^GB30,40,3^FS", {12, 40}, true},
        {"^FO10,20^GB30,40,3^FS", {13, 40}, false},
        {"^FO10,20^GB30,40,3^FS", {9, 20}, false},
        // ^LH moves every field.
        {"^LH5,7^FO10,20^GB30,40,3^FS", {15, 27}, true},
        {"^LH5,7^FO10,20^GB30,40,3^FS", {14, 26}, false},
        // ^FT places a box by its bottom-left corner.
        {"^FT10,60^GB30,40,3^FS", {10, 20}, true},
        {"^FT10,60^GB30,40,3^FS", {10, 19}, false},
        // A white box clears what lies under it; a reversed one flips it.
        {"^FO0,0^GB100,100,100^FS^FO10,10^GB20,20,20,W^FS", {15, 15}, false},
        {"^FO0,0^GB100,100,100^FS^FO10,10^FR^GB20,20,20^FS", {15, 15}, false},
        {"^FO0,0^GB100,100,100^FS^FO10,10^FR^GB20,20,20^FS", {35, 35}, true},
        {"^FO0,0^GB50,50,50^FS^FO40,40^FR^GB20,20,20^FS", {55, 55}, true},
        {"^LRY^FO0,0^GB50,50,50^FS^FO40,40^GB20,20,20^FS", {45, 45}, false},
        // Rounded corners leave the very corner empty.
        {"^FO10,10^GB80,80,10,B,8^FS", {10, 10}, false},
        {"^FO10,10^GB80,80,10,B,8^FS", {10, 50}, true},
        // A circle's ring, not its inside.
        {"^FO10,10^GC80,5^FS", {50, 12}, true},
        {"^FO10,10^GC80,5^FS", {50, 50}, false},
        {"^FO10,10^GC80,5^FS", {12, 12}, false},
        // Diagonals: right-leaning climbs to the right, left-leaning falls.
        {"^FO10,10^GD80,80,4,B,R^FS", {13, 88}, true},
        {"^FO10,10^GD80,80,4,B,R^FS", {13, 11}, false},
        {"^FO10,10^GD80,80,4,B,L^FS", {13, 11}, true},
        {"^FO10,10^GD80,80,4,B,L^FS", {13, 88}, false},
    };
    for (const Case& c : cases) {
        // Rows hold only the fields; the 120 by 120 label around them is added here, so every
        // probed dot has to lie below 120.
        const QImage img = only("^XA^PW120^LL120" + c.zpl + "^XZ");
        EXPECT_EQ(isDark(img, c.dot.x(), c.dot.y()), c.black)
            << c.zpl.toStdString() << " at " << c.dot.x() << "," << c.dot.y();
    }
}

// Exact counts catch a stray or missing dot anywhere on the label, which probing single dots
// cannot. The frame loses 3 dots on each side, so its inside is 24 by 34 and 1200 - 816 = 384 dots
// remain.
TEST(ZplGraphics, BoxDotsCountExactly) {
    // A 30x40 frame 3 dots thick: outer area less the inside.
    EXPECT_EQ(darkPixels(only("^XA^PW100^LL100^FO10,20^GB30,40,3^FS^XZ")), 30 * 40 - 24 * 34);
    // Thickness wider than the box fills it; width and height grow to the thickness.
    EXPECT_EQ(darkPixels(only("^XA^PW100^LL100^FO10,20^GB30,40,30^FS^XZ")), 30 * 40);
    // 0 by 0 becomes 6 by 6, hence 36.
    EXPECT_EQ(darkPixels(only("^XA^PW100^LL100^FO10,20^GB0,0,6^FS^XZ")), 36);
}

// The same characters reached three ways draw the same picture: UTF-8 under ^CI28, ^FH escapes
// of their UTF-8 bytes, and Latin-1 escapes under another ^CI.
TEST(ZplText, EncodingsAndHexEscapesAgree) {
    // Holds no ^CI, because each label below puts its own in front.
    const QByteArray body = "^PW400^LL100^FO10,10^A0N,40,40";
    const QImage utf8 = only("^XA^CI28" + body + "^FDAção ^FS^XZ");
    // _C3_A7 and _C3_A3 are the two-byte UTF-8 forms of the accented letters, and _20 is the
    // closing space. The escapes must be turned into bytes before the text is decoded, or each
    // half would become a character of its own.
    const QImage hex = only("^XA^CI28" + body + "^FH^FDA_C3_A7_C3_A3o_20^FS^XZ");
    // ^FH# makes # the escape sign in place of the underscore.
    const QImage otherIndicator = only("^XA^CI28" + body + "^FH#^FDA#C3#A7#C3#A3o#20^FS^XZ");
    // In Latin-1 the same letters take one byte each, E7 and E3.
    const QImage latin1 = only("^XA^CI0" + body + "^FH^FDA_E7_E3o ^FS^XZ");
    // Makes sure there is text at all, since blank pictures would agree too.
    EXPECT_GT(darkPixels(utf8), 200);
    EXPECT_EQ(differingPixels(utf8, hex), 0);
    EXPECT_EQ(differingPixels(utf8, otherIndicator), 0);
    EXPECT_EQ(differingPixels(utf8, latin1), 0);
    // Without ^FH the underscores are text.
    const QImage plain = only("^XA^CI28" + body + "^FDA_C3_A7_C3_A3o_20^FS^XZ");
    EXPECT_GT(differingPixels(utf8, plain), 100);
}

// A field's font, block and reversal may come before its position or after it.
TEST(ZplText, FieldCommandsBeforeThePositionApply) {
    // Here ^A, ^FB and ^FR come ahead of ^FO, so ^FO must not reset what the field has gathered so
    // far. On bare paper ^FR turns white to black, so the text still shows dark.
    const QImage before = only("^XA^PW300^LL100^A0N,40,40^FB300,1,0,C^FR^FO0,10^FDMid^FS^XZ");
    const QImage after = only("^XA^PW300^LL100^FO0,10^A0N,40,40^FB300,1,0,C^FR^FDMid^FS^XZ");
    EXPECT_GT(darkPixels(after), 200);
    EXPECT_EQ(differingPixels(before, after), 0);
    // The next field starts afresh, in the default font.
    const QImage next = only("^XA^PW300^LL100^FO0,10^A0N,40,40^FDa^FS^FO0,50^FDa^FS^XZ");
    // The first letter's 40-dot cell starts at row 10 and ends by row 50, so the two halves
    // separate the fields. A font kept from the first field would give both about the same ink and
    // miss the quarter.
    EXPECT_LT(darkPixels(next, QRect(0, 50, 300, 50)), darkPixels(next, QRect(0, 0, 300, 50)) / 4);
}

TEST(ZplText, FieldDataEndsAtTheNextCommand) {
    // A tilde ends field data just as a caret does. The cd after ~JA belongs to the skipped
    // command and must not be added to the text.
    const zpl::Rendering r = zpl::render("^XA^PW300^LL60^FO0,0^A0N,30,30^FDab~JAcd^FS^XZ", 8);
    EXPECT_EQ(r.unknownCommands, QStringList{"~JA"});
    const QImage ab = only("^XA^PW300^LL60^FO0,0^A0N,30,30^FDab^FS^XZ");
    // With no label, value(0) is a null image whose size differs, so the comparison fails instead
    // of reading past the list.
    EXPECT_EQ(differingPixels(r.labels.value(0), ab), 0);
}

TEST(ZplText, HeightAndWidthScaleTheCell) {
    // %1 and %2 are filled by QString::arg, lowest number first: the height, then the width of
    // ^A0N.
    const QByteArray zpl = "^XA^PW800^LL200^FO0,0^A0N,%1,%2^FDHHHH^FS^XZ";
    auto box = [&](int h, int w) {
        return zpltest::inkBounds(only(QString::fromLatin1(zpl).arg(h).arg(w).toLatin1()));
    };
    const QRect base = box(40, 40);
    const QRect tall = box(80, 40);
    const QRect wide = box(40, 80);
    // Doubling one measure must double the ink in that direction and leave the other alone. The
    // few dots allowed absorb rounding to whole dots.
    EXPECT_NEAR(tall.height(), 2 * base.height(), 2);
    EXPECT_NEAR(tall.width(), base.width(), 2);
    EXPECT_NEAR(wide.width(), 2 * base.width(), 3);
    EXPECT_NEAR(wide.height(), base.height(), 1);
    // Capitals stand inside the cell, below ^FO's top edge.
    EXPECT_GE(base.top(), 0);
    EXPECT_LT(base.bottom(), 40);
}

TEST(ZplText, BlockWrapsAtItsWidthAndOverprintsItsLastLine) {
    const QByteArray words = "^FDuma duas tres quatro cinco seis sete oito nove dez^FS";
    auto rowsWithInk = [](const QImage& img) {
        const QImage g = zpltest::grey(img);
        int rows = 0;
        for (int y = 0; y < g.height(); ++y) {
            const uchar* line = g.constScanLine(y);
            rows += std::any_of(line, line + g.width(), [](uchar v) { return v < 128; });
        }
        return rows;
    };
    const QImage wide = only("^XA^PW1200^LL400^FO0,0^A0N,30,30^FB1200,9,0,L" + words + "^XZ");
    const QImage narrow = only("^XA^PW1200^LL400^FO0,0^A0N,30,30^FB150,9,0,L" + words + "^XZ");
    const QImage capped = only("^XA^PW1200^LL400^FO0,0^A0N,30,30^FB150,2,0,L" + words + "^XZ");
    // Nothing beyond the block's width.
    EXPECT_EQ(darkPixels(narrow, QRect(151, 0, 1049, 400)), 0);
    // The same words at the same size ink more than three times as many rows only if the narrow
    // block breaks them over several lines.
    EXPECT_GT(rowsWithInk(narrow), 3 * rowsWithInk(wide));
    // Two lines at most: nothing below the second.
    EXPECT_EQ(darkPixels(capped, QRect(0, 62, 1200, 338)), 0);
    // At 30 dots a line the second line takes rows 30 to 59. It must hold ink, while the check
    // above starts at row 62 and so leaves two rows of slack.
    EXPECT_GT(darkPixels(capped, QRect(0, 30, 150, 30)), 0);
}

TEST(ZplText, BlockJustification) {
    // Both ends are columns that hold ink, so in a 400-dot label the last possible right end is
    // 399.
    auto inkSpan = [](const QImage& img) {
        const QRect r = zpltest::inkBounds(img);
        return std::pair(r.left(), r.right());
    };
    const QByteArray text = "^FDabc^FS";
    const auto [l1, r1] = inkSpan(only("^XA^PW400^LL50^FO0,0^A0N,30,30^FB400,1,0,L" + text + "^XZ"));
    const auto [l2, r2] = inkSpan(only("^XA^PW400^LL50^FO0,0^A0N,30,30^FB400,1,0,C" + text + "^XZ"));
    const auto [l3, r3] = inkSpan(only("^XA^PW400^LL50^FO0,0^A0N,30,30^FB400,1,0,R" + text + "^XZ"));
    EXPECT_LT(l1, 5);
    // Centred text has its middle near 400 / 2 = 200, whatever its own width.
    EXPECT_NEAR((l2 + r2) / 2.0, 200, 4);
    EXPECT_GT(r3, 394);
    // Equal spans on the left and on the right show that justifying a single line moves it without
    // stretching it.
    EXPECT_NEAR(r1 - l1, r3 - l3, 1);
}

}  // namespace
