#pragma once

#include <QTest>

#include <cmath>

// Amounts computed by hand are compared to a micro-euro: the sums run through binary doubles.
#define STATEMENTS_COMPARE(actual, expected)                                                                 \
    do {                                                                                                     \
        const double a_ = (actual);                                                                          \
        const double e_ = (expected);                                                                        \
        QVERIFY2(std::abs(a_ - e_) < 1e-6,                                                                   \
                 qPrintable(QStringLiteral("%1 is %2, expected %3")                                          \
                                .arg(QStringLiteral(#actual), QString::number(a_, 'f', 6),                   \
                                     QString::number(e_, 'f', 6))));                                         \
    } while (false)
