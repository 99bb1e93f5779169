#include "data/dataset/formats.h"

#include <gtest/gtest.h>

using namespace ds;

TEST(Formats, NumbersInGermanWithHalfAwayFromZero)
{
    struct Case {
        double v;
        const char* pattern;
        const char* out;
    } cases[] = {
        {1234.5, "#,##0.00", "1.234,50"},
        {1234567.891, "#,##0.00", "1.234.567,89"},
        {0.3, "0.00", "0,30"},
        {0.005, "0.00", "0,01"},
        {-0.005, "0.00", "-0,01"},
        {-0.001, "0.00", "0,00"},
        {12.5, "#,##0.0", "12,5"},
        {1000, "#,##0.0", "1.000,0"},
        {12.5, "0.0%", "12,5%"},
        {double(33.333332f), "0.0%", "33,3%"},
        {6.25, "0.0%", "6,3%"},
        {0, "0.0%", "0,0%"},
        {0.285, "0.00", "0,29"},
        {3.5, "#,##0.0000", "3,5000"},
        {0.1, "", "0,1"},
        {10, "", "10"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatDouble(c.v, QString::fromLatin1(c.pattern)), QString::fromUtf8(c.out)) << c.v << " " << c.pattern;
    EXPECT_EQ(formatDecimal(fb::Decimal(125, 3), QStringLiteral("0.00")), QStringLiteral("0,13"));
    EXPECT_EQ(formatDecimal(fb::Decimal(-125, 3), QStringLiteral("0.00")), QStringLiteral("-0,13"));
    // more places than 64 bits hold at this size are zeros, never a wrapped number
    EXPECT_EQ(formatDecimal(fb::Decimal(-922337203685477580, 0), QStringLiteral("#,##0.00")), QStringLiteral("-922.337.203.685.477.580,00"));
    EXPECT_EQ(formatDecimal(fb::Decimal(92233720368547758, 1), QStringLiteral("0.000")), QStringLiteral("9223372036854775,800"));
    EXPECT_EQ(formatFixed(0.3, 8, 2), QStringLiteral("    0,30"));
    EXPECT_EQ(formatFixed(12345.678, 8, 2), QStringLiteral("12345,68"));
}

TEST(Formats, Dates)
{
    const QDateTime t(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC);
    const QDateTime morning(QDate(2024, 3, 5), QTime(0, 30), Qt::UTC);
    EXPECT_EQ(formatDateTime(t, QStringLiteral("dd.mm.yyyy")), QStringLiteral("05.03.2024"));
    EXPECT_EQ(formatDateTime(t, QStringLiteral("dd.mm.yyyy HH:mm")), QStringLiteral("05.03.2024 14:07"));
    EXPECT_EQ(formatDateTime(t, QStringLiteral("dd.mm.yyyy hh:mm AMPM")), QStringLiteral("05.03.2024 02:07 PM"));
    EXPECT_EQ(formatDateTime(morning, QStringLiteral("dd.mm.yyyy hh:mm AMPM")), QStringLiteral("05.03.2024 12:30 AM"));
    EXPECT_EQ(formatDateTime(t, QStringLiteral("dd.mm.yyyy hh:nn:ss")), QStringLiteral("05.03.2024 14:07:09"));
}

TEST(Formats, ParsingGermanInput)
{
    struct Case {
        const char* in;
        bool ok;
        qint64 raw4;
    } cases[] = {
        {"0,3", true, 3000},      {"0.3", true, 3000},     {"1.234,5", true, 12345000}, {" -2,25 ", true, -22500},
        {"1.234.567", true, 12345670000}, {"12", true, 120000}, {"0,00005", true, 1},  {"abc", false, 0},
        {"1,2,3", false, 0},      {"", false, 0},          {"1.23,4", false, 0},    {"12a", false, 0},
    };
    for (const Case& c : cases) {
        const auto d = parseDecimal(QString::fromLatin1(c.in), 4);
        EXPECT_EQ(d.has_value(), c.ok) << c.in;
        if (d && c.ok) {
            EXPECT_EQ(d->raw(), c.raw4) << c.in;
        }
    }
    EXPECT_EQ(parseDateTime(QStringLiteral("29.02.2024"))->date(), QDate(2024, 2, 29));
    EXPECT_EQ(parseDateTime(QStringLiteral("1.3.24 10:15"))->time(), QTime(10, 15));
    EXPECT_FALSE(parseDateTime(QStringLiteral("30.02.2024")).has_value());
    EXPECT_FALSE(parseDateTime(QStringLiteral("morgen")).has_value());
}
