#pragma once
// Inspection labels ("Prüfplaketten"): one label per measured test item of an inspection,
// with the contractor, the item, the test dates and a QR code that finds the item again.
// Laid out on an A4 sheet of 3 x 8 labels (70 x 37 mm) or one per page of a 62 mm roll,
// into the same page stream the report window prints and saves.
#include "data/labelcode.h"
#include "report/engine/reportengine.h"

#include <QDate>
#include <QImage>
#include <QString>
#include <optional>
#include <vector>

class TfrmDM;

namespace report {

// The label code lives with the data, so the measurement import reads it too.
using ::labelCode;
using ::parseLabelCode;

struct LabelItem {
    int id = 0;          // PRUEFLINGE.ID, what the QR code holds
    QString nummer;      // the item's number as text
    QString bezeichnung;
    QDate pruefdatum;
    QDate naechstePruefung;
    bool bestanden = false;
};

enum class LabelFormat { SheetA4, Roll62 };

struct LabelOptions {
    LabelFormat format = LabelFormat::SheetA4;
    // Sheet only: the first free label (1 to 24, row by row), so a sheet used in part
    // can be fed again.
    int startPosition = 1;
    // The inspection's name, for the document title "Prüfplaketten <Prüfung>".
    QString inspection;
};


// The QR code of a text as a black-and-white image, one pixel per module, without the
// quiet zone. Null image when the text cannot be encoded.
QImage qrImage(const QString& text);

// The measured test items of an inspection in number order; passed items only unless
// `all`. "Passed" is the protocol's verdict: visual and functional check passed and no
// judged value failed.
std::vector<LabelItem> readLabelItems(TfrmDM& dm, int pruefungId, bool all);
// The contractor's name as the labels print it.
QString readContractorName(TfrmDM& dm);

// The inspection's name (BEZEICHNUNG), empty when there is none.
QString readInspectionName(TfrmDM& dm, int pruefungId);

// Lays the labels out into `out` (emptied first); no pages for no items. The document
// is titled after the inspection, its author is the contractor.
void renderLabels(PageStream& out, const QString& contractor, const std::vector<LabelItem>& items, const LabelOptions& options);

// Label geometry in millimetres, for tests and the preview.
QSizeF labelSizeMM(LabelFormat format);
QRectF labelRectMM(LabelFormat format, int slot); // slot 0..23 on the sheet; 0 on the roll
constexpr int kLabelsPerSheet = 24;

} // namespace report
