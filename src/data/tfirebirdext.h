#pragma once
// Numbering of test items within their object.
#include "db/fb/decimal.h"

#include <memory>

namespace fb {
class Connection;
class Transaction;
}
namespace ds {
class Query;
}

class TFirebirdExt {
public:
    TFirebirdExt(fb::Connection* database, fb::Transaction* transaction);
    ~TFirebirdExt();
    // The next free number of the object whose ID is given: highest number + 1, or 1.
    fb::Decimal NextPrueflingNummer(int kundenId);

private:
    std::unique_ptr<ds::Query> FQuery;
};
