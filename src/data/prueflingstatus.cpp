#include "data/prueflingstatus.h"

#include "data/bewertung.h"
#include "data/dataset/query.h"
#include "db/fb/fbapi.h"

void TPrueflingStatus::read(fb::Connection* db, fb::Transaction* tra, std::optional<int> pruefungId)
{
    QHash<int, bool> passed;
    if (pruefungId && db && db->isOpen()) {
        ds::Query q(db, tra);
        // the one verdict, computed by the database
        q.setSQL(QStringLiteral("SELECT PRUEFLINGE_ID, %1 FROM PRUEFSCHRITTE WHERE PRUEFUNGEN_ID = ?").arg(messungBestandenSql(QString())));
        q.setParam(0, fb::Value(*pruefungId));
        q.exec();
        for (; !q.eof(); q.next())
            passed.insert(int(q.value(0).toInt64()), q.value(1).toInt64() == 1);
        q.close();
    }
    m_pruefung = pruefungId;
    m_passed = std::move(passed);
    emit changed();
}

void TPrueflingStatus::clear()
{
    m_pruefung.reset();
    m_passed.clear();
    emit changed();
}

TPrueflingStatus::Status TPrueflingStatus::status(int prueflingId) const
{
    const auto it = m_passed.constFind(prueflingId);
    if (it == m_passed.constEnd())
        return Offen;
    return *it ? Bestanden : NichtBestanden;
}

QString TPrueflingStatus::text(Status s)
{
    switch (s) {
    case Bestanden: return QStringLiteral("bestanden");
    case NichtBestanden: return QStringLiteral("nicht bestanden");
    case Offen: break;
    }
    return QStringLiteral("offen");
}
