#include "data/tfirebirdext.h"

#include "data/dataset/errors.h"
#include "data/dataset/query.h"

#include <limits>

TFirebirdExt::TFirebirdExt(fb::Connection* database, fb::Transaction* transaction)
    : FQuery(std::make_unique<ds::Query>(database, transaction))
{
}

TFirebirdExt::~TFirebirdExt() = default;

fb::Decimal TFirebirdExt::NextPrueflingNummer(int kundenId)
{
    constexpr int scale = 4;
    const qint64 one = fb::pow10i(scale);
    FQuery->setSQL(QStringLiteral("SELECT MAX(NUMMER) FROM PRUEFLINGE WHERE OBJEKTE_ID =:ID"));
    FQuery->setParam(0, kundenId);
    FQuery->exec();
    const fb::Value max = FQuery->eof() ? fb::Value() : FQuery->value(0);
    FQuery->close();
    if (max.isNull())
        return fb::Decimal(one, scale);
    const qint64 highest = max.toDecimal(0).raw();
    if (highest > std::numeric_limits<qint64>::max() / one - 1)
        throw ds::DataError(QStringLiteral("In diesem Objekt ist keine weitere Prüflingsnummer frei."));
    return fb::Decimal((highest + 1) * one, scale);
}
