#pragma once

#include "tests/support/WaitUntil.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QWidget>

#include <chrono>
#include <functional>
#include <string>

namespace dialogtest {

// Grabs the widget into $QBRGS_SCREENSHOTS/<name>.png when that folder is set (a person
// looking at the dialogs sets it); otherwise does nothing.
void Screenshot(QWidget& widget, const std::string& name);

using testsupport::WaitUntil;

// A user's choice of a combo entry (activated fires, as from the mouse).
void Choose(QComboBox* combo, int index);

} // namespace dialogtest
