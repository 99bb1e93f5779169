#include "data/tfirebirdext.h"

#include "data/dataset/query.h"

TFirebirdExt::TFirebirdExt(fb::Connection* database, fb::Transaction* transaction)
    : FQuery(std::make_unique<ds::Query>(database, transaction))
{
}

TFirebirdExt::~TFirebirdExt() = default;

fb::Decimal TFirebirdExt::NextPrueflingNummer(int)
{
    return fb::Decimal(10000, 4);
}
