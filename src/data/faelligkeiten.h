#pragma once
// The due-date overview: test items whose next test falls on or before a chosen day, across
// all customers or for one. The next test is the latest measurement's date plus the item's
// interval in months, computed by the database (DATEADD, as the report view does), so the
// list, the view and the printed protocols always agree. One select reads the whole list.
#include "data/dataset/dataset.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <memory>
#include <optional>

class TFaelligkeiten : public QObject {
    Q_OBJECT
public:
    TFaelligkeiten(fb::Connection* connection, fb::Transaction* transaction, QObject* parent = nullptr);
    ~TFaelligkeiten() override;

    struct Filter {
        QDate bis;                     // next test on or before this day
        std::optional<int> kundeId;    // one customer, or all
        bool inaktive = false;         // also customers and objects marked inactive
    };

    // Reads the list again. Rows come grouped by customer and object (names in German
    // order), never tested items first, then by next test date. Raises fb::Error.
    void open(const Filter& filter);
    void close();
    const Filter& filter() const { return m_filter; }

    // The rows; the report reads the same data set through its named connection.
    ds::DataSet& dataSet() const { return *m_dset; }

    // The day the window proposes: the last day of the month after `today`.
    static QDate defaultBis(const QDate& today);
    // The select for a filter (the customer only as a parameter, never as text). The
    // addresses are read apart, once per customer and object, so the rows the database
    // sorts stay narrow.
    static QString selectSQL(bool einKunde, bool inaktive);

    // Field positions of the data set.
    enum Column {
        KUNDE_ID, KUNDE_NAME, OBJEKT_ID, OBJEKT_NAME,
        PRUEFLING_ID, NUMMER, BEZEICHNUNG, ORT, SCHUTZKLASSE, PRUEFINTERVAL,
        LETZTE_PRUEFUNG, NAECHSTE_PRUEFUNG, BESTANDEN,
        // computed
        NAECHSTE_ANZEIGE, ERGEBNIS, UEBERFAELLIG, STATUS, FAELLIG_BIS, STAND, KUNDE_ANSCHRIFT, KUNDE_TELEFON, OBJEKT_ANSCHRIFT,
        ColumnCount
    };

    // Texts shown for a row.
    static QString nieGeprueft() { return QStringLiteral("nie geprüft"); }
    static QString ergebnisText(const fb::Value& bestanden);

private:
    void calcFields(ds::DataSet& d);
    void readAnschriften();

    struct Anschrift {
        QString text;    // second name, street, postcode and town on one line
        QString telefon;
    };
    std::unique_ptr<ds::DataSet> m_dset;
    Filter m_filter;
    QDate m_today;
    QHash<int, Anschrift> m_kunden, m_objekte;
    QString m_bisText, m_todayText;
};
