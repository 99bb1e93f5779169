// An .ods from its content.xml, zipped uncompressed beside its mimetype.
#include "common/zipparts.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = zipparts::zip({{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"},
                                            {QStringLiteral("content.xml"), QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))}},
                                           true);
    fuzz::read(bytes, QStringLiteral("liste.ods"));
    return 0;
}
