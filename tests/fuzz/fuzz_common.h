#pragma once
// What the reader's fuzz targets share: small limits (so one input stays fast and every
// limit is reached now and then) and the one failure a hostile input may cause: a German
// ExportError. Every cell also goes through the decimal arithmetic a measured value
// takes, where no result may wrap around.
#include "db/fb/decimal.h"
#include "export/sheetreader.h"

#include <cstddef>
#include <cstdint>

namespace fuzz {

inline exporter::ReadOptions options()
{
    exporter::ReadOptions o;
    o.limits.bytes = 8 * 1024 * 1024;
    o.limits.rows = 5000;
    o.limits.columns = 200;
    o.limits.cells = 50000;
    o.limits.textChars = 1024 * 1024;
    int calls = 0;
    // a cancel now and then, as a user would
    o.progress = [calls](qint64 done, qint64 total) mutable {
        if (done < 0 || done > total)
            __builtin_trap();
        return ++calls < 1000;
    };
    return o;
}

// A cell's number moved by a unit's power of ten into the stored four places, as the
// measurement import does, and back: exact or refused.
inline void decimals(const QVariant& cell)
{
    const std::optional<fb::Decimal> d = fb::Decimal::parse(cell.toString(), 10);
    if (!d)
        return;
    for (int scale : {1, 4, 7, 13, 16, 22}) {
        const fb::Decimal x(d->raw(), scale);
        const std::optional<fb::Decimal> stored = x.tryRescaled(4);
        if (stored && scale <= 4 && (*stored != x || stored->tryRescaled(scale) != std::optional<fb::Decimal>(x)))
            __builtin_trap();
        if (!stored && scale >= 4)
            __builtin_trap(); // shrinking always fits
    }
}

inline void read(const QByteArray& bytes, const QString& name)
{
    try {
        const exporter::Sheet s = exporter::readSheetData(bytes, name, options());
        // every row within the limits, every kept cell filled
        if (s.rows.size() > 5000)
            __builtin_trap();
        for (const auto& row : s.rows)
            if (row.size() > 200 || (!row.empty() && !row.back().isValid()))
                __builtin_trap();
        for (const auto& row : s.rows)
            for (const QVariant& cell : row)
                decimals(cell);
    } catch (const exporter::ExportError& e) {
        if (e.text().isEmpty())
            __builtin_trap();
    }
}

} // namespace fuzz
