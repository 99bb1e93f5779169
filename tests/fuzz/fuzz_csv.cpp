// CSV and whatever else a user picks: the reader decides by the bytes (zip, old xls,
// binary, UTF-16 without mark, Windows-1252).
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    fuzz::read(bytes, QStringLiteral("liste.csv"));
    (void)exporter::decodeCsvText(bytes);
    return 0;
}
