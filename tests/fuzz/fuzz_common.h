#pragma once
// What the reader's fuzz targets share: small limits (so one input stays fast and every
// limit is reached now and then) and the one failure a hostile input may cause: a German
// ExportError.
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
    } catch (const exporter::ExportError& e) {
        if (e.text().isEmpty())
            __builtin_trap();
    }
}

} // namespace fuzz
