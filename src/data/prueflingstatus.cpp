#include "data/prueflingstatus.h"

#include "data/bewertung.h"
#include "data/dataset/query.h"
#include "db/fb/fbapi.h"

void TPrueflingStatus::read(fb::Connection* db, fb::Transaction* tra, std::optional<int> pruefungId)
{
    QHash<int, bool> passed;
    if (pruefungId && db && db->isOpen()) {
        ds::Query q(db, tra);
        q.setSQL(QStringLiteral("SELECT PRUEFLINGE_ID, SICHTPRUEFUNG_BESTANDEN, SCHUTZLEITWIDERSTAND_BESTANDEN, "
                                "ISOLATIONSPRUEFUNG_BESTANDEN, ERSATZABLEITSTROM_BESTANDEN, DIFFERENZSTROM_BESTANDEN, "
                                "BERUEHRUNGSTROM_BESTANDEN, FUNKTIONSPRUEFUNG_BESTANDEN FROM PRUEFSCHRITTE WHERE PRUEFUNGEN_ID = ?"));
        q.setParam(0, fb::Value(*pruefungId));
        q.exec();
        auto flag = [&q](int column) -> std::optional<bool> {
            const fb::Value v = q.value(column);
            return v.isNull() ? std::nullopt : std::optional<bool>(v.toBool());
        };
        for (; !q.eof(); q.next()) {
            std::array<std::optional<bool>, kMesswerte> flags;
            for (int i = 0; i < kMesswerte; ++i)
                flags[size_t(i)] = flag(2 + i);
            // judged as the measurement list's "Prüfung" column judges it
            passed.insert(int(q.value(0).toInt64()), messungBestanden(flag(1), flags, flag(7)));
        }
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
