#pragma once
// The protective conductor limit that a test item's cable length gives (also for items
// that come in by import).
#include "db/fb/decimal.h"
#include "db/fb/value.h"

fb::Decimal grenzwertFuerLaenge(const fb::Value& laenge);
