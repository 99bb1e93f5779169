#pragma once
// The code on an inspection label, as its QR code holds it and a hand scanner types it.
#include <QString>
#include <optional>

// "OV-" and the item's ID.
QString labelCode(int itemId);
// The item ID of a scanned code ("OV-17", any case, blanks around it); none for other text.
std::optional<int> parseLabelCode(const QString& text);
