#pragma once

#include <gtest/gtest.h>

#include <QStringList>

/// `expected` appears in `lines` in this order; other lines may come between.
inline ::testing::AssertionResult containsInOrder(const QStringList& lines, const QStringList& expected) {
    qsizetype at = 0;
    for (const QString& want : expected) {
        while (at < lines.size() && lines.at(at) != want) ++at;
        if (at == lines.size())
            return ::testing::AssertionFailure() << "missing \"" << want.toStdString() << "\" in:\n"
                                                 << lines.join(u'\n').toStdString();
        ++at;
    }
    return ::testing::AssertionSuccess();
}
